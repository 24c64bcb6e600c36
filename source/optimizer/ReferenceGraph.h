// A disposable copy of one cluster of the interaction graph, on which the tree
// decomposition eliminates vertices (adding fill-in arcs) without touching the
// interaction graph; and the set of articulation vertices that elimination holds back.
#pragma once

#include "InteractionGraph.h"

#include <cstdint>

namespace orv::Graphs {

namespace GraphTraits {

// Reference vertices point at the vertices they stand for; arcs carry nothing.
// Per-vertex lists are `Factor` times those of the referenced vertex, at least 250.
template <typename Referenced, unsigned Factor>
struct Reference {
    static constexpr unsigned kInlineArcs = 250;
    static constexpr ArcLookup kArcLookup = ArcLookup::kIdMap;
    static constexpr unsigned kCapacityFactor = Factor;

    struct vertex_base {
        explicit vertex_base(typename Referenced::Vertex* referenced_) : referenced(referenced_) {}
        typename Referenced::Vertex* referenced;
    };
    struct arc_base {};
};

}  // namespace GraphTraits

class ReferenceGraph : public Graph<GraphTraits::Reference<InteractionGraph, 5>> {
public:
    // Copies the set: vertex k of the set gets id k + 1, and every interaction arc
    // whose two ends lie in the set is copied.
    explicit ReferenceGraph(InteractionGraph::VertexSet const& set);

    // Gives every in-neighbour of v an arc to every out-neighbour of v.
    void FillIn(Vertex* v);

    static std::uint32_t ScaledCapacity(std::uint32_t referencedCapacity);
};

// The vertices that the elimination order holds back. A vertex v is marked when,
// during a depth-first walk, it is entered from a parent, has more than two out-arcs
// and meets a neighbour numbered after it.
class ArticulationVertexSet : public ReferenceGraph::VertexSet {
public:
    using Vertex = ReferenceGraph::Vertex;

    // Walks every vertex of the graph in id-pool order and marks as above.
    explicit ArticulationVertexSet(ReferenceGraph const& graph);

    // Walk from v, entered from parent (null at a root): returns the low point of v,
    // or its negated number when its only arc leads back to the parent.
    std::int16_t L(Vertex* v, Vertex* parent);

private:
    ReferenceGraph::VertexSet* numbering_ = nullptr;  // order of first visit, while building
};

}  // namespace orv::Graphs
