// Debugging aids for callers of the optimizer: a check that every interaction is given
// in both directions with mirrored energies, and a text dump of a whole problem.
#pragma once

#include "Vumi.h"

// Returns 1 when every interaction has its reverse with mirrored energies (else raises).
int VerifySymmetry(void* const* objects, Vumi::SelfEnergyFn selfEnergy, Vumi::PairLookupFn pairLookup);

// Writes every active self energy and every pair table to "VuGraph.pwi" in the current
// directory (checking symmetry on the way) and returns 1; returns 0 when the file
// cannot be created.
int WriteGraph(void* const* objects, Vumi::SelfEnergyFn selfEnergy, Vumi::PairLookupFn pairLookup);
