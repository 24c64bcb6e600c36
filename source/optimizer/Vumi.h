// The optimizer's entry: given objects with candidate states (rotamers), their self
// energies and pair-energy functions through callbacks, it chooses one state per object
// with the lowest total energy, verifies it by recomputation and returns it.
#pragma once

#include "InteractionGraph.h"

#include <cstdint>

namespace Vumi {

using SelfEnergyFn = orv::Graphs::SelfEnergyFn;
using PairLookupFn = orv::Graphs::PairLookupFn;
using PairEnergyFn = orv::Graphs::PairEnergyFn;

// Solves the problem of the null-terminated object list and writes the chosen rotamer
// of every object with an active rotamer into solution[k] (others stay untouched).
// Returns the explicitly recomputed total energy of the solution. Self energies and
// lookups are called on the calling thread only, but pair-energy functions also run on
// worker threads, several at once: they and their data must be safe to call
// concurrently. At most 65535 objects; `tag` is kept and may be null.
float ReduceCollisions(void* const* objects, SelfEnergyFn selfEnergy, PairLookupFn pairLookup,
                       unsigned short* solution, char const* tag);

// Writes the optimizer's tracked blocks that are still allocated to the file at path
// (see orv::DumpUnfreedMemory) and returns their number.
std::uint32_t DumpUnfreedMemory(char const* path, bool append, bool clear);

}  // namespace Vumi

// The total energy of a solution: every object's self energy plus, for every ordered
// pair (i, j) with j <= i, the pair energy the lookup gives for (object i, object j).
double ComputeCollision(void* const* objects, Vumi::SelfEnergyFn selfEnergy, Vumi::PairLookupFn pairLookup,
                        unsigned short const* solution);
