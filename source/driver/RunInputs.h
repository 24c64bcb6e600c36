// The input files of one Tupex4 run read and checked before anything is loaded into a
// workspace: the structure, the static frame, the sequence file and the file of symmetry
// operators. A file whose content cannot serve the run is refused here, naming the file,
// the line and what was found, so that the run ends with status 1 and the whole computation
// never starts on it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CrystalMovements.h"
#include "CrystalSymOps.h"
#include "Protein.h"
#include "ResidueBackbones.h"
#include "RunSettings.h"
#include "pdbIO.h"

namespace Tupex4 {

// The most symmetry operators a run takes (the workspace counts them in 16 bits).
inline constexpr std::size_t kMostSymmetryOperators = 65535;

struct RunInputs {
    Chemistry::pdbData input;
    Chemistry::Protein protein;                   // built from `input`
    Chemistry::pdbData frame;                     // empty without -f
    std::string sequence;                         // the letters of -s, case kept; empty without it
    Chemistry::CrystalSymmetryOperators operators;  // those of -% or of the input's crystal records (-#)
};

// Reads every input file the settings name into `inputs`; raises an error text for a file
// that is refused, for a sequence with fewer letters than the structure has residues, for
// a structure no residue of which can be modelled (see CheckServingResidues), and for -#
// when the structure's crystal records give no symmetry operators.
// The structure is read last, so that its timing line follows only a run whose inputs
// were all taken.
void ReadRunInputs(RunSettings const& settings, RunInputs& inputs);

// The letters of a sequence file: one sequence of one-letter residue codes (either case),
// blanks and line ends between them, an optional FASTA header line before them and an
// optional "*" after them. Raises an error text naming the file, the line and what was
// found for anything else: a second FASTA record, three-letter residue names, digits or
// other characters, a file without letters.
std::string ReadSequence(std::string const& path);

// The operators of a symmetry-operator file (LF, CRLF or a lone CR end a line). A line
// that does not read as an operator is reported with the reason and skipped, and a line
// that begins with a number is named, as its first character is read as the tag (at most
// 20 lines are named, then their count); raises an error text when no operator is read,
// when more than kMostSymmetryOperators differ, or naming the line of an operator followed
// by further numbers, one whose translation exceeds
// CrystalSymmetryOperator::kLargestTranslation along an axis, or one that leaves the
// structure in place or repeats an earlier line's movement.
void ReadSymmetryOperators(std::string const& path, Chemistry::CrystalSymmetryOperators& operators);

// The first movement that repeats an earlier one, and the earliest it repeats (their
// indices), or nothing. Movements m and n repeat each other when n after the inverse of m
// stays within 0.001 of the identity: the rotation R_n R_m^T within 0.001 of I and the
// translation R_n (u_n - u_m), where u = R^T t, shorter than 0.001. Then u_m and u_n differ
// by less than 0.001 and the rotations' unit quaternions (of the nearer sign) by less than
// 0.001 / (2 sqrt 2) = 0.000354: only movements that are that close in those seven numbers
// are compared, found through a hash, so the cost grows in line with the movements, also
// where distinct ones lie as close together as they may.
std::optional<std::pair<std::size_t, std::size_t>> FirstRepeatedMovement(
    std::vector<crystal_movements::Movement> const& movements);

using residue_backbones::UsablePosition;

// Checks a frame before it is loaded: at least one atom, at most as many as a workspace frame holds, every
// coordinate usable; `reading` is what its reading reported (a file of malformed atom lines only).
void CheckFrame(std::string const& path, Chemistry::pdbData const& frame,
                Chemistry::pdbData::ReadReport const& reading);

// Atoms closer than this lie on one another: no two atoms of a structure come as close.
inline constexpr double kSameAtom = 0.5;

// Raises an error text when atoms of the frame lie on the backbone atoms that the model
// keeps of the structure (within kSameAtom): the frame holds the structure itself or a
// part of it, and every side chain would be packed against its own copy. The text names
// the first such frame atom, the structure's atom it lies on and how many there are.
void CheckFrameApart(std::string const& frame_path, Chemistry::pdbData const& frame, std::string const& input_path,
                     Chemistry::Protein const& protein);

// Every atom of an amino acid of the structure is filed under its name: raises an error
// text naming the line of a name that is none (blank, or letters parted by a blank). The
// atoms of other residues are not modelled, and their names are not checked.
void CheckAtomNames(std::string const& path, Chemistry::pdbData const& structure);

// Raises an error text naming the structure when no residue of it can be modelled: none
// has a complete backbone (a C-alpha trace, a file without ATOM records), or, without a
// sequence file, none of those that have one is of a known amino-acid type. With a
// sequence file every residue must be modelled, as its letters follow the residues in
// order, one each: a sequence with fewer letters than the input has residues, or one
// residue left out, is refused, naming the residues left out with the reason (the first
// 10, then their count). `reading` is what the reading of the structure reported (a file
// of malformed atom lines only).
void CheckServingResidues(RunSettings const& settings, RunInputs const& inputs,
                          Chemistry::pdbData::ReadReport const& reading);

// The largest errors of the crystal's symmetry movements that -# takes: the departure of a
// rotation from orthogonality, and of its packed angles from the rotation.
inline constexpr double kMostOrthogonalityError = 0.0003;
inline constexpr double kMostPackingError = 0.0002;

// The closure operators of the structure's crystal, for -#: raises an error text naming
// the file (and the line) when its CRYST1 or SCALE1-3 records are missing or unreadable,
// or give no cell or no known space group.
void ComputeStructureSymmetry(std::string const& path, Chemistry::pdbData const& structure,
                              Chemistry::CrystalSymmetryOperators& operators);

}  // namespace Tupex4
