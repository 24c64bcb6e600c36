// The interaction graph of one optimizer call: a vertex is an object with its
// candidate rotamers (isomers), an arc carries the caller's pair-energy function.
// Every interacting pair is stored as two arcs, one in each direction.
#pragma once

#include "Graph.h"

#include <cstdint>

namespace orv::Graphs {

// The caller's callbacks (see Vumi::ReduceCollisions).
using PairEnergyFn = float (*)(void const* data, unsigned short a, unsigned short b);
using SelfEnergyFn = signed char (*)(void const* object, unsigned short index, float* energy);
using PairLookupFn = PairEnergyFn (*)(void const* a, void const* b, void const** data);

namespace GraphTraits {

template <unsigned char N, typename Energy>
struct PairwiseInteractions {
    // One candidate rotamer: its index for the caller and its energy (the self energy
    // plus everything folded into it later).
    struct IsomerInfo {
        std::uint16_t index;
        Energy energy;
    };

    class vertex_base {
    public:
        vertex_base() = default;
        virtual ~vertex_base() = default;

        // Writes the chosen rotamer into the caller's solution slot; returns its energy.
        virtual Energy FixSolution(IsomerInfo const& isomer) {
            if (outputSlot != nullptr) *outputSlot = isomer.index;
            return isomer.energy;
        }

        TrackedList<IsomerInfo> iSet;  // order matters to the search
        std::uint16_t* outputSlot = nullptr;
    };
};

}  // namespace GraphTraits

// A vertex's arcs take exactly the room its neighbours need, on the heap, rather than a
// fixed room inline that most vertices would leave largely empty.
struct InteractionGraphTraits : GraphTraits::PairwiseInteractions<50, double> {
    static constexpr unsigned kInlineArcs = 0;
    static constexpr ArcLookup kArcLookup = ArcLookup::kSortedIds;

    struct arc_base {
        void const* data = nullptr;
        PairEnergyFn function = nullptr;

        // Energy of the source's rotamer `a` with the target's rotamer `b`.
        double PairwiseEnergy(std::uint16_t a, std::uint16_t b) const { return function(data, a, b); }
    };
};

using InteractionGraph = Graph<InteractionGraphTraits>;
using IsomerInfo = InteractionGraphTraits::IsomerInfo;

}  // namespace orv::Graphs
