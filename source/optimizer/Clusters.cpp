/*
 * Finds connected clusters by starting a walk at each vertex that no earlier walk reached. DFS
 * fills one cluster and takes its membership as the mark of what was seen, while the constructor's
 * visited set spans the walks. The list owns the clusters.
 */
#include "Clusters.h"

#include "CmnDef.h"

#include <utility>
#include <vector>

namespace orv::Graphs {

namespace {
constexpr char kClustersSource[] = "source/pwiOptimizer";
}

void ClustersList::DFS(VertexSet& cluster, Vertex* v, VertexSet const* restriction) {
    // An explicit stack of (vertex, next arc) keeps deep clusters off the call stack
    // while visiting in the same preorder as the recursive walk.
    std::vector<std::pair<Vertex*, std::uint32_t>> stack;
    cluster.add(v);
    stack.push_back({v, 0});
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next == current->OutDegree()) {
            stack.pop_back();
            continue;
        }
        // The stored count advances before the push_back below, which may move the stack and leave
        // `current` and `next` dangling.
        Vertex* const target = current->OutArc(next++).target;
        if (cluster.contains(target) || (restriction != nullptr && !restriction->contains(target))) continue;
        cluster.add(target);
        stack.push_back({target, 0});
    }
}

ClustersList::ClustersList(VertexSet const& set) : clusters_(set.size(), 0) {
    auto const print = get_printf_ptr();
    print("\nSearching for clusters...");
    VertexSet visited(set.IdRange(), set.capacity());
    try {
        for (Vertex* v : set) {
            if (visited.contains(v)) continue;
            VertexSet* const cluster =
                TrackedNew<VertexSet>(kClustersSource, __LINE__, set.IdRange(), set.capacity());
            clusters_.push_back(cluster);
            // Arcs need their reverses: with only 2 -> 1, starting at 1 and then at 2 would put
            // vertex 1 in both clusters.
            DFS(*cluster, v, &set);
            for (Vertex* member : *cluster) visited.add(member);
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the clusters made so far are
        // released here.
        for (VertexSet* cluster : clusters_) TrackedDelete(cluster);
        throw;
    }
    print(" %i clusters found", static_cast<int>(clusters_.size()));
}

ClustersList::~ClustersList() {
    for (VertexSet* cluster : clusters_) TrackedDelete(cluster);
}

}  // namespace orv::Graphs
