// Turns the input files of one Tupex4 run into workspace calls: residue positions with
// their backbones and terminal flags, the static frame, the crystal-symmetry movements,
// and the candidate rotamers of every residue (library rotamers of its own type or of
// the type a sequence file names, or rotamers fitted to the input side chain).
#pragma once

#include <cstdint>
#include <string>

#include "CrystalSymOps.h"
#include "Protein.h"
#include "TupexEx.h"
#include "pdbIO.h"

namespace Tupex4 {

// Adds the ATOM and HETATM records of a frame file as one block of frame atoms; an atom's
// element is that of its element column, else the one its name stands for.
TUPEX::IFrameAtoms* LoadFrame(Chemistry::pdbData const& frame, TUPEX::IConformationalSpace* space,
                              unsigned int id);

// The letters of the sequence file `path`, one per residue: letters beyond the count are
// dropped with one warning that counts them, too few raise an error text.
std::string FitSequence(std::string letters, unsigned number_of_residues, std::string const& path);
// The sequence file read and fitted to the count.
std::string LoadSequence(std::string const& path, unsigned number_of_residues);

// The closure operators of the run (those of the structure's crystal for -#, or those of
// an operator file), handed to the workspace; returns their number.
unsigned LoadCrystalSymmetry(Chemistry::CrystalSymmetryOperators const& operators,
                             TUPEX::IConformationalSpace* space);

// The library rotamers of every residue's own type, that of its first alternate location.
// A residue whose type the rotamer library (the file `library`) gives no rotamers of stops
// the run with an error text naming both. A residue of no known type is named in a note,
// with its file and line where `structure`, the file read, is given.
void CreateDefaultRotamers(Chemistry::Protein const& protein, TUPEX::IConformationalSpace* space,
                           std::string const& library, Chemistry::pdbData const* structure = nullptr);

// The rotamers the letters of the sequence file `path` ask for, residue by residue in
// file order.
void CreateSequenceRotamers(std::string const& letters, std::string const& path, Chemistry::pdbData const& input,
                            Chemistry::Protein const& protein, TUPEX::IConformationalSpace* space);

}  // namespace Tupex4
