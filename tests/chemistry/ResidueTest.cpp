/*
 * Builds PDB records in memory, turns them into a Residue with Init, and checks how the atoms are
 * divided: those common to all locations stay in the residue's own atomMap, and those of one
 * conformation go into a rotamer. ConvertResidueToPDB is then checked in the other direction, for
 * record order, names, serials and filtering. Warnings are compared word for word, so some tests
 * swap the output hooks in orv and put the old ones back before they end. Each test starts from
 * its own pdbData, which has to outlive the references taken from it.
 */
#include "Elements.h"
#include "PdbLines.h"
#include "Residue.h"
#include "Substance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Chemistry::AtomId;
using Chemistry::pdbData;
using Chemistry::Residue;
using Chemistry::ResidueType;
using chemistry_test::AtomSpec;

// Hands back the first residue of the first chain, so a caller's atoms should share one chain and
// residue number. The reference points into pdb, which must stay alive while it is used, and atoms
// must not be empty because begin() is dereferenced unchecked.
pdbData::RESIDUE const& Build(pdbData& pdb, std::vector<AtomSpec> const& atoms) {
    for (AtomSpec const& a : atoms) pdb.AddATOM(chemistry_test::Record(a));
    return pdb.chains.begin()->second.residues.begin()->second;
}

// Keeps the map's own iteration order, so a comparison with a literal vector pins the order of the
// atoms as well as which ones are present.
std::vector<std::string> Names(Chemistry::ResidueAtomsContainer::AtomMap const& map) {
    std::vector<std::string> names;
    for (auto const& entry : map) names.push_back(entry.first.Text());
    return names;
}

// Four atoms of chain A, residue 7, with no location letter given. Atoms that a test appends with
// the same chain and number join this residue.
std::vector<AtomSpec> Backbone(char const* type) {
    return {{" N  ", type, 'A', 7, 0, 0, 0}, {" CA ", type, 'A', 7, 1.45, 0, 0},
            {" C  ", type, 'A', 7, 2, 1.4, 0}, {" O  ", type, 'A', 7, 1.5, 2.5, 0}};
}

TEST(Residue, SingleLocationKeepsTheBackboneInTheResidue) {
    pdbData pdb;
    std::vector<AtomSpec> atoms = Backbone("LEU");
    atoms.push_back({" CB ", "LEU", 'A', 7, 2, -1, 0.5});
    atoms.push_back({" CG ", "LEU", 'A', 7, 3, -1.5, 0.5});
    Residue residue;
    // Init returns the number of atoms taken: 4 of the backbone and 2 of the side chain. With a
    // single location there is still one rotamer, and it holds CB and CG while the backbone stays
    // in the residue.
    EXPECT_EQ(residue.Init(Build(pdb, atoms), ' ', nullptr), 6);
    // The atoms were added as N, CA, C, O, so this is the map's order and not that of the input.
    EXPECT_EQ(Names(residue.atomMap), (std::vector<std::string>{" C  ", " N  ", " O  ", " CA "}));
    ASSERT_EQ(residue.rotamers.size(), 1u);
    Chemistry::ResidueRotamer const& side = *residue.rotamers.begin()->second;
    EXPECT_EQ(Names(side.atomMap), (std::vector<std::string>{" CB ", " CG "}));
    // The rotamer refers to the residue's CA and does not keep another one of its own.
    EXPECT_EQ(side.backbone.CA, residue.backbone.CA);
    EXPECT_EQ(side.type.Code, ResidueType::LEU);
    EXPECT_EQ(residue.SharedType().Code, ResidueType::LEU);
    EXPECT_EQ(residue.pdbPos, pdbData::ResidueID('A', 7, ' '));
    EXPECT_EQ(residue.atomMap.at(AtomId::CA).type->Element(), Chemistry::ElementInfo::C);
}

TEST(Residue, SeveralLocationsShareTheMainAtoms) {
    pdbData pdb;
    std::vector<AtomSpec> atoms = Backbone("SER");
    atoms.push_back({" CB ", "SER", 'A', 7, 2, -1, 0.5});
    // Only OG has location letters. CB has none, so it counts as common to A and B and joins the
    // backbone in the residue: 5 common atoms plus 2 OG give the 7 that Init returns.
    atoms.push_back({" OG ", "SER", 'A', 7, 3, -1.5, 0.5, 'A'});
    atoms.push_back({" OG ", "SER", 'A', 7, 2, -2, 1.5, 'B'});
    Residue residue;
    EXPECT_EQ(residue.Init(Build(pdb, atoms), ' ', nullptr), 7);
    EXPECT_EQ(Names(residue.atomMap).size(), 5u);
    ASSERT_EQ(residue.rotamers.size(), 2u);
    for (auto const& [character, conformation] : residue.rotamers) {
        EXPECT_EQ(Names(conformation->atomMap), (std::vector<std::string>{" OG "})) << character;
        EXPECT_EQ(conformation->backbone.N, &residue.atomMap.at(AtomId::N));
        // CB is missing from the conformation's own entries, as the line on names shows, yet
        // resolve finds it: the lookup goes on to the atoms held by the residue.
        EXPECT_NE(conformation->atomMap.resolve(AtomId::CB), nullptr);
    }
    EXPECT_EQ(residue.SharedType().Code, ResidueType::SER);
}

TEST(Residue, HetatmOnlyResiduesAreEmpty) {
    pdbData pdb;
    AtomSpec water{" O  ", "HOH", 'A', 7, 0, 0, 0};
    water.record = "HETATM";
    Residue residue;
    // The pdbData does file the HETATM record under a chain and residue, or Build would have
    // nothing to return. It is Init that passes over it, leaving no atoms and not even an empty
    // rotamer.
    EXPECT_EQ(residue.Init(Build(pdb, {water}), ' ', nullptr), 0);
    EXPECT_TRUE(residue.atomMap.empty());
    EXPECT_TRUE(residue.rotamers.empty());
}

TEST(Residue, RedefinitionsAndUnknownTypesAreReported) {
    std::ostringstream console;
    // Both channels are watched, because the warnings must go to stderr and leave the console
    // stream empty. The old pointer has to be restored before console goes out of scope.
    std::ostream* const previous = orv::get_cout_ptr();
    orv::set_cout_ptr(&console);
    testing::internal::CaptureStderr();
    pdbData pdb;
    std::vector<AtomSpec> atoms = Backbone("UNK");
    // Same atom and location as the CA in Backbone, but with x at 1.55 and not 1.45, which makes
    // the redefinition inconsistent. The first record wins, and the warning quotes this one.
    atoms.push_back({" CA ", "UNK", 'A', 7, 1.55, 0, 0});
    Residue residue;
    residue.Init(Build(pdb, atoms), ' ', nullptr);
    std::string const errors = testing::internal::GetCapturedStderr();
    orv::set_cout_ptr(previous);
    EXPECT_EQ(console.str(), "");
    EXPECT_FLOAT_EQ(residue.atomMap.at(AtomId::CA).position[0], 1.45f);
    // Records added, not read from a file, are named as input.
    EXPECT_EQ(errors, "\nWarning: input: Inconsistent redefinition of the ATOM. The following line will be ignored:\n" +
                          chemistry_test::AtomLine(atoms.back()) + "\n" +
                          "\n'UNK' is unknown residue type (residue A   7  alternate location ' ')\n");
    EXPECT_EQ(residue.SharedType().Code, ResidueType::Unknown);
}

TEST(Residue, ConversionToRecords) {
    pdbData pdb;
    // Deliberately shuffled, so that the order checked below can only come from the conversion: N,
    // CA, C, O, then H and OXT, and the side chain last.
    std::vector<AtomSpec> atoms = {{" CB ", "ALA", 'A', 7, 2, -1, 0.5}, {" O  ", "ALA", 'A', 7, 1.5, 2.5, 0},
                                   {" H  ", "ALA", 'A', 7, -1, 0, 0},   {" CA ", "ALA", 'A', 7, 1.45, 0, 0},
                                   {" N  ", "ALA", 'A', 7, 0, 0, 0},    {" C  ", "ALA", 'A', 7, 2, 1.4, 0},
                                   {" OXT", "ALA", 'A', 7, 3, 1.4, 0}};
    Residue residue;
    residue.Init(Build(pdb, atoms), ' ', nullptr);
    pdbData out;
    Chemistry::ConvertResidueToPDB(residue, out, nullptr);
    std::vector<std::string> order;
    for (pdbData::ATOM const* record : out.records) order.push_back(record->name);
    EXPECT_EQ(order, (std::vector<std::string>{" N  ", " CA ", " C  ", " O  ", " H  ", " OXT", " CB "}));
    // Serials follow the position in out, which started empty: index 6 gets serial 7.
    EXPECT_EQ(out.records[6]->serial, 7);
    EXPECT_STREQ(out.records[6]->element, "C");
    EXPECT_STREQ(out.records[6]->resName, "ALA");
    // NaN compares unequal even to itself, hence isnan and no equality check.
    EXPECT_TRUE(std::isnan(out.records[6]->occupancy));

    pdbData backboneOnly;
    // A null filter lets all seven atoms through, while this one keeps three of them.
    Chemistry::ConvertResidueToPDB(residue, backboneOnly, &Chemistry::AtomsFilter::bb_core);
    EXPECT_EQ(backboneOnly.records.size(), 3u);

}

TEST(Residue, ConformationsOfTwoTypes) {
    pdbData pdb;
    std::vector<AtomSpec> atoms = Backbone("ALA");
    atoms.push_back({" CB ", "ALA", 'A', 7, 2, -1, 0.5, 'A'});
    atoms.push_back({" CB ", "SER", 'A', 7, 2, -1, 0.6, 'B'});
    atoms.push_back({" OG ", "SER", 'A', 7, 3, -1, 0.6, 'B'});
    Residue residue;
    residue.Init(Build(pdb, atoms), ' ', nullptr);
    // Conformation A is ALA and B is SER, so there is no one type that the residue could report.
    EXPECT_EQ(residue.SharedType().Code, ResidueType::Unknown);
    pdbData out;
    Chemistry::ConvertResidueToPDB(residue, out, nullptr);
    // Four backbone atoms are written once with a blank location, then CB of A at index 4, then CB
    // and OG of B at 5 and 6. Each side chain atom carries the residue name of its own
    // conformation.
    ASSERT_EQ(out.records.size(), 7u);
    EXPECT_EQ(out.records[0]->altLoc, ' ');
    EXPECT_STREQ(out.records[0]->resName, "ALA");
    EXPECT_EQ(out.records[4]->altLoc, 'A');
    EXPECT_STREQ(out.records[4]->resName, "ALA");
    EXPECT_STREQ(out.records[6]->resName, "SER");
}

// The printf hook is a plain function pointer and can carry no state, so the text is gathered in a
// variable at namespace scope. A test has to clear it before use.
std::string printed;
int Capture(char const* format, ...) {
    // Stores the format string unexpanded. That is enough for a message without conversion
    // specifiers.
    printed += format;
    return 0;
}

TEST(Residue, SerialNumberOverflowIsReportedOnce) {
    pdbData pdb;
    Residue residue;
    residue.Init(Build(pdb, Backbone("GLY")), ' ', nullptr);
    pdbData out;
    pdbData::ATOM filler = chemistry_test::Record({" CA ", "GLY", 'Z', 1, 0, 0, 0});
    // Leaves room for one more five-digit serial. The four glycine atoms then get 99999 to 100002,
    // so three of them are over the limit but the warning must appear once.
    for (int i = 0; i < 99998; ++i) out.AddATOM(filler);
    printed.clear();
    auto const previous = orv::get_printf_ptr();
    orv::set_printf_ptr(&Capture);
    Chemistry::ConvertResidueToPDB(residue, out, nullptr);
    orv::set_printf_ptr(previous);
    EXPECT_EQ(printed, "\nWarning! : PDB atom serial number exceeded 99999 and will be saved incorrectly\n");
    EXPECT_EQ(out.storage[99999].serial, 100000);
    char line[256];
    // The record keeps its true serial of 100000, but this does not fit the five columns of the
    // PDB format, so Write puts -1 there. The first 11 characters are the record name and that
    // field.
    out.storage[99999].Write(line);
    EXPECT_EQ(std::string(line, 11), "ATOM     -1");
}

TEST(Residue, WeightsAreReadOnlyInsideTheExtraText) {
    pdbData pdb;
    std::vector<AtomSpec> atoms = Backbone("ALA");
    for (AtomSpec const& a : atoms) {
        pdbData::ATOM record = chemistry_test::Record(a);
        std::memset(record.extraText, 'x', sizeof record.extraText - 3);
        // Copies three bytes, the key and its terminating null, so the text fills the array to its
        // last byte and ends right after the equals sign. Looking for a number there must not run
        // on into whatever follows the array.
        std::memcpy(record.extraText + sizeof record.extraText - 3, "a=", 3);
        pdb.AddATOM(record);
    }
    pdb.storage[0].extraText[0] = '\0';
    // Gives the first atom, N, a complete weight. Init runs after this edit and sees it, so it
    // reads the records in storage. The other three atoms have a key without a number and add
    // nothing: the count is 1 and the product 0.5.
    std::strcpy(pdb.storage[0].extraText, " a= 0.5");
    Residue residue;
    residue.Init(pdb.chains.begin()->second.residues.begin()->second, ' ', nullptr);
    Chemistry::ResidueRotamer const& conformation = *residue.rotamers.begin()->second;
    EXPECT_EQ(conformation.bbWeights.count, 1);
    EXPECT_EQ(conformation.bbWeights.product, 0.5);
}

TEST(Residue, SideChainRmsdWithSymmetricAtoms) {
    pdbData pdb;
    std::vector<AtomSpec> atoms = Backbone("PHE");
    std::vector<AtomSpec> const ring = {{" CB ", "PHE", 'A', 7, 2, -1, 0.5},  {" CG ", "PHE", 'A', 7, 3, -1, 1},
                                        {" CD1", "PHE", 'A', 7, 4, -1, 1.5},  {" CD2", "PHE", 'A', 7, 4, -1, 0.2},
                                        {" CE1", "PHE", 'A', 7, 5, -1, 1.8},  {" CE2", "PHE", 'A', 7, 5, -1, 0},
                                        {" CZ ", "PHE", 'A', 7, 5.5, -1, 0.9}};
    // Each ring atom is added twice, once without a location letter and once as A.
    for (AtomSpec a : ring) {
        atoms.push_back(a);
        a.altLoc = 'A';
        atoms.push_back(a);
    }
    for (AtomSpec a : ring) {
        a.altLoc = 'B';
        // B has the same coordinates with the names of the paired atoms exchanged: the atom at
        // CD1's place is called CD2, and likewise for CE1 and CE2. Matched by name alone, the CD
        // atoms would lie 1.3 apart and the CE atoms 1.8.
        if (a.name[2] == 'D' || a.name[2] == 'E') a.name = a.name[3] == '1' ? (a.name[2] == 'D' ? " CD2" : " CE2")
                                                                           : (a.name[2] == 'D' ? " CD1" : " CE1");
        atoms.push_back(a);
    }
    Residue residue;
    residue.Init(Build(pdb, atoms), ' ', nullptr);
    Chemistry::ResidueRotamer const& a = *residue.rotamers.resolve('A')->get();
    Chemistry::ResidueRotamer const& b = *residue.rotamers.resolve('B')->get();
    // No RMSD can be negative, so reading 0.0 afterwards proves that the call wrote its result.
    double rmsd = -1;
    // Six of the seven listed atoms are compared. A distance of exactly 0 is reached only if the
    // exchanged pairs are matched crosswise.
    EXPECT_EQ(a.RMSD(rmsd, b, false, false), 6);
    EXPECT_EQ(rmsd, 0.0);
}

}  // namespace
