// The predicted model as a PDB file: the crystal records of the input, one SSBOND line
// per disulfide bond of the solution, then the atoms of every residue's optimal rotamer
// in the order the input gives its residues, with TER lines at chain ends and END last.
// Every residue keeps the chain column and segment id the input gave it, so that a chain
// told apart by its segment id is told apart the same way in the model. The atoms kept
// from the input (the backbone, and the C-terminal oxygen where it gives one) keep their
// place, occupancy and temperature factor; atoms the model places get 1.00 and 0.00. The
// sulfurs of each bond are turned about their chi1 until they form a real bond.
#pragma once

#include <cstdio>

#include "Protein.h"
#include "TupexEx.h"
#include "pdbIO.h"

namespace Tupex4 {

// Writes the model into an open file; raises an error text for a residue that holds
// rotamers but no optimal one. Returns the number of atoms written.
unsigned WriteModel(std::FILE* file, TUPEX::IConformationalSpace const* space,
                    Chemistry::pdbData const& input, Chemistry::Protein const& protein, bool omitHydrogens);

}  // namespace Tupex4
