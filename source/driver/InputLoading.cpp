/*
 * Checks what a run has read, converts it and passes it to the workspace. Frame records become
 * atoms, symmetry operators become movements, and residues get candidate rotamers chosen by their
 * own type or by a sequence letter. On the sequence route the letters are first matched to the
 * residue count, then each one selects library rotamers or a fit to the input side chain. Both
 * rotamer functions look residues up in the workspace by the hash of their identifier, so the
 * residues must be loaded before either runs.
 */
#include "InputLoading.h"

#include "CmnDef.h"
#include "CrystalSymOps.h"
#include "Elements.h"
#include "Paths.h"
#include "RecordAtomName.h"
#include "ResidueBackbones.h"
#include "SideChainFitting.h"
#include "RunInputs.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace Tupex4 {

namespace {

using Chemistry::pdbData;

std::ostream& Out() { return orv::ConsoleOut(); }

// The text a record gives for its element: the element column, or the atom name where
// that column is blank.
std::string Symbol(pdbData::ATOM const& record) {
    // A column of blanks counts as missing. The atom name is then trimmed at both ends, so " CA "
    // gives "CA"; a name of blanks alone comes back unchanged.
    std::string column(record.element);
    if (column.find_first_not_of(' ') != std::string::npos) return column;
    std::string name(record.name);
    std::size_t const first = name.find_first_not_of(' ');
    return first == std::string::npos ? name : name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// `tail` continues the line after the identifier, so a caller that opens a quotation mark in
// `text` has to close it at the start of `tail`.
void Note(char const* text, pdbData::ResidueID const& id, char const* tail) {
    Out() << text << id << tail;
    Out().flush();
}

// The first record of the residue at `id` in the structure it was read from; null when
// the structure does not hold it.
pdbData::ATOM const* FirstRecord(pdbData const* structure, pdbData::ResidueID const& id) {
    // Each missing level gives null, so a caller may pass a null structure or an identifier it
    // does not hold. The result points at a record of the structure and is usable only as long as
    // that record exists.
    if (structure == nullptr) return nullptr;
    auto const chain = structure->chains.find(id.chainID);
    if (chain == structure->chains.end()) return nullptr;
    auto const residue = chain->second.residues.find(id.HashCode());
    if (residue == chain->second.residues.end() || residue->second.locations.empty()) return nullptr;
    std::vector<pdbData::ATOM*> const& atoms = residue->second.locations.begin()->second.atoms;
    return atoms.empty() ? nullptr : atoms.front();
}

}  // namespace

TUPEX::IFrameAtoms* LoadFrame(pdbData const& frame, TUPEX::IConformationalSpace* space, unsigned int id) {
    std::size_t const N = frame.records.size();
    // The count is later cast to unsigned short, and this limit keeps it whole: 32767 atoms pass,
    // 32768 raise the error.
    ORV_ASSERT(N < 32768, "TupexEx", "Size of the frame exceeds the limit: N = " << N);
    ORV_ASSERT_AS(N > 0, "0 < N", "Tupex4_Exe", "The frame file holds no atom");
    std::vector<TUPEX::AtomInfo> atoms(N);
    unsigned unknown = 0;
    std::set<std::string> symbols;
    for (std::size_t i = 0; i < N; ++i) {
        pdbData::ATOM const& record = *frame.records[i];
        TUPEX::AtomInfo& atom = atoms[i];
        atom.x = record.x;
        atom.y = record.y;
        atom.z = record.z;
        ORV_ASSERT_AS(UsablePosition(atom.x, atom.y, atom.z), "usable coordinates", "Tupex4_Exe",
                      "Frame atom " << i + 1 << " has unusable coordinates");
        atom.charge = 0;
        // As for the input structure: the element column, else the atom name.
        atom.element = Chemistry::RecordElement(record)->tag;
        std::memcpy(atom.name, record.name, 4);
        atom.name[4] = '\0';
        // Tag 0 marks an element that was not recognized. The atom still goes into the frame; the
        // message counts records and distinct symbols separately, so three "XX" and one "QQ"
        // report 4 lines and 2 symbols.
        if (atom.element == 0) {
            ++unknown;
            symbols.insert(Symbol(record));
        }
    }
    if (unknown > 0) {
        orv::Color::Scope colour(159);
        auto const print = orv::get_printf_ptr();
        print("\nChemical element in %u line(s) was not recognized. There were %u unknown symbols include:\n\t",
              unknown, static_cast<unsigned>(symbols.size()));
        for (std::string const& symbol : symbols) print("%-3s", symbol.c_str());
        print("\n");
    }
    return space->AddFrameAtoms(static_cast<unsigned short>(N), atoms.data(), id);
}

std::string FitSequence(std::string letters, unsigned number_of_residues, std::string const& path) {
    // `letters` is the function's own copy, so cutting it leaves the caller's text alone. For 100
    // residues, 120 letters give a warning and keep the first 100, while 95 raise the error below.
    // A returned text therefore has exactly one letter per residue.
    if (letters.size() > number_of_residues) {
        orv::Color::Scope colour(orv::kWarningColor);
        orv::get_printf_ptr()("\nWarning! The sequence of %s has %zu letters, %zu more than the %u residues of the "
                              "backbone: the last %zu are not used\n",
                              path.c_str(), letters.size(), letters.size() - number_of_residues, number_of_residues,
                              letters.size() - number_of_residues);
        letters.resize(number_of_residues);
    }
    if (letters.size() < number_of_residues)
        ORV_RAISE("Tupex4_Exe", "The sequence of " << path << " has " << letters.size() << " letters, fewer than the "
                                                   << number_of_residues << " residues of the backbone");
    return letters;
}

std::string LoadSequence(std::string const& path, unsigned number_of_residues) {
    // With no residues there is nothing to fit, and the file is not read.
    if (number_of_residues == 0) return {};
    return FitSequence(ReadSequence(path), number_of_residues, path);
}

unsigned LoadCrystalSymmetry(Chemistry::CrystalSymmetryOperators const& operators,
                             TUPEX::IConformationalSpace* space) {
    // An empty list leaves the workspace as it is: SetCrystalCellClosure is not called.
    if (operators.empty()) return 0;
    orv::get_printf_ptr()("\n");
    std::vector<TUPEX::Movement3D> movements;
    movements.reserve(operators.size());
    for (Chemistry::CrystalSymmetryOperator const& op : operators)
        movements.push_back({{op.angles[0], op.angles[1], op.angles[2]},
                             {op.translation[0], op.translation[1], op.translation[2]}});
    // The count is handed over as an unsigned short, in which 65536 would wrap to 0.
    ORV_ASSERT(movements.size() < 65536, "Tupex4_Exe", "Too many symmetry operators: " << movements.size());
    space->SetCrystalCellClosure(static_cast<unsigned short>(movements.size()), movements.data());
    orv::Color::Scope colour(165);
    orv::get_printf_ptr()("\n%i spatial symetric closure operators have been involved\n",
                          static_cast<int>(movements.size()));
    return static_cast<unsigned>(movements.size());
}

void CreateDefaultRotamers(Chemistry::Protein const& protein, TUPEX::IConformationalSpace* space,
                           std::string const& library, pdbData const* structure) {
    for (Chemistry::Residue* residue : protein.Residues->All) {
        TUPEX::IResidue* R = space->Residue(residue->pdbPos.HashCode());
        // A residue the workspace does not hold is passed over without a message.
        if (R == nullptr) continue;
        // Alternate locations may hold different residues; the first one is modelled, as
        // its backbone is.
        Chemistry::ResidueType const type = residue_backbones::ModelledType(*residue);
        // A code outside the known range is only reported and the loop goes on. A known type for
        // which CreateDefaultRotamers returns 0 is treated more strictly and raises an error
        // below.
        if (type.Code < 0 || type.Code >= Chemistry::ResidueType::NumberOfTypes) {
            std::string tail = "\". Rotamers were not created";
            if (pdbData::ATOM const* record = FirstRecord(structure, residue->pdbPos))
                tail += " (" + record->origin.Text() + ": " + std::string(record->resName) +
                        " is none of the 20 amino acids): the residue is left out of the model";
            Note("\nUnable to derive aminoacid type for residue \"", residue->pdbPos, tail.c_str());
            continue;
        }
        unsigned short const rCount = R->CreateDefaultRotamers(type, -1.0f, -1.0f);
        if (rCount == 0) {
            std::ostringstream text;
            text << "\n\nError: The rotamer library \"" << library << "\" gives no rotamers of " << type.Name()
                 << ", the type of residue \"" << residue->pdbPos << "\"\n";
            orv::RaiseBareError(text.str());
        }
    }
}

namespace {

// Rotamers fitted to the input side chain of every alternate location whose type is the
// letter's; library rotamers of that type, once, where the input does not fit. `position`
// is the letter's place in the sequence, counted from 1.
void CreateFittedRotamers(TUPEX::IResidue* R, Chemistry::Protein const& protein, pdbData::ResidueID const& id,
                          Chemistry::ResidueType const type, char letter, unsigned position) {
    Chemistry::Residue const* pRes = protein.FindResidue(id);
    ORV_ASSERT_AS(pRes != nullptr, "pRes != NULL", "Tupex4_Exe", "Cannot resolve residue " << id);
    // The key is the requested type, which stays the same through the loop, so the map holds at
    // most one entry. It serves as the mark that library rotamers were already requested for this
    // residue.
    std::map<signed char, unsigned> library_count;
    auto const print = orv::get_printf_ptr();
    // Suppose THR is asked for and the alternate locations hold SER, VAL and a complete THR, in
    // that order. SER mismatches and brings in the THR library rotamers with a warning, VAL is
    // skipped because they were already requested, and THR adds rotamers fitted to its own side
    // chain.
    for (auto const& [altLoc, variant_ptr] : pRes->rotamers) {
        Chemistry::ResidueRotamer const* variant = variant_ptr.p;
        unsigned new_rot_count = 0;
        if (variant->type.Code == type.Code && variant->ChiAnglesDefined(false)) {
            // Alanine and glycine have no chi angles to fit, so they take CreateDefaultRotamers
            // even when the input matches.
            if (type.Code == Chemistry::ResidueType::ALA || type.Code == Chemistry::ResidueType::GLY) {
                new_rot_count = R->CreateDefaultRotamers(type, -2.0f, -1.0f);
            } else {
                TUPEX::ResRotInfo fitted[246];
                unsigned short const count = Approximate(fitted, R, variant, false, false, false, 0);
                // A null result from CreateRotamer is not counted; if every fitted rotamer gives
                // null, the assertion at the end of the loop body raises an error.
                for (unsigned short k = 0; k < count; ++k)
                    if (R->CreateRotamer(fitted[k]) != nullptr) ++new_rot_count;
            }
        } else if (library_count.find(type.Code) == library_count.end()) {
            new_rot_count = R->CreateDefaultRotamers(type, -2.0f, -1.0f);
            library_count[type.Code] = new_rot_count;
            {
                orv::Color::Scope colour(163);
                // Equal types can reach this branch only when ChiAnglesDefined returned false;
                // otherwise the letter names another type than the input holds.
                if (variant->type.Code == type.Code) {
                    print("\nIncomplete %s sidechain at", type.Name());
                } else {
                    print("\nWarning! In the provided sequence file, the position %u reads as '%c' ", position, letter);
                    print("which mismatches the %s ", variant->type.Name());
                }
                Out() << ' ' << id << " in the input PDB file.\n";
                Out().flush();
                print("\n%u %s rotamers derived from the rotamer library will be used", new_rot_count, type.Name());
            }
        } else {
            // Skips the assertion below, which would fail because the count is still 0 for this
            // location.
            continue;
        }
        ORV_ASSERT(0 < new_rot_count, "Tupex4_Exe", "Failed to create " << type.Name() << " rotamers for " << id);
    }
}

}  // namespace

void CreateSequenceRotamers(std::string const& letters, std::string const& path, pdbData const& input,
                            Chemistry::Protein const& protein, TUPEX::IConformationalSpace* space) {
    // Every residue of the input is modelled (checked before loading): the letters follow
    // them in order.
    unsigned const residues_count = space->CountObjects(TUPEX::RESIDUE);
    // From here on the text has exactly residues_count letters, so sequence[i] stays in range.
    // InputResIdSeq is indexed alongside it and must hold at least as many identifiers in the same
    // order.
    std::string const sequence = FitSequence(letters, residues_count, path);
    orv::get_printf_ptr()("\nSequence file has been loaded\n---------------\n\"%s\"\n---------------\n",
                          sequence.c_str());
    for (unsigned i = 0; i < residues_count; ++i) {
        pdbData::ResidueID const& id = input.InputResIdSeq[i];
        TUPEX::IResidue* R = space->Residue(id.HashCode());
        ORV_ASSERT_AS(R != nullptr, "R != NULL", "Tupex4_Exe", "Residue " << id << " is missing in the workspace");
        char const letter = sequence[i];
        Chemistry::ResidueType const type(Chemistry::ResidueType::FromLetter(letter, false).Code, 0);
        // The case of the letter chooses the source. For "aCd" the second residue gets library
        // rotamers whatever side chain the input has, while the first and third are compared with
        // their input side chains first.
        if (std::isupper(static_cast<unsigned char>(letter)))
            R->CreateDefaultRotamers(type, -2.0f, -1.0f);
        else
            CreateFittedRotamers(R, protein, id, type, letter, i + 1);
    }
}

}  // namespace Tupex4
