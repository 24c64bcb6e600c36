#include "pwiOptimizer.h"

#include "AvailableMemory.h"
#include "CmnDef.h"

#include <cmath>

namespace orv::Graphs {

namespace {

// Product of the isomer counts of the set's vertices (1 for an empty set).
double KeyCount(InteractionGraph::VertexSet const& set) {
    double keys = 1;
    for (InteractionGraph::Vertex const* v : set) keys *= static_cast<double>(v->iSet.size());
    return keys;
}

}  // namespace

void PairwiseInteractionsOptimizer::lgPrint(double x, char const* format) {
    int const exponent = static_cast<int>(std::floor(x));
    auto const print = get_printf_ptr();
    print(format, std::pow(10.0, x - exponent));
    if (exponent > 0) print("e+%i", exponent);
    if (exponent < 0) print("e-%i", -exponent);
}

unsigned PairwiseInteractionsOptimizer::TreeDecTraits::Select(node_base const* child,
                                                              node_base const* const* possible_parents) {
    unsigned chosen = 0;
    double best = 1e100;
    for (unsigned i = 0; possible_parents[i] != nullptr; ++i) {
        double weight = 1;
        for (InteractionGraph::Vertex const* v : child->vSet)
            if (possible_parents[i]->vSet.contains(v)) weight *= static_cast<double>(v->iSet.size());
        if (weight < best) {
            best = weight;
            chosen = i;
        }
    }
    if (chosen != 0) get_printf_ptr()("\nKey was reduced\n");
    return chosen;
}

bool PairwiseInteractionsOptimizer::TreeDecTraits::TablesOverflow(double keys, double availableMemory) {
    double const limit = std::min(0.95 * availableMemory, 1572864000.0);
    return 16 * keys > limit;
}

bool PairwiseInteractionsOptimizer::TreeDecTraits::IntersectionIsOverflowed(node_base const* node) {
    auto const* const tree_node = static_cast<TreeNode const*>(node);
    double keys = KeyCount(tree_node->intersection);
    for (std::size_t i = tree_node->inVertex.size(); i-- > 0;) keys += KeyCount(tree_node->inVertex[i]->intersection);
    return TablesOverflow(keys, static_cast<double>(Utilities::GetAvailableMemory()));
}

}  // namespace orv::Graphs
