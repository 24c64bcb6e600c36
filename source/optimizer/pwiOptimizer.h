// The working record of one optimizer call: the interaction graph, the energy of
// everything fixed so far and the error of the edges approximated away, with the
// hooks that steer the tree decomposition and the printing of huge counts as logarithms.
#pragma once

#include "TreeDecomposition.h"

#include <cstdint>
#include <mutex>

namespace orv::Graphs {

class PairwiseInteractionsOptimizer {
public:
    // The optimizer's part of every tree-decomposition node.
    struct tdVertexExtension {
        double keys = 0;    // combinations of the intersection's isomers
        double search = 0;  // combinations of the exclusion's isomers
        std::recursive_mutex nodeMutex;
        std::uint32_t pendingChildren = 0;
    };

    using TreeDec = TreeDecomposition<tdVertexExtension>;
    using TreeNode = TreeDec::Node;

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

    PairwiseInteractionsOptimizer(InteractionGraph* graph_, char const* tag_) : graph(graph_), tag(tag_) {}

    // Prints the number whose base-10 logarithm is x in scientific form: `format`
    // applied to the mantissa, then "e+N" or "e-N" for a non-zero exponent.
    static void lgPrint(double x, char const* format);

    InteractionGraph* graph;
    double accumulatedEnergy = 0;
    double decompositionError = 0;
    char const* tag;
};

}  // namespace orv::Graphs
