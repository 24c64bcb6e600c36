// Tree decomposition of one connected cluster of the interaction graph: one node per
// eliminated vertex (minimum degree, then minimum fill-in with articulation vertices held
// back), each hung under a later node holding its covered vertices; then redundant nodes
// and nodes whose tables would not fit in memory are merged away.
#pragma once

#include "ReferenceGraph.h"
#include "VertexBag.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace orv::Graphs {

struct EmptyClass {};

namespace GraphTraits {

// Traits of the tree graph and the settings that steer its construction. Each node
// carries the caller's `Extension`, its bag `vSet` (interaction-graph vertices), the
// members shared with its parent (`intersection`) and the others (`exclusion`). A node
// has at most one out-arc (to its parent) and few children: room for a few arcs lives
// in the node, more children grow its list, and its one arc is found without a map.
template <typename G, typename Extension>
struct TreeDecomposition {
    static constexpr unsigned kInlineArcs = 4;
    static constexpr ArcLookup kArcLookup = ArcLookup::kScan;

    class vertex_base : public Extension {
    public:
        VertexBag<typename G::Vertex> vSet;
        VertexBag<typename G::Vertex> intersection;
        TrackedList<typename G::Vertex*> exclusion;
        // The number of children the node may take, fixed when it is made; its child
        // list grows on demand up to it.
        std::uint32_t childLimit = 0;
    };
    struct arc_base {};

    // Chooses a node's parent among the candidates (a null-terminated array); the result
    // indexes that array. By default the first candidate.
    class IParentSelector {
    public:
        virtual unsigned Select(vertex_base const* child, vertex_base const* const* possible_parents) {
            (void)child;
            ORV_ASSERT_AS(*possible_parents != nullptr, "*possible_parents", "GraphTools",
                          "There is no nodes to select from");
            return 0;
        }

    protected:
        ~IParentSelector() = default;
    };

    // Tells whether a node's tables would overflow memory; by default never.
    class IIntersectionLimiter {
    public:
        virtual bool IntersectionIsOverflowed(vertex_base const* node) {
            (void)node;
            return false;
        }

    protected:
        ~IIntersectionLimiter() = default;
    };

    IParentSelector* selector = nullptr;
    IIntersectionLimiter* limiter = nullptr;
};

}  // namespace GraphTraits

template <typename Extension>
class TreeDecomposition : public Graph<GraphTraits::TreeDecomposition<InteractionGraph, Extension>> {
public:
    using Settings = GraphTraits::TreeDecomposition<InteractionGraph, Extension>;
    using TreeGraph = Graph<Settings>;
    using Node = typename TreeGraph::Vertex;
    using node_base = typename Settings::vertex_base;
    using IVertex = InteractionGraph::Vertex;
    using IVertexSet = InteractionGraph::VertexSet;
    using VertexBuffer = TrackedList<IVertex*>;

    // Builds the decomposition of a connected cluster; `settings` may be null.
    TreeDecomposition(IVertexSet const& cluster, Settings const* settings)
        : TreeGraph(TreeIdRange(cluster.size())), settings_(settings) {
        std::uint16_t const idCount = cluster.IdRange();
        {
            ReferenceGraph reference(cluster);
            build_vertices(reference, idCount);
        }
        build_conections(idCount);
        for (std::uint32_t p = 0; p < this->VertexCount(); ++p) {
            Node* const node = this->VertexAt(p);
            SplitBag(node, Parent(node));
        }
        eliminate_redundant_nodes();
        if (settings_ != nullptr && settings_->limiter != nullptr) eliminate_overflowed_intersections();
    }

    std::uint16_t ArticulationCount() const { return articulationCount_; }

    static Node* Parent(Node const* node) {
        return node->OutDegree() == 0 ? nullptr : node->OutArc(0).target;
    }
    // The node reached from the last position by following parents; null without nodes.
    Node* Root() const {
        if (this->VertexCount() == 0) return nullptr;
        Node* node = this->VertexAt(this->VertexCount() - 1);
        while (Node* const parent = Parent(node)) node = parent;
        return node;
    }

    // Removes nodes whose bag lies inside the bag of their parent or of a child.
    void eliminate_redundant_nodes() {
        std::uint32_t merged = 0;
        std::int64_t p = static_cast<std::int64_t>(this->VertexCount()) - 1;
        while (p >= 0) {
            Node* const l = this->VertexAt(static_cast<std::uint32_t>(p));
            Node* const parent = Parent(l);
            if (parent != nullptr && l->intersection.size() == parent->vSet.size()) {
                MergeParentIntoChild(l, parent);
                ++merged;
                p = static_cast<std::int64_t>(this->VertexCount()) - 1;
                continue;
            }
            if (parent != nullptr && l->exclusion.isEmpty()) {
                MergeChildIntoParent(l, parent);
                ++merged;
            }
            --p;
        }
        if (merged > 0) get_printf_ptr()("\nRedundant nodes eliminated : %i", static_cast<int>(merged));
    }

    // Merges every node the limiter reports as overflowing into its parent; an
    // overflowing root absorbs its last child. An overflowing root without children
    // cannot shrink and is left as it is: the search then reports the memory shortage.
    void eliminate_overflowed_intersections() {
        Node* const root = Root();
        if (root == nullptr) return;
        VertexBuffer buffer(root->vSet.IdRange(), 0);
        std::uint32_t merged = 0;
        std::uint32_t rootOverflows = 0;
        for (bool again = true; again;) {
            again = false;
            for (std::int64_t p = static_cast<std::int64_t>(this->VertexCount()) - 1; p >= 0; --p) {
                Node* const v = this->VertexAt(static_cast<std::uint32_t>(p));
                ORV_ASSERT_AS(v->intersection.size() + v->exclusion.size() == v->vSet.size(),
                              "v->intersection.size() + v->exclusion.size() == v->vSet.size()",
                              "GraphTools", "Invalid bag separation");
                if (!settings_->limiter->IntersectionIsOverflowed(v)) continue;
                if (Node* const parent = Parent(v)) {
                    collapse_onto_the_parent(v, parent, buffer);
                } else if (v->InDegree() > 0) {
                    collapse_onto_the_parent(v->inVertex[v->InDegree() - 1], v, buffer);
                    ++rootOverflows;
                } else {
                    continue;
                }
                ++merged;
                again = true;
            }
        }
        if (merged > 0) get_printf_ptr()("\nNodes eliminated due to constraints: %i", static_cast<int>(merged));
        if (rootOverflows > 0)
            get_printf_ptr()("\nRoot node intersections overflows:   %i", static_cast<int>(rootOverflows));
    }

    // Merges node v into its parent: the parent's bag gains v's exclusion and v's
    // children become the parent's. `buffer` must have room for the parent's bag.
    void collapse_onto_the_parent(Node* v, Node* parent, VertexBuffer& buffer) {
        ORV_ASSERT_AS(v->InDegree() + parent->InDegree() < parent->childLimit,
                      "p->InDegree() + v->InDegree() < p->MaxInDegree()", "GraphTools",
                      "Tree-decomposition connectivity overflow");
        std::uint32_t const bag = std::min<std::uint32_t>(
            parent->vSet.size() + v->exclusion.size() + 1, parent->vSet.IdRange());
        ORV_ASSERT_AS(buffer.max_size() > parent->vSet.size(), "buffer->max_size() > f_bag.size()",
                      "Graph", "Buffer provided is not suitable");
        parent->vSet.Regrow(bag, buffer);
        for (IVertex* member : v->exclusion) parent->vSet.add(member);
        MoveThrough(parent->exclusion,
                    static_cast<std::uint32_t>(parent->exclusion.size() + v->exclusion.size() + 1), buffer);
        for (IVertex* member : v->exclusion) parent->exclusion.push_back(member);
        v->delete_arc_to(parent, parent->id);
        MoveChildren(v, parent);
        this->RemoveVertex(v);
    }

private:
    static constexpr std::uint32_t kDegreeLimit = 400;
    static constexpr std::uint32_t kFillLimit = 16384;
    static constexpr std::uint32_t kMinChildLimit = 200;
    using RefVertex = ReferenceGraph::Vertex;

    // The tree needs one id per cluster vertex; the pool holds half as many again.
    static std::uint16_t TreeIdRange(std::uint32_t n) {
        return static_cast<std::uint16_t>(std::min<std::uint32_t>(3 * n / 2, 0xFFFF));
    }
    static std::uint32_t Degree(RefVertex const* v) { return v->OutDegree() + v->InDegree(); }

    static std::uint32_t FillCount(RefVertex const* v) {
        std::uint32_t count = 0;
        for (std::size_t i = v->inVertex.size(); i-- > 0;) {
            RefVertex const* const u = v->inVertex[i];
            for (std::uint32_t k = 0; k < v->OutDegree(); ++k) {
                RefVertex const* const w = v->OutArc(k).target;
                if (u != w && !u->HasArcTo(w)) ++count;
            }
        }
        return count;
    }

    static RefVertex* MinDegreeVertex(ReferenceGraph const& reference) {
        RefVertex* chosen = nullptr;
        for (std::uint32_t p = 0; p < reference.VertexCount(); ++p) {
            RefVertex* const v = reference.VertexAt(p);
            std::uint32_t const degree = Degree(v);
            if (degree <= kDegreeLimit && (chosen == nullptr || degree < Degree(chosen))) chosen = v;
        }
        return chosen;
    }

    // The vertex outside `excluded` with the smallest fill count below `limit`; on equal
    // counts the one of strictly larger degree replaces the choice.
    static RefVertex* MinFillVertex(ReferenceGraph const& reference, ArticulationVertexSet const& excluded,
                                    std::uint32_t limit) {
        RefVertex* chosen = nullptr;
        std::uint32_t best = limit;
        for (std::uint32_t p = 0; p < reference.VertexCount(); ++p) {
            RefVertex* const v = reference.VertexAt(p);
            if (excluded.contains(v)) continue;
            std::uint32_t const fill = FillCount(v);
            if (fill < best || (chosen != nullptr && fill == best && Degree(v) > Degree(chosen))) {
                chosen = v;
                best = fill;
            }
        }
        return chosen;
    }

    // Fallback of the fill-in phase: the bounded selection outside `excluded`, then over
    // all vertices. When every vertex has a fill count of 16384 or more the bound is
    // dropped, so a vertex is always chosen and the elimination ends.
    static RefVertex* min_chordal_vertex(ReferenceGraph const& reference, ArticulationVertexSet& excluded) {
        if (RefVertex* const v = MinFillVertex(reference, excluded, kFillLimit)) return v;
        excluded.clear();
        if (RefVertex* const v = MinFillVertex(reference, excluded, kFillLimit)) return v;
        return MinFillVertex(reference, excluded, UINT32_MAX);
    }

    void build_vertices(ReferenceGraph& reference, std::uint16_t idCount) {
        std::uint32_t maxDegree = 0;
        for (std::uint32_t p = 0; p < reference.VertexCount(); ++p)
            maxDegree = std::max(maxDegree, Degree(reference.VertexAt(p)));
        std::uint32_t const d0 = 2 * maxDegree + 1;
        std::unique_ptr<ArticulationVertexSet, void (*)(ArticulationVertexSet*)> articulation(
            nullptr, &TrackedDelete<ArticulationVertexSet>);
        while (reference.VertexCount() > 0) {
            RefVertex* v = nullptr;
            if (articulation == nullptr) {
                v = MinDegreeVertex(reference);
                if (v == nullptr) {
                    articulation.reset(
                        TrackedNew<ArticulationVertexSet>("source/GraphTools", __LINE__, reference));
                    articulationCount_ = static_cast<std::uint16_t>(articulation->size());
                }
            }
            if (v == nullptr) {
                v = MinFillVertex(reference, *articulation, kFillLimit);
                if (v == nullptr) {
                    articulation->clear();
                    v = min_chordal_vertex(reference, *articulation);
                }
            }
            Eliminate(reference, v, d0, idCount);
        }
    }

    void Eliminate(ReferenceGraph& reference, RefVertex* v, std::uint32_t d0, std::uint16_t idCount) {
        reference.FillIn(v);
        Node* const node = this->AddVertex(1, Settings::kInlineArcs);
        std::uint32_t const degreeRoom =
            2 * (static_cast<std::uint32_t>(v->arcSlots.capacity()) + v->MaxInDegree()) + 1;
        node->childLimit = std::min(std::max({degreeRoom, d0, kMinChildLimit}), kMaxArcCapacity);
        node->vSet.Reshape(idCount, v->InDegree() + 1);
        node->vSet.add(v->referenced);
        for (std::size_t i = v->inVertex.size(); i-- > 0;) node->vSet.add(v->inVertex[i]->referenced);
        reference.RemoveVertex(v);
    }

    void build_conections(std::uint16_t idCount) {
        std::uint32_t const k = this->VertexCount();
        if (k == 0) return;
        IVertexSet covered(idCount, k);
        possible_parents.reset_capacity(std::uint32_t{this->IdRange()} + 1, nullptr);
        for (IVertex* member : this->VertexAt(k - 1)->vSet) covered.add(member);
        // Per vertex id, the positions of the nodes whose bags hold the vertex, ascending:
        // a candidate holds every covered member of the node's bag, so it stands in the
        // list of each of them, and the shortest list is the one to walk.
        std::vector<std::uint32_t> holdersStart(std::size_t{idCount} + 2, 0);
        for (std::uint32_t q = 0; q < k; ++q)
            for (IVertex const* member : this->VertexAt(q)->vSet) ++holdersStart[member->id + 1u];
        for (std::size_t id = 1; id < holdersStart.size(); ++id) holdersStart[id] += holdersStart[id - 1];
        std::vector<std::uint32_t> holders(holdersStart.back());
        {
            std::vector<std::uint32_t> next(holdersStart.begin(), holdersStart.end() - 1);
            for (std::uint32_t q = 0; q < k; ++q)
                for (IVertex const* member : this->VertexAt(q)->vSet) holders[next[member->id]++] = q;
        }
        std::vector<IVertex*> coveredMembers;
        for (std::uint32_t p = k - 1; p-- > 0;) {
            Node* const node = this->VertexAt(p);
            possible_parents.clear();
            coveredMembers.clear();
            for (IVertex* member : node->vSet)
                if (covered.contains(member)) coveredMembers.push_back(member);
            if (coveredMembers.empty()) {
                for (std::uint32_t q = p + 1; q < k; ++q) possible_parents.push_back(this->VertexAt(q));
            } else {
                auto const holdersOf = [&](IVertex const* m) {
                    return holdersStart[m->id + 1u] - holdersStart[m->id];
                };
                IVertex const* const rarest = *std::min_element(
                    coveredMembers.begin(), coveredMembers.end(),
                    [&](IVertex const* a, IVertex const* b) { return holdersOf(a) < holdersOf(b); });
                auto const first = holders.begin() + holdersStart[rarest->id];
                auto const last = holders.begin() + holdersStart[rarest->id + 1u];
                for (auto at = std::upper_bound(first, last, p); at != last; ++at) {
                    Node* const candidate = this->VertexAt(*at);
                    if (std::all_of(coveredMembers.begin(), coveredMembers.end(),
                                    [&](IVertex const* m) { return candidate->vSet.contains(m); }))
                        possible_parents.push_back(candidate);
                }
            }
            std::uint32_t chosen = 0;
            if (settings_ != nullptr && settings_->selector != nullptr) {
                possible_parents.push_back(nullptr);
                if (possible_parents[0] != nullptr) chosen = settings_->selector->Select(node, possible_parents.begin());
            }
            if (possible_parents.isEmpty() || possible_parents[0] == nullptr)
                ORV_RAISE("GraphTools", "Minimal fill-in heuristic failed to find tree-decomposition");
            auto* const parent = static_cast<Node*>(const_cast<node_base*>(possible_parents[chosen]));
            node->CreateArcTo(parent, ArcMode::kNew);
            for (IVertex* member : node->vSet) covered.add(member);
        }
        possible_parents.reset_capacity(0, nullptr);
    }

    // Splits the node's bag into the members its parent's bag holds and the others.
    static void SplitBag(Node* node, Node const* parent) {
        std::uint32_t const size = node->vSet.size();
        node->exclusion.reset_capacity(size, nullptr);
        node->intersection.Reshape(node->vSet.IdRange(),
                                   parent == nullptr ? 0 : std::min(size, parent->vSet.size()));
        for (IVertex* member : node->vSet) {
            if (parent != nullptr && parent->vSet.contains(member))
                node->intersection.add(member);
            else
                node->exclusion.push_back(member);
        }
    }

    // Moves every child of `from` under `to`, walking the children from the last.
    static void MoveChildren(Node* from, Node* to) {
        while (from->inVertex.isNotEmpty()) {
            Node* const child = from->inVertex[from->inVertex.size() - 1];
            child->delete_arc_to(from, from->id);
            child->CreateArcTo(to, ArcMode::kNew);
        }
    }

    // The parent's bag lies inside the child's: the child takes the parent's place.
    void MergeParentIntoChild(Node* l, Node* parent) {
        l->delete_arc_to(parent, parent->id);
        Node* const grandparent = Parent(parent);
        if (grandparent != nullptr) {
            parent->delete_arc_to(grandparent, grandparent->id);
            l->CreateArcTo(grandparent, ArcMode::kNew);
        }
        SplitBag(l, grandparent);
        ORV_ASSERT_AS(l->InDegree() + parent->InDegree() <= l->childLimit,
                      "p->InDegree() + v->InDegree() <= v->MaxInDegree()", "GraphTools",
                      "Tree-decomposition connectivity overflow");
        MoveChildren(parent, l);
        this->RemoveVertex(parent);
    }

    // The child's bag lies inside its parent's: the child's children move up.
    void MergeChildIntoParent(Node* l, Node* parent) {
        ORV_ASSERT_AS(l->InDegree() + parent->InDegree() <= parent->childLimit,
                      "p->InDegree() + v->InDegree() <= p->MaxInDegree()", "GraphTools",
                      "Tree-decomposition connectivity overflow");
        l->delete_arc_to(parent, parent->id);
        MoveChildren(l, parent);
        this->RemoveVertex(l);
    }

    Settings const* settings_;
    std::uint16_t articulationCount_ = 0;
    TrackedList<node_base const*> possible_parents;
};

}  // namespace orv::Graphs
