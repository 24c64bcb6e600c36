// Interaction graphs built by hand for the optimizer's tests: vertices with a given
// number of isomers and symmetric edges between them; the console capture is the shared test helper.
#pragma once

#include "CmnDef.h"
#include "ConsoleCapture.h"
#include "InteractionGraph.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace optimizer_test {

using orv::Graphs::InteractionGraph;
using Vertex = InteractionGraph::Vertex;
using VertexSet = InteractionGraph::VertexSet;

struct Edge {
    int a;
    int b;
};

// A graph of `isomers.size()` vertices (ids 1..n in order, vertex i with isomers[i]
// isomers of energy 0) and, for every edge, the arcs a->b and b->a.
inline std::unique_ptr<InteractionGraph> MakeGraph(std::vector<int> const& isomers,
                                                   std::vector<Edge> const& edges,
                                                   unsigned arcCapacity = 50) {
    auto const n = static_cast<std::uint16_t>(isomers.size());
    auto graph = std::make_unique<InteractionGraph>(n);
    for (int count : isomers) {
        Vertex* v = graph->AddVertex(arcCapacity, arcCapacity);
        v->iSet.reset_capacity(static_cast<std::uint32_t>(count), nullptr);
        for (int i = 0; i < count; ++i) v->iSet.push_back({static_cast<std::uint16_t>(i), 0.0});
    }
    for (Edge e : edges) {
        graph->VertexById(static_cast<std::uint16_t>(e.a + 1))
            ->CreateArcTo(graph->VertexById(static_cast<std::uint16_t>(e.b + 1)), orv::Graphs::ArcMode::kNew);
        graph->VertexById(static_cast<std::uint16_t>(e.b + 1))
            ->CreateArcTo(graph->VertexById(static_cast<std::uint16_t>(e.a + 1)), orv::Graphs::ArcMode::kNew);
    }
    return graph;
}

// The set of all vertices of the graph in id order.
inline std::unique_ptr<VertexSet> AllVertices(InteractionGraph const& graph) {
    auto set = std::make_unique<VertexSet>(graph.IdRange(), graph.VertexCount());
    for (std::uint16_t id = 1; id <= graph.IdRange(); ++id)
        if (Vertex* v = graph.VertexById(id)) set->add(v);
    return set;
}


}  // namespace optimizer_test
