// The name and element under which the protein model holds the atom of a PDB atom
// record. Files in the older layout put a hydrogen's position digit first ([1HG1]);
// files in today's layout start a four-character hydrogen name in the first column of
// the name field ([HG12]) and give the element in columns 77-78. Both are read into the
// older layout, which is the one the model, its side chains and its output use.
#pragma once

#include <array>

#include "pdbIO.h"

namespace Chemistry {

struct ElementInfo;

// The four characters of a record's atom name, NUL-terminated, ready to be justified as
// an AtomId. A four-character hydrogen name that starts in the first column with two
// letters and ends in a digit has that digit moved to the front ([HG12] gives [2HG1]);
// the C-terminal oxygens of an amino acid as simulation packages name them, OT1 and OT2,
// OC1 and OC2 or O1 and O2, are O and OXT; every other name is returned as it stands. A hydrogen
// is known by the element column or, when the column names no element, by a standard
// amino acid's name beginning with H.
std::array<char, 5> HeldAtomName(pdbData::ATOM const& record);

// Whether the record's columns 13-16 hold one word, which the PDB's atom names all are:
// a blank field, or letters parted by a blank, is no atom name. A word that the model
// cannot hold as a name ([ O1P], the phosphate of a serine as simulation packages patch
// it) names an atom that no amino acid has.
bool IsOneWordName(pdbData::ATOM const& record);

// The element of a record's atom: the one its element column names, else the one the
// held name stands for by the atom-name rule (the undefined element when none).
ElementInfo const* RecordElement(pdbData::ATOM const& record);

}  // namespace Chemistry
