/*
 * Writes small PDB files into a folder per test, loads them through pdbData and checks what is
 * kept, in what order, and what is written back. Atom lines come from AtomSpec lists through
 * Atoms, which numbers them from 1, so the serials expected in TER lines follow from an atom's
 * place in its list. Loading fills a flat list of records, chains with their residues and
 * alternate locations, and the residue order of the input. Fatal errors arrive as thrown C
 * strings, malformed atom lines as warnings on stderr. The last test loads a whole folder with
 * chain filters per file.
 */
#include "PdbLines.h"
#include "pdbIO.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Chemistry::pdbData;
using chemistry_test::AtomLine;
using chemistry_test::AtomSpec;
using ResidueID = pdbData::ResidueID;

// A folder of its own for the files of one test, removed afterwards.
class Files : public ::testing::Test {
protected:
    // The test's own name is part of the folder name, so tests of this fixture do not see each
    // other's files. The path is relative to the working directory.
    std::filesystem::path folder =
        std::string("pdb_files_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Binary mode keeps the CR and LF bytes as the test spells them. The temporary stream closes
    // at the end of its statement, so the file is complete before the path is returned.
    std::string Write(std::string const& name, std::string const& content) const {
        std::string const path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string Read(std::string const& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Chain 0 keeps the chain letters of the records; another letter replaces them. Each call
    // overwrites written.pdb, a name that a "*.pdb" pattern over the folder would also match.
    std::string WrittenBack(pdbData const& pdb, char chain = 0) const {
        std::string const path = (folder / "written.pdb").string();
        pdb.WritePDB(path.c_str(), chain);
        return Read(path);
    }
};

std::string const kCell = "CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 21 21 21    8\n";
std::string const kScale = "SCALE1      0.019220  0.000000  0.000000        0.00000\n";

std::string Atoms(std::vector<AtomSpec> const& atoms) {
    std::string text;
    int serial = 1;
    for (AtomSpec const& a : atoms) text += AtomLine(a, serial++);
    return text;
}

// HEADER is not kept, and without atoms neither TER nor END is written. A scale row that was not
// in the file has n = 0 and leaves no line.
TEST_F(Files, CrystalRecordsOnly) {
    pdbData const pdb(Write("cell.pdb", "HEADER    TEST\n" + kCell + kScale + "END\n").c_str());
    EXPECT_TRUE(pdb.records.empty());
    EXPECT_EQ(pdb.crystal_info.scale[0].n, 1);
    EXPECT_EQ(pdb.crystal_info.scale[1].n, 0);
    EXPECT_EQ(WrittenBack(pdb),
              "CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 21 21 21    8\n" + kScale);
}

TEST_F(Files, ChainFilterAndTerLines) {
    std::string const text = Atoms({{" N  ", "GLY", 'A', 1, 0, 0, 0},
                                    {" N  ", "GLY", 'B', 1, 5, 0, 0},
                                    {" N  ", "GLY", 'A', 2, 9, 0, 0},
                                    {" N  ", "GLY", 'C', 1, 13, 0, 0}});
    std::string const path = Write("chains.pdb", text);
    // The filter is a set of chain letters: "AB" drops the one atom of chain C, and an empty
    // filter lets all four through.
    EXPECT_EQ(pdbData(path.c_str(), "AB").records.size(), 3u);
    EXPECT_EQ(pdbData(path.c_str(), "").records.size(), 4u);

    // A TER line names the chain it ends (its serial the one after its last atom's), and
    // END comes last, as readers expect them.
    auto const kinds = [](std::string const& written) {
        // Reduces an atom line to its chain letter and any other line to its first 27 columns,
        // enough to show the order of lines and what each TER names.
        std::vector<std::string> kinds;
        std::istringstream lines(written);
        for (std::string line; std::getline(lines, line);)
            kinds.push_back(line.starts_with("ATOM") ? line.substr(21, 1) : line.substr(0, 27));
        return kinds;
    };
    pdbData const pdb(path.c_str(), "AB");
    std::string const end(80, ' ');
    // Chain A comes back after B, so it is ended twice: a TER follows wherever the chain letter
    // changes, not once per chain. Its serial is the last atom's plus one, here 1 + 1 = 2 after
    // the first atom.
    EXPECT_EQ(kinds(WrittenBack(pdb)),
              (std::vector<std::string>{"A", "TER       2      GLY A   1 ", "B", "TER       3      GLY B   1 ", "A",
                                        "TER       4      GLY A   2 ", "END" + end.substr(3, 24)}));
    // The END line is padded to 80 columns, which with its line end makes the last 81 characters.
    EXPECT_EQ(WrittenBack(pdb).substr(WrittenBack(pdb).size() - 81), "END" + end.substr(3) + "\n");
    // Writing with 'X' renames the chains in atom and TER lines alike, yet the TER lines still
    // fall where the original chains change.
    EXPECT_EQ(kinds(WrittenBack(pdb, 'X')),
              (std::vector<std::string>{"X", "TER       2      GLY X   1 ", "X", "TER       3      GLY X   1 ", "X",
                                        "TER       4      GLY X   2 ", "END" + end.substr(3, 24)}));
}

TEST_F(Files, AlternateLocationsShareOnePosition) {
    std::vector<AtomSpec> atoms = {{" N  ", "SER", 'A', 5, 0, 0, 0},
                                   {" OG ", "SER", 'A', 5, 1, 0, 0, 'A'},
                                   {" OG ", "SER", 'A', 5, 1, 1, 0, 'B'}};
    pdbData const pdb(Write("alt.pdb", Atoms(atoms)).c_str());
    ASSERT_EQ(pdb.chains.at('A').residues.size(), 1u);
    auto const& residue = pdb.chains.at('A').residues.begin()->second;
    // The blank location of N counts as one beside 'A' and 'B', while all three atoms belong to a
    // single residue.
    EXPECT_EQ(residue.locations.size(), 3u);
    EXPECT_EQ(residue.locations.at('A').atoms.size(), 1u);
    EXPECT_EQ(pdb.InputResIdSeq.size(), 1u);

    // The new atom has the same residue number and location 'A' as the first OG but another
    // residue name, which is an error rather than a second residue.
    atoms.push_back({" CB ", "THR", 'A', 5, 2, 0, 0, 'A'});
    try {
        pdbData const clash(Write("clash.pdb", Atoms(atoms)).c_str());
        FAIL();
    } catch (char const* error) {
        EXPECT_NE(std::string(error).find("clash.pdb\" cannot be read: residue A   5  already holds atoms of SER "
                                          "under the same alternate location, and this line adds THR"),
                  std::string::npos)
            << error;
    }
}

TEST_F(Files, ResidueOrders) {
    std::vector<AtomSpec> atoms;
    for (int number : {-2, -1, 1, 2}) atoms.push_back({" CA ", "ALA", 'A', number, 1.0 * number, 0, 0});
    pdbData const pdb(Write("order.pdb", Atoms(atoms)).c_str());
    std::vector<int> fileOrder, mapOrder;
    for (ResidueID const& id : pdb.InputResIdSeq) fileOrder.push_back(id.resSeq);
    for (auto const& entry : pdb.chains.at('A').residues) mapOrder.push_back(entry.second.Position.resSeq);
    EXPECT_EQ(fileOrder, (std::vector<int>{-2, -1, 1, 2}));
    // The map puts negative numbers after the positive ones, unlike ResidueID's own operator<.
    // That agrees with the packed codes, where -2 is stored as FFFE and 2 as 0002. Code that needs
    // the order of the file must walk InputResIdSeq.
    EXPECT_EQ(mapOrder, (std::vector<int>{1, 2, -2, -1}));
}

TEST_F(Files, OnlyTheFirstModelAndHetatmOnRequest) {
    AtomSpec water{" O  ", "HOH", 'A', 101, 3, 3, 3};
    water.record = "HETATM";
    std::string const text = "MODEL        1\r\n" + Atoms({{" CA ", "ALA", 'A', 1, 0, 0, 0}}) + AtomLine(water, 2) +
                             "ENDMDL\r\nMODEL        2\r\n" + Atoms({{" CA ", "ALA", 'A', 1, 0.5, 0, 0}}) +
                             "ENDMDL\r\n";
    std::string const path = Write("models.pdb", text);
    pdbData const proteinOnly(path.c_str());
    ASSERT_EQ(proteinOnly.records.size(), 1u);
    // Both models hold the same atom, so x tells them apart: 0 in the first, 0.5 in the second.
    EXPECT_EQ(proteinOnly.records[0]->x, 0.0f);
    // A null filter means all chains; the third argument asks for HETATM records, which are left
    // out by default.
    pdbData const withWater(path.c_str(), nullptr, true);
    ASSERT_EQ(withWater.records.size(), 2u);
    EXPECT_TRUE(withWater.records[1]->isHetatm);
}

TEST_F(Files, AddedRecords) {
    pdbData pdb;
    EXPECT_TRUE(pdb.AddATOM(chemistry_test::Record({" N  ", "GLY", 'A', 1, 0, 0, 0})));
    // False does not mean refused: the atom joins a residue that is already there, and the record
    // count below includes it. True reports a new residue.
    EXPECT_FALSE(pdb.AddATOM(chemistry_test::Record({" CA ", "GLY", 'A', 1, 1, 0, 0})));
    EXPECT_TRUE(pdb.AddATOM(chemistry_test::Record({" N  ", "GLY", 'A', 2, 2, 0, 0})));
    EXPECT_EQ(pdb.records.size(), 3u);
    // AddATOM leaves the input order alone, so for records added by hand it stays empty.
    EXPECT_TRUE(pdb.InputResIdSeq.empty());
}

TEST_F(Files, Errors) {
    std::string const missing = (folder / "missing.pdb").string();
    try {
        pdbData const pdb(missing.c_str());
        FAIL();
    } catch (char const* error) {
        // rfind with position 0 matches at the start or not at all, so the text after this prefix
        // is left open.
        EXPECT_EQ(std::string(error).rfind("\n\nError: Unable to open file \"" + missing +
                                           "\" (No such file or directory)\nfile \"pdbIO\"", 0),
                  0u);
    }
    // ReadPDB is called on an existing object because a throwing constructor would leave nothing
    // to look into. Scale rows are numbered 1 to 3, so SCALE4 stops the reading after the atom was
    // stored.
    pdbData bad;
    EXPECT_THROW(bad.ReadPDB(Write("bad.pdb", Atoms({{" CA ", "ALA", 'A', 1, 0, 0, 0}}) + "SCALE4    1 2 3 4\n").c_str(),
                             nullptr, false),
                 char const*);
    EXPECT_EQ(bad.records.size(), 1u);  // kept from before the error
    EXPECT_THROW(bad.WritePDB((folder / "no" / "such" / "dir.pdb").string().c_str(), 0), char const*);
}

// The warnings about malformed lines name the file and the line: a line longer than the
// reader's buffer counts once, CR LF line ends count as one.
TEST_F(Files, WarningsNameTheFileAndTheLine) {
    std::string bad = Atoms({{" CA ", "ALA", 'A', 2, 0, 0, 0}});
    bad.replace(30, 8, "  abc.de");
    std::string const path =
        Write("warned.pdb", "REMARK " + std::string(3000, 'r') + "\r\n" + Atoms({{" CA ", "ALA", 'A', 1, 0, 0, 0}}) +
                                "HEADER\r\n" + bad);
    testing::internal::CaptureStderr();
    pdbData const pdb(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: file \"" + path +
                  "\", line 4: The following PDB ATOM record is malformed and will be ignored:\n" + bad + "\n");
    EXPECT_EQ(pdb.records.size(), 1u);
}

TEST_F(Files, ManyFilesWithChainFilters) {
    Write("1ABC.pdb", Atoms({{" CA ", "ALA", 'A', 1, 0, 0, 0}, {" CA ", "ALA", 'B', 1, 5, 0, 0}}));
    Write("2XYZ.pdb", Atoms({{" CA ", "ALA", 'A', 1, 0, 0, 0}}));
    // This file has a cell but no atoms, and the next one fails on its SCALE9 line after a good
    // atom.
    Write("3EMP.pdb", kCell);
    Write("4BAD.pdb", Atoms({{" CA ", "ALA", 'A', 1, 0, 0, 0}}) + "SCALE9\n");
    // LF, CR LF and a lone CR each end a line.
    // A long line is one line (its 1024th character on was taken as a line of its own).
    std::string const filterFile =
        Write("filters.txt", "1abc.pdb B\r\n\n2XYZ.PDB  A\r4bad.pdb\n5lng.pdb " + std::string(1100, 'C') + "\n");
    std::map<std::string, std::string> filters;
    // The count covers the four named files and not the blank line. Names become lower-case keys,
    // and the value is the rest of the line with its leading blanks.
    EXPECT_EQ(Chemistry::LoadPdbChainsFilter(filterFile.c_str(), filters), 4);
    EXPECT_EQ(filters.at("5lng.pdb"), " " + std::string(1100, 'C'));
    EXPECT_EQ(filters.at("1abc.pdb"), " B");
    EXPECT_EQ(filters.at("2xyz.pdb"), "  A");

    std::map<std::string, orv::rc_ptr<pdbData>> loaded;
    std::string const pattern = (folder / "*.pdb").string();
    EXPECT_EQ(Chemistry::LoadPDBs(loaded, pattern.c_str(), nullptr), 2);  // the empty and the bad one are not kept
    // Loaded files keep the letter case they have on disk, although the filters are looked up by
    // lower-case name.
    ASSERT_EQ(loaded.count("1ABC.pdb"), 1u);
    EXPECT_EQ(loaded.at("1ABC.pdb")->records.size(), 2u);

    // Emptied so that the second pass cannot be satisfied by entries of the first. The filter " B"
    // now leaves one of the two atoms of 1ABC.pdb.
    loaded.clear();
    EXPECT_EQ(Chemistry::LoadPDBs(loaded, pattern.c_str(), &filters), 2);
    EXPECT_EQ(loaded.at("1ABC.pdb")->records.size(), 1u);
    EXPECT_EQ(loaded.at("2XYZ.pdb")->records.size(), 1u);
}

}  // namespace
