/*
 * Builds a working graph over a chosen set of interaction-graph vertices and collects some of its
 * vertices by a depth-first walk. The constructor takes over just the arcs with both ends in the
 * set, and FillIn adds arcs among a vertex's neighbours. The recursive walk shares one numbering,
 * which exists only while the collecting constructor runs.
 */
#include "ReferenceGraph.h"

#include <algorithm>

namespace orv::Graphs {

std::uint32_t ReferenceGraph::ScaledCapacity(std::uint32_t referencedCapacity) {
    return std::max(traits_type::kCapacityFactor * referencedCapacity, 250u);
}

ReferenceGraph::ReferenceGraph(InteractionGraph::VertexSet const& set)
    : Graph(static_cast<std::uint16_t>(set.size())) {
    std::uint32_t const n = set.size();
    for (std::uint32_t k = 0; k < n; ++k) {
        InteractionGraph::Vertex* const referenced = set[k];
        AddVertex(ScaledCapacity(static_cast<std::uint32_t>(referenced->arcSlots.capacity())),
                  ScaledCapacity(referenced->MaxInDegree()), referenced);
    }
    // A position in the set serves as a position here, so vertices must be added in set order. All
    // must exist before the arcs, since a source may come later than its target.
    for (std::uint32_t p = 0; p < n; ++p) {
        Vertex* const v = VertexAt(p);
        auto const& sources = v->referenced->inVertex;
        for (std::size_t i = sources.size(); i-- > 0;) {
            if (!set.contains(sources[i])) continue;
            Vertex* const source = VertexAt(set.PositionOf(sources[i]));
            source->CreateArcTo(v, ArcMode::kNew);
        }
    }
}

// Joins each in-neighbour of v to every other out-neighbour and keeps arcs that exist. Neighbours
// a, b and c on both sides end up with all six arcs between them.
void ReferenceGraph::FillIn(Vertex* v) {
    for (std::uint32_t k = 0; k < v->OutDegree(); ++k) {
        Vertex* const w = v->OutArc(k).target;
        for (std::size_t i = v->inVertex.size(); i-- > 0;) {
            Vertex* const u = v->inVertex[i];
            if (u != w) u->CreateArcTo(w, ArcMode::kKeepExisting);
        }
    }
}

ArticulationVertexSet::ArticulationVertexSet(ReferenceGraph const& graph)
    : VertexSet(graph.IdRange(), graph.VertexCount()) {
    ReferenceGraph::VertexSet numbering(graph.IdRange(), graph.VertexCount());
    numbering_ = &numbering;
    for (std::uint32_t p = 0; p < graph.VertexCount(); ++p) {
        Vertex* const v = graph.VertexAt(p);
        // Starts a new walk for each part of the graph that earlier walks did not reach.
        if (!numbering.contains(v)) L(v, nullptr);
    }
    numbering_ = nullptr;
}

std::int16_t ArticulationVertexSet::L(Vertex* v, Vertex* parent) {
    ReferenceGraph::VertexSet& numbers = *numbering_;
    numbers.add(v);
    auto const a = static_cast<std::int16_t>(numbers.PositionOf(v));
    std::int16_t low = a;
    for (std::uint32_t k = 0; k < v->OutDegree(); ++k) {
        Vertex* const w = v->OutArc(k).target;
        if (w == parent) {
            // The result is negative here: number 5 gives -5, which in a caller numbered 4 neither
            // passes the test for adding nor lowers its `low`.
            if (v->OutDegree() == 1) return static_cast<std::int16_t>(-a);
            continue;
        }
        std::int16_t const d =
            numbers.contains(w) ? static_cast<std::int16_t>(numbers.PositionOf(w)) : L(w, v);
        if (a < d && parent != nullptr && v->OutDegree() > 2 && !contains(v)) add(v);
        if (d >= 0 && d < low) low = d;
    }
    return low;
}

}  // namespace orv::Graphs
