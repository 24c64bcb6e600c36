// Splits a vertex set of the interaction graph into its connected clusters, each in
// depth-first preorder from its first vertex, the clusters in the order of their first
// vertices in the set.
#pragma once

#include "InteractionGraph.h"

#include <cstdint>

namespace orv::Graphs {

class ClustersList {
public:
    using VertexSet = InteractionGraph::VertexSet;
    using Vertex = InteractionGraph::Vertex;

    explicit ClustersList(VertexSet const& set);
    ~ClustersList();
    ClustersList(ClustersList const&) = delete;
    ClustersList& operator=(ClustersList const&) = delete;

    std::uint32_t size() const { return static_cast<std::uint32_t>(clusters_.size()); }
    VertexSet& operator[](std::uint32_t i) const { return *clusters_[i]; }

    // Grows the cluster from v along arcs, in arc order, to vertices of `restriction`
    // (any vertex when it is null) not yet in the cluster.
    static void DFS(VertexSet& cluster, Vertex* v, VertexSet const* restriction);

private:
    TrackedList<VertexSet*> clusters_;
};

}  // namespace orv::Graphs
