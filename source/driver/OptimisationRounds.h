// The optimisation rounds of a run: each round searches the optimum, and between rounds
// every residue's rotamers are replaced by sub-rotamers spread around its optimal one.
#pragma once

#include "Protein.h"
#include "TupexEx.h"

namespace Tupex4 {

// `rounds` searches with `rounds` - 1 refinements between them; each search and each
// refinement prints its timing line.
void RunOptimisationRounds(TUPEX::IConformationalSpace* space, Chemistry::Protein const& protein, int rounds);

// Keeps only the residue's optimal rotamer and replaces it by its sub-rotamers.
void RefineAroundOptimum(TUPEX::IResidue* residue);

}  // namespace Tupex4
