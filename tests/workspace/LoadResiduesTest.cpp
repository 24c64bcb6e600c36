#include "WorkspaceFixture.h"

#include "CaughtErrorText.h"
#include "CommaLocale.h"
#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace workspace_test;

namespace {

std::uint32_t Id(int number) { return Chemistry::pdbData::ResidueID('A', static_cast<std::int16_t>(number), ' ').HashCode(); }

// The file with every line containing `drop` left out and `add` appended.
std::string Edited(ScratchFolder const& folder, std::string const& path, std::string const& drop, std::string const& add) {
    std::ifstream in(path);
    std::string line, kept;
    while (std::getline(in, line))
        if (drop.empty() || line.find(drop) == std::string::npos) kept += line + "\n";
    return folder.Write("edited.pdb", kept + add);
}

}  // namespace

TEST(LoadResidues, ResidueWithoutAlphaCarbonIsSkippedWithTwoWarnings) {
    ScratchFolder folder;
    Space const space = NewSpace();
    std::string const pdb = Edited(folder, CutStructure(folder, "1CRN", 1, 3), " CA  THR A   1", "");
    TUPEX::IResidue* loaded[3] = {};
    StreamCapture const stream;
    EXPECT_EQ(space->LoadResidues(pdb.c_str(), false, loaded), 2u);
    EXPECT_NE(stream.text().find("\nWarning: Residue \"A   1 \" will be ignored beacause it's backbone is incomplete (file \"" + pdb +
                                  "\": it has no CA atom)\n"),
              std::string::npos)
        << stream.text();
    EXPECT_NE(stream.text().find("\nWarning! Residue A   1  could not be initialized\n"), std::string::npos);
    EXPECT_EQ(space->Residue(Id(1)), nullptr);
    EXPECT_EQ(loaded[0], space->Residue(Id(2)));
    EXPECT_EQ(loaded[1], space->Residue(Id(3)));
}

// The warning about a malformed line names the file and the line.
TEST(LoadResidues, MalformedLineIsNamedByFileAndLine) {
    ScratchFolder folder;
    Space const space = NewSpace();
    std::string const cut = CutStructure(folder, "1CRN", 1, 3);
    std::string const bad = "ATOM     99  CA  ALA A   4      1O.000  10.000  10.000  1.00  0.00           C  ";
    std::string const pdb = Edited(folder, cut, "", bad + "\n");
    std::size_t lines = 0;
    {
        std::ifstream in(pdb);
        for (std::string line; std::getline(in, line);) ++lines;
    }
    ConsoleCapture const console;
    EXPECT_EQ(space->LoadResidues(pdb.c_str(), false, nullptr), 3u);
    EXPECT_NE(console.text().find("\nWarning: file \"" + pdb + "\", line " + std::to_string(lines) +
                                  ": The following PDB ATOM record is malformed and will be ignored:\n" + bad + "\n"),
              std::string::npos)
        << console.text();
}

// A client that routes the console stream nowhere gets no messages, and loading goes on.
TEST(LoadResidues, WarningsToANullStreamAreDropped) {
    ScratchFolder folder;
    Space const space = NewSpace();
    std::string const pdb = Edited(folder, CutStructure(folder, "1CRN", 1, 3), " CA  THR A   1", "");
    std::ostream* const previous = orv::get_cout_ptr();
    TUPEX::SetupConsoleOutput(nullptr, nullptr);
    TUPEX::IResidue* loaded[3] = {};
    EXPECT_EQ(space->LoadResidues(pdb.c_str(), false, loaded), 2u);
    TUPEX::SetupConsoleOutput(nullptr, previous);
}

// Chain ends are capped where the file shows them: an OXT atom, H2 or 2H on the
// nitrogen, or a chain that begins at residue 1.
TEST(LoadResidues, ChainEndsTheFileShowsAreCapped) {
    struct Case {
        int first, last;
        std::string added;  // an extra atom line
        int capped;         // the one capped residue, 0 for none
        char const* message;
    };
    std::string const h2 = "ATOM    999  H2  CYS A   4      16.000  11.000   7.000  1.00  0.00           H  \n";
    std::string const twoH = "ATOM    999 2H   CYS A   4      16.000  11.000   7.000  1.00  0.00           H  \n";
    Case const cases[] = {
        {1, 3, "", 1, "\nResidue A   1  is being treated as N-terminal\n"},
        {4, 6, "", 0, nullptr},
        {4, 6, h2, 4, "\nResidue A   4  is being treated as N-terminal\n"},
        {4, 6, twoH, 4, "\nResidue A   4  is being treated as N-terminal\n"},
        {44, 46, "", 46, "\nResidue A  46  is being treated as C-terminal\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "-" << c.last << " " << c.added);
        ScratchFolder folder;
        Space const space = NewSpace();
        std::string const pdb = Edited(folder, CutStructure(folder, "1CRN", c.first, c.last), "", c.added);
        StreamCapture const stream;
        EXPECT_EQ(space->LoadResidues(pdb.c_str(), false, nullptr), 3u);
        for (int number = c.first; number <= c.last; ++number)
            EXPECT_EQ(dynamic_cast<CResidue*>(space->Residue(Id(number)))->allowPendentCompletion, number == c.capped)
                << number;
        if (c.message != nullptr)
            EXPECT_EQ(stream.text(), c.message);
        else
            EXPECT_EQ(stream.text(), "");
    }
}

TEST(LoadResidues, FittingGivesTheLibraryRotamerOfGlycineAndAlanineAndNothingWithoutIt) {
    for (bool const fit : {false, true}) {
        SCOPED_TRACE(fit ? "fitted" : "not fitted");
        ScratchFolder folder;
        Space const space = NewSpace();
        std::string const pdb = CutStructure(folder, "1CRN", 37, 38);
        TUPEX::IResidue* loaded[2] = {};
        ASSERT_EQ(space->LoadResidues(pdb.c_str(), fit, loaded), 2u);
        EXPECT_EQ(loaded[0], space->Residue(Id(37)));
        EXPECT_EQ(loaded[1], space->Residue(Id(38)));
        ASSERT_EQ(loaded[0]->CountRotamers(), fit ? 1 : 0);
        ASSERT_EQ(loaded[1]->CountRotamers(), fit ? 1 : 0);
        if (fit) {
            EXPECT_EQ(loaded[0]->Rotamer(0)->AcidType().Code, Chemistry::ResidueType::GLY);
            EXPECT_EQ(loaded[1]->Rotamer(0)->AcidType().Code, Chemistry::ResidueType::ALA);
        }
    }
}

TEST(LoadResidues, NothingToLoadAndRepeatedLoads) {
    ScratchFolder folder;
    Space const space = NewSpace();
    std::string const noAtoms = folder.Write("header.pdb", "HEADER    NOTHING\nEND\n");
    EXPECT_EQ(space->LoadResidues(nullptr, true, nullptr), 0u);
    EXPECT_EQ(space->LoadResidues("", true, nullptr), 0u);
    EXPECT_EQ(space->LoadResidues(noAtoms.c_str(), true, nullptr), 0u);

    std::string const pdb = CutStructure(folder, "1CRN", 1, 2);
    EXPECT_EQ(space->LoadResidues(pdb.c_str(), false, nullptr), 2u);
    std::string const error = CaughtErrorText([&] { space->LoadResidues(pdb.c_str(), false, nullptr); });
    EXPECT_NE(error.find("LoadResidues of \"" + pdb + "\": the workspace \"ws.pdb\" already holds residue A 1 of the file"),
              std::string::npos)
        << error;
    EXPECT_EQ(space->CountObjects(2), 2u);
}

// The interface reads PDB files through the program's reader: a residue number it cannot
// read is refused naming the file, the line and the cause, and a client's comma-decimal
// locale changes no coordinate.
TEST(LoadResidues, UnreadableResidueNumbersAreRefusedAndLocalesChangeNothing) {
    ScratchFolder folder;
    std::string const cut = CutStructure(folder, "1CRN", 1, 3);
    std::string text;
    {
        std::ifstream in(cut);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("ATOM  ", 0) == 0 && line.substr(22, 4) == "   3") line.replace(22, 4, "A000");
            text += line + "\n";
        }
    }
    std::string const hybrid = folder.Write("hybrid.pdb", text);
    {
        Space const space = NewSpace();
        std::string const error = CaughtErrorText([&] { space->LoadResidues(hybrid.c_str(), false, nullptr); });
        EXPECT_NE(error.find("of the PDB file \"" + hybrid + "\" cannot be read: the residue number in columns 23-26, "
                             "'A000', is not a decimal number"),
                  std::string::npos)
            << error;
        EXPECT_EQ(error.find("Internal inconsistency"), std::string::npos);
    }

    // The workspace is made before the locale changes: only the structure is read under it.
    auto const positions = [&cut](bool comma) {
        Space const space = NewSpace();
        std::unique_ptr<CommaLocale> const locale = comma ? std::make_unique<CommaLocale>() : nullptr;
        if (locale && !locale->active()) return std::vector<double>();
        TUPEX::IResidue* loaded[3] = {};
        EXPECT_EQ(space->LoadResidues(cut.c_str(), true, loaded), 3u);
        std::vector<double> values;
        for (TUPEX::IResidue* residue : loaded) {
            for (unsigned short k = 0; residue != nullptr && k < residue->CountRotamers(); ++k) {
                std::vector<TUPEX::AtomInfo> atoms(residue->Rotamer(k)->GetAtoms(nullptr));
                residue->Rotamer(k)->GetAtoms(atoms.data());
                for (TUPEX::AtomInfo const& atom : atoms) values.insert(values.end(), {atom.x, atom.y, atom.z});
            }
        }
        EXPECT_FALSE(values.empty());
        return values;
    };
    std::vector<double> const plain = positions(false);
    if (!CommaLocale().active()) GTEST_SKIP() << CommaLocale().reason();
    EXPECT_EQ(positions(true), plain);
}

// Solvent written as ATOM records is not read, whatever its numbers: waters numbered in
// hybrid-36 beyond 9999, or not numbered at all, as some packages write them (the file
// was refused for their numbers).
TEST(LoadResidues, SolventNumbersThatAreNoDecimalNumbersAreNotRead) {
    ScratchFolder folder;
    std::ifstream in(CutStructure(folder, "1CRN", 1, 3));
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string const path = folder.Write(
        "solvent.pdb", text + "ATOM    100  OW  SOL  A000      40.000  40.000  40.000  1.00  0.00\n"
                              "ATOM    101  HW1 SOL  A000      40.960  40.000  40.000  1.00  0.00\n"
                              "ATOM    102  NA  NA           50.000  40.000  40.000  1.00  0.00\n");
    Space const space = NewSpace();
    StreamCapture const stream;
    ConsoleCapture const console;
    EXPECT_EQ(space->LoadResidues(path.c_str(), false, nullptr), 3u);
    EXPECT_EQ(space->CountObjects(TUPEX::RESIDUE), 3u);
}

// A residue whose alternate locations hold different residues is loaded as the program
// models it: its first location's type, fitted in each location of that type.
TEST(LoadResidues, AlternateLocationsOfAnotherTypeAreLeftOut) {
    ScratchFolder folder;
    Space const space = NewSpace();
    std::string const pdb = CutStructure(folder, "1EJG", 21, 23);
    StreamCapture const stream;
    ConsoleCapture const console;
    TUPEX::IResidue* loaded[3] = {};
    ASSERT_EQ(space->LoadResidues(pdb.c_str(), true, loaded), 3u);
    ASSERT_GT(loaded[1]->CountRotamers(), 0);
    for (unsigned short k = 0; k < loaded[1]->CountRotamers(); ++k)
        EXPECT_EQ(loaded[1]->Rotamer(k)->AcidType().Code, Chemistry::ResidueType::PRO) << k;
    EXPECT_NE(stream.text().find("\nWarning! Residue A  22  is SER in alternate location 'B' and PRO in its first: "
                                 "only its PRO locations are fitted\n"),
              std::string::npos)
        << stream.text();
    std::string const error = CaughtErrorText([&] { space->ComputeInteractionGraph(""); });
    EXPECT_EQ(error, "");
    EXPECT_FALSE(wstest::ShowsInternalCheck(stream.text() + console.text()));
}

// Every structure of the development set that the program models loads through the
// interface, with rotamers fitted to its side chains, and its interaction graph computes.
TEST(LoadResidues, EveryDevelopmentStructureLoadsAndComputes) {
    std::vector<std::string> paths;
    for (auto const& entry : std::filesystem::directory_iterator(std::string(TUPEX_SHARED_DIR) + "/data/bench/dev"))
        if (entry.path().extension() == ".pdb") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    ASSERT_FALSE(paths.empty());
    for (std::string const& path : paths) {
        SCOPED_TRACE(path);
        Space const space = NewSpace();
        StreamCapture const stream;
        ConsoleCapture const console;
        std::string const error = CaughtErrorText([&] {
            EXPECT_GT(space->LoadResidues(path.c_str(), true, nullptr), 0u);
            space->ComputeInteractionGraph("");
        });
        EXPECT_EQ(error, "");
        EXPECT_FALSE(wstest::ShowsInternalCheck(stream.text() + console.text()));
    }
}

// A file that cannot be opened is named with the system's reason, and nothing else.
TEST(LoadResidues, UnopenableFileIsNamedWithTheSystemsReason) {
    ScratchFolder folder;
    Space const space = NewSpace();
    std::string const missing = folder / "missing.pdb";
    std::string const error = CaughtErrorText([&] { space->LoadResidues(missing.c_str(), true, nullptr); });
    EXPECT_EQ(error.rfind("\n\nError: Unable to open file \"" + missing + "\" (No such file or directory)\n", 0), 0u)
        << error;
    EXPECT_FALSE(wstest::ShowsInternalCheck(error));
    EXPECT_EQ(space->CountObjects(TUPEX::RESIDUE), 0u);
}

// The interface reads a structure whose lines end in CR LF, a lone CR (as old Mac editors
// write them) or a mix as the same file in LF: the same residues with the same fitted
// rotamers.
TEST(LoadResidues, LineEndsReadAlike) {
    ScratchFolder folder;
    std::string lines;
    {
        std::ifstream in(CutStructure(folder, "1CRN", 1, 12));
        for (std::string line; std::getline(in, line);) lines += line + "\n";
    }
    auto const loaded = [&folder](std::string const& text) {
        std::string const path = folder.Write("ends.pdb", text);
        Space const space = NewSpace();
        StreamCapture const stream;
        ConsoleCapture const console;
        TUPEX::IResidue* residues[12] = {};
        std::vector<float> angles;
        EXPECT_EQ(space->LoadResidues(path.c_str(), true, residues), 12u);
        for (TUPEX::IResidue* residue : residues)
            for (unsigned short k = 0; residue != nullptr && k < residue->CountRotamers(); ++k) {
                float chi[4] = {}, variance[4] = {};
                residue->Rotamer(k)->GetAngles(chi, variance);
                // An undefined angle (NaN) compares as a number of its own.
                for (float const angle : chi) angles.push_back(std::isnan(angle) ? 1000.0f : angle);
            }
        return angles;
    };
    std::vector<float> const expected = loaded(lines);
    ASSERT_FALSE(expected.empty());
    auto const ended = [&lines](std::vector<char const*> const& ends) {
        std::string text;
        std::size_t number = 0;
        for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
            text += lines.substr(start, end - start) + ends[number++ % ends.size()];
        return text;
    };
    for (std::vector<char const*> const& ends :
         {std::vector<char const*>{"\r\n"}, std::vector<char const*>{"\r"}, std::vector<char const*>{"\r", "\r\n", "\n"}}) {
        SCOPED_TRACE(ends.size() == 1 && std::string(ends[0]) == "\r" ? "lone CR" : ends.size() == 1 ? "CR LF" : "mixed");
        EXPECT_EQ(loaded(ended(ends)), expected);
    }
}

// An mmCIF file, what the PDB gives by default, is named as such.
TEST(LoadResidues, MmcifIsNamed) {
    ScratchFolder folder;
    std::string const cif = folder.Write("1crn.cif", "data_1CRN\n#\nloop_\n_atom_site.group_PDB\n_atom_site.id\n"
                                                     "ATOM   1    N N   . THR A 1 1  ? 17.047 14.099 3.625 1.00 13.79 ? "
                                                     "1  THR A N   1\n");
    Space const space = NewSpace();
    EXPECT_EQ(CaughtErrorText([&] { space->LoadResidues(cif.c_str(), false, nullptr); }).rfind(
                  "\n\nError: The file \"" + cif + "\" is an mmCIF file (line 1 begins \"data_1CRN\"), not a PDB file: "
                  "structures are read in PDB format only\n", 0),
              0u);
    EXPECT_EQ(space->CountObjects(TUPEX::RESIDUE), 0u);
}
