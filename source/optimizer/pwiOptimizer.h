// The working record of one optimizer call and the search it runs: dead-end
// elimination, removal of nearly additive edges, clusters, tree decomposition and
// dynamic programming over the tree (the bottom-to-top pass on worker threads).
#pragma once

#include "ArgminTable.h"
#include "Arrays.h"
#include "TreeDecomposition.h"
#include "rc_ptr.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>
#include <mutex>

namespace orv::Graphs {

class PairwiseInteractionsOptimizer {
public:
    using KeyIndex = Memory::MultyIndex<100, std::int64_t>;
    using MinTable = Memory::FlatArray<double, 100, std::int64_t>;

    // The optimizer's part of every tree-decomposition node: for every combination of
    // the intersection's isomers (a key) the lowest energy of the node's subtree and
    // the exclusion combination that reaches it.
    struct tdVertexExtension {
        rc_ptr<ArgminTable, false> argminTable;
        rc_ptr<MinTable, false> minTable;
        double keys = 0;    // combinations of the intersection's isomers
        double search = 0;  // combinations of the exclusion's isomers
        std::recursive_mutex nodeMutex;
        std::uint32_t pendingChildren = 0;  // children whose tables are not finished
    };

    using TreeDec = TreeDecomposition<tdVertexExtension>;
    using TreeNode = TreeDec::Node;
    using VertexSet = InteractionGraph::VertexSet;
    using Vertex = InteractionGraph::Vertex;

    // Parent choice and memory limit of the optimizer's tree decompositions: a node
    // hangs under the candidate sharing the fewest key combinations with it, and a
    // node overflows when its tables and its children's would not fit in memory.
    class TreeDecTraits : public TreeDec::Settings,
                          public TreeDec::Settings::IParentSelector,
                          public TreeDec::Settings::IIntersectionLimiter {
    public:
        using node_base = TreeDec::node_base;

        TreeDecTraits() {
            selector = this;
            limiter = this;
        }
        TreeDecTraits(TreeDecTraits const&) = delete;
        TreeDecTraits& operator=(TreeDecTraits const&) = delete;

        unsigned Select(node_base const* child, node_base const* const* possible_parents) override;
        bool IntersectionIsOverflowed(node_base const* node) override;

        // Tables of `keys` entries (16 bytes each) overflow when they exceed 95 % of the
        // available memory, and never use more than 1500 MiB.
        static bool TablesOverflow(double keys, double availableMemory);
    };

    class QueueProcessor;

    PairwiseInteractionsOptimizer(InteractionGraph* graph_, char const* tag_) : graph(graph_), tag(tag_) {}

    // Prints the number whose base-10 logarithm is x in scientific form: `format`
    // applied to the mantissa, then "e+N" or "e-N" for a non-zero exponent.
    static void lgPrint(double x, char const* format);

    // Goldstein dead-end elimination over the set: removes rotamers that cannot be
    // optimal, fixes vertices without arcs and folds vertices left with one rotamer.
    // Afterwards every vertex of the set has two or more isomers and arcs.
    void DEE(VertexSet& set, double threshold);

    // Replaces every edge between members of the set whose table differs from a sum
    // of a row and a column term by less than `threshold` by those terms.
    void RemoveRedundantEdges(VertexSet& set, double threshold);

    // Reduces the set, splits it into clusters and solves each one exactly, doubling
    // the threshold for clusters too large to search. `counter` counts solved clusters.
    void ProcessSubgraph(VertexSet& set, int& counter, double threshold);

    // Sorts every node's lists by isomer count and sizes its search; returns the base-10
    // logarithm of the combinations to visit, or -100 when a list is too long.
    double PrepareTree(TreeDec& tree);

    // Finds the minimum of a prepared tree's cluster and fixes every vertex in it.
    double ProcessTree(TreeDec& tree);

    // Fills the tables of every non-root node, children before parents.
    void BottomToTop(TreeDec& tree);

    // Fills one node's tables (the children's tables must be finished).
    static void ProcessJobItem(TreeNode* node);

    // Orders vertices by isomer count, largest first.
    static bool rotNumCmp(Vertex const* a, Vertex const* b) { return a->iSet.size() > b->iSet.size(); }
    // Orders isomers by energy, lowest first.
    static bool iiCmp(IsomerInfo const& a, IsomerInfo const& b) { return a.energy < b.energy; }

    InteractionGraph* graph;
    double accumulatedEnergy = 0;
    double decompositionError = 0;
    char const* tag;

private:
    // Builds the cluster's tree decomposition and solves the cluster when its search is
    // small enough; false when it is not. The decomposition is released on return, so
    // none stays alive while a cluster too large is reduced and processed again.
    bool SolveCluster(VertexSet& cluster, int& counter);

    // Fixes every arc-less vertex of the set to its cheapest isomer and removes it
    // from the set and the graph; returns how many; adds their isomer counts to `fixed`.
    std::uint32_t RemoveIsolated(VertexSet& set, std::uint32_t* fixed);
    static void Goldstein(Vertex* v);
    static void Fold(Vertex* v);
    // Marks the vertices v has arcs to as changed.
    void MarkNeighbours(Vertex const* v);

    // During DEE, per vertex id: whether its isomers, their energies, its arcs or a
    // neighbour's isomers changed since its last elimination pass. A pass over an
    // unchanged vertex eliminates nothing, so it is skipped. Empty outside DEE.
    std::vector<std::uint8_t> changedVertices;
    // During DEE, per vertex id the number of times its isomer list lost members, and
    // per edge (source id times 65536 plus target id) those numbers of its two ends when
    // the edge was last kept: an edge kept with the same isomer lists is kept again
    // without a new look at its table. Empty outside DEE.
    std::vector<std::uint32_t> isomerListVersions;
    std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> keptEdges;
    static void TopToBottom(TreeNode* node, std::int64_t key);
};

}  // namespace orv::Graphs
