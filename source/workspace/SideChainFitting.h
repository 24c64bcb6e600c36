// Fitting library rotamers to a side chain read from a PDB file: chi angles of an
// input side chain, the best-fitting record by chi distance or by atom RMSD, and the
// fitted rotamer records with the input's own angles.
#pragma once

#include "TupexEx.h"

#include <map>

namespace Chemistry {
class Atom;
class AtomId;
class ResidueRotamer;
}  // namespace Chemistry

using NamedAtoms = std::map<Chemistry::AtomId, Chemistry::Atom const*>;

// Writes the four chi angles of an input side chain (degrees unless radians are asked;
// undefined ones all ones) and returns how many are defined.
int ComputeCrystalDihedrals(Chemistry::ResidueRotamer const* sc, float* chi, bool radians);

namespace FindBFR {
// Index of the record nearest in chi angles to the input side chain, or -1.
int via_Dihe(Chemistry::ResidueRotamer const* sc, TUPEX::ResRotInfo const* records,
             unsigned short count, bool radians);
}  // namespace FindBFR

// RMSD between the input side chain and the side chain built on its backbone with `chi`.
double StandardRMSD(Chemistry::ResidueRotamer const* sc, float const* chi, bool radians);

// RMSD of two named atom sets of one residue type; symmetric atoms may swap.
double StandardRMSD(Chemistry::ResidueType type, NamedAtoms const& first, NamedAtoms const& second,
                    bool widen);

// The library rotamer that best fits the input side chain, with the input's angles,
// expanded into records; 0 when the input cannot be fitted. `out` must hold the
// expansion (at most 6 records).
unsigned short Approximate(TUPEX::ResRotInfo* out, TUPEX::IResidue const* residue,
                           Chemistry::ResidueRotamer const* sc, bool enumerate, bool flips,
                           bool byRMSD, char maxDev);
