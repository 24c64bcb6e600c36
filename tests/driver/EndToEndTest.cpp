// Runs of the built program on real crystal structures, checked in what it prints and in
// the model it writes (read back with gemmi against the input).
#include "ModelText.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using namespace driver_test;

constexpr char kCrambinSequence[] = "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN";

std::string Timing(char const* tag) { return std::string("<Timing tag = \"") + tag + "\""; }

// gemmi reads the model without complaint and finds the input's backbone atoms in it.
void ExpectReadableWithInputBackbone(std::string const& input, std::string const& model, bool no_hydrogens = false) {
    std::string const command = std::string(SYSTEM_PYTHON " " CHECK_MODEL_SCRIPT " '") + input + "' '" +
                                model + "'" + (no_hydrogens ? " --no-hydrogens" : "") + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    EXPECT_EQ(pclose(pipe), 0) << output;
}

// The model's CRYST1 line carries the input's cell and space group.
void ExpectInputCell(std::string const& model_text, std::string const& input) {
    auto const written = Lines(model_text, "CRYST1");
    auto const given = Lines(ReadText(input), "CRYST1");
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(given.size(), 1u);
    auto const group = [](std::string const& line) {
        std::string text = line.substr(55, 10);
        return text.erase(text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(written[0].substr(0, 54), given[0].substr(0, 54));
    EXPECT_EQ(group(written[0]), group(given[0]));
    EXPECT_EQ(written[0].substr(66, 4), given[0].substr(66, 4)) << "Z, right-aligned in columns 67-70";
}

// The SG-SG distance of every SSBOND line of a model.
std::vector<double> BondLengths(std::string const& model_text) {
    std::map<std::string, std::array<double, 3>> sulfurs;
    for (std::string const& line : Lines(model_text, "ATOM  "))
        if (line.substr(12, 4) == " SG ")
            sulfurs[line.substr(21, 6)] = {std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                                           std::stod(line.substr(46, 8))};
    std::vector<double> lengths;
    for (std::string line : Lines(model_text, "SSBOND")) {
        line.resize(36, ' ');
        // Chain, then number and insertion code, as in the atom lines' columns 22-27.
        auto const residue = [&line](std::size_t chain) {
            std::string key(1, line[chain]);
            return key.append(line, chain + 2, 5);
        };
        auto const& a = sulfurs[residue(15)];
        auto const& b = sulfurs[residue(29)];
        lengths.push_back(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
    }
    return lengths;
}

void ExpectConsecutiveSerials(std::vector<AtomLine> const& atoms) {
    for (std::size_t i = 0; i < atoms.size(); ++i) ASSERT_EQ(atoms[i].serial, static_cast<int>(i + 1));
}

// Rewrites the ATOM lines of a structure, giving each residue the chain, number and
// insertion code (columns 22-27) that `position` gives for its number.
std::string Renumbered(std::string const& path, std::function<std::string(int)> const& position) {
    std::istringstream in(ReadText(path));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM  ", 0) != 0) continue;
        line.replace(21, 6, position(std::stoi(line.substr(22, 4))));
        out += line + "\n";
    }
    return out;
}

// Columns 22-27 of an atom line: chain, number and insertion code.
std::string Position(char chain, int number, char insertion = ' ') {
    char field[16];
    std::snprintf(field, sizeof field, "%c%4d%c", chain, number, insertion);
    return field;
}

// The residues (columns 22-27) of a PDB text's ATOM lines in the order of their first atoms.
std::vector<std::string> ResiduesInFileOrder(std::string const& text) {
    std::vector<std::string> order;
    for (std::string const& line : Lines(text, "ATOM  "))
        if (std::find(order.begin(), order.end(), line.substr(21, 6)) == order.end()) order.push_back(line.substr(21, 6));
    return order;
}

// The ATOM and HETATM lines of copies first .. first + count - 1 of a structure: copy k
// moved k * 200 A along x, its chains lettered from the k-th block of letters (A, B, ...
// for copy 0, the next ones for copy 1, ...), so that every copy keeps its letters in
// whichever file it stands.
std::string FarCopies(std::string const& path, int first, int count) {
    std::string const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string const text = ReadText(path);
    std::string chains;
    for (std::string const& line : Lines(text, "ATOM  "))
        if (chains.find(line[21]) == std::string::npos) chains += line[21];
    std::string out;
    for (int k = first; k < first + count; ++k) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
            std::size_t const chain = chains.find(line[21]);
            if (chain == std::string::npos) continue;  // a ligand chain without residues
            line[21] = letters.at(k * chains.size() + chain);
            char x[16];
            std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 200.0 * k);
            line.replace(30, 8, x);
            out += line + "\n";
        }
    }
    return out;
}

// The atom lines of a model from the atom name on (serial numbers depend on what
// stands before).
std::vector<std::string> AtomsWithoutSerials(std::string const& model_text) {
    std::vector<std::string> atoms;
    for (std::string const& line : Lines(model_text, "ATOM  ")) atoms.push_back(line.substr(12));
    return atoms;
}

// Molecules that do not touch each other are each packed as they are packed alone: two
// copies of a development structure 200 A apart give the first copy's model of the
// structure alone and the second copy's model of the structure moved alone by as much
// (moving changes the last bits of the coordinates, and with them near ties, so a moved
// copy is compared with the structure moved).
TEST(EndToEnd, EachOfTwoFarCopiesIsPackedAsAlone) {
    ScratchFolder folder;
    std::string const structure = DevStructure("5P21.pdb");
    std::map<std::string, std::vector<std::string>> models;
    for (auto const& [name, first, count] : {std::tuple{"both", 0, 2}, {"alone", 0, 1}, {"moved", 1, 1}}) {
        std::string const input = folder.Write(std::string(name) + ".pdb", FarCopies(structure, first, count));
        std::string const model = folder / (std::string(name) + ".model.pdb");
        auto const run = RunProgram({"-i", input, "-o", model}, folder / "");
        ASSERT_EQ(run.status, 0) << name << "\n" << run.output;
        models[name] = AtomsWithoutSerials(ReadText(model));
    }
    std::vector<std::string> apart = models["alone"];
    apart.insert(apart.end(), models["moved"].begin(), models["moved"].end());
    ASSERT_EQ(models["both"].size(), apart.size());
    for (std::size_t i = 0; i < apart.size(); ++i) ASSERT_EQ(models["both"][i], apart[i]) << "atom line " << i;
}

TEST(EndToEnd, OneRoundOnCrambinWritesItsCrystalDisulfidesAndEveryAtomInOrder) {
    ScratchFolder folder;
    std::string const input = DevStructure("1CRN.pdb");
    std::string const model = folder / "model.pdb";
    auto const run = RunProgram({"-i", input, "-o", model}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nUsing parameters from "), std::string::npos);
    EXPECT_EQ(Count(run.output, Timing("Deriving_Optimum")), 1u);
    EXPECT_EQ(Count(run.output, Timing("Generating_Subrotamers")), 0u);
    EXPECT_EQ(Count(run.output, Timing("Tupex4_Execution")), 1u);

    std::string const text = ReadText(model);
    ExpectInputCell(text, input);
    std::set<std::string> pairs;
    int serial = 0;
    for (std::string const& line : Lines(text, "SSBOND")) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "SSBOND%4d CYS ", ++serial);
        EXPECT_EQ(line.substr(0, 15), expected);
        EXPECT_EQ(line.substr(21, 8), "    CYS ");
        pairs.insert(line.substr(15, 6) + "-" + line.substr(29, 6));
    }
    EXPECT_EQ(pairs, (std::set<std::string>{"A    3-A   40", "A    4-A   32", "A   16-A   26"})) << text;
    // Real disulfides: the sulfurs 1.9 to 2.2 A apart.
    for (double const length : BondLengths(text)) {
        EXPECT_GE(length, 1.9);
        EXPECT_LE(length, 2.2);
    }

    auto const atoms = AtomLines(text);
    ExpectConsecutiveSerials(atoms);
    EXPECT_EQ(ResidueOrder(atoms).size(), 46u);
    EXPECT_TRUE(std::any_of(atoms.begin(), atoms.end(), [](AtomLine const& a) { return a.element == "H"; }));
    ExpectReadableWithInputBackbone(input, model);
}

// The log goes to standard output, errors and warnings to standard error, so that a run
// whose log is thrown away still says why it ended; the program's own model reads back
// without a warning.
TEST(EndToEnd, TheLogIsOnStandardOutputAndErrorsAndWarningsOnStandardError) {
    ScratchFolder folder;
    std::string crambin;
    {
        std::istringstream in(ReadText(DevStructure("1CRN.pdb")));
        for (std::string line; std::getline(in, line);)
            if (!(line.rfind("ATOM  ", 0) == 0 && line.substr(22, 4) == "  10" && line.substr(12, 4) == " O  "))
                crambin += line + "\n";
    }
    std::string const input = folder.Write("input.pdb", crambin);
    auto run = RunProgramSeparately({"-i", input, "-o", folder / "model.pdb"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find(Timing("Tupex4_Execution")), std::string::npos);
    EXPECT_EQ(run.errors.find("<Timing"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("\nWarning: Residue \"A  10 \" will be ignored"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;

    // The optimizer's own warnings too (the energies of this structure's solution differ
    // from their sum over the graph by more than the optimizer lets pass without a word).
    run = RunProgramSeparately({"-i", DevStructure("1BC8.pdb"), "-o", folder / "dna.pdb"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("\nWarning: Cumulative energy mismatch"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;

    run = RunProgramSeparately({"-i", folder / "model.pdb", "-o", folder / "again.pdb"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "") << run.errors;

    // An error that stops the run (a side chain beyond the coordinate columns): the
    // error on standard error, the closing timing line in the log.
    folder.Write("far.pdb", AtomsMovedAlongX(ReadText(DevStructure("1CRN.pdb")), -999.5));
    run = RunProgramSeparately({"-i", folder / "far.pdb", "-o", folder / "none.pdb"}, folder / "");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("which the PDB format cannot hold"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(Timing("Tupex4_Execution")), std::string::npos);

    folder.Write("empty.pdb", "");
    run = RunProgramSeparately({"-i", folder / "empty.pdb", "-o", folder / "none.pdb"}, folder / "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("\n\nError: No residue of "), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;

    run = RunProgramSeparately({"-i", folder / "missing.pdb", "-o", folder / "none.pdb"}, folder / "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("missing.pdb"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("missing.pdb"), std::string::npos) << run.output;

    // The optimizer's warning that its decomposed energy differs from the verified one.
    run = RunProgramSeparately({"-i", DevStructure("1BC8.pdb"), "-o", folder / "1bc8.pdb"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("\nWarning: Cumulative energy mismatch"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
}

TEST(EndToEnd, TwoRoundsRefineOnceAndHydrogensCanBeLeftOut) {
    ScratchFolder folder;
    std::string const input = DevStructure("1CRN.pdb");
    std::string const model = folder / "model.pdb";
    auto const run = RunProgram({"-i", input, "-o", model, "-r", "2", "-h"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, Timing("Deriving_Optimum")), 2u);
    EXPECT_EQ(Count(run.output, Timing("Generating_Subrotamers")), 1u);
    auto const atoms = AtomLines(ReadText(model));
    ExpectConsecutiveSerials(atoms);
    EXPECT_TRUE(std::none_of(atoms.begin(), atoms.end(), [](AtomLine const& a) { return a.element == "H"; }));
    ExpectReadableWithInputBackbone(input, model, true);
}

std::string Sequence(std::string const& text);

// Crambin with its residues numbered otherwise, in an order other than that of chain
// letters, numbers and insertion codes.
struct InputOrder {
    char const* name;
    std::function<std::string(int)> position;  // columns 22-27 for crambin's residue number
};

class ModelOrder : public ::testing::TestWithParam<InputOrder> {};

// The model keeps the input's order of residues, so that a reader that takes the sequence
// from the order of the lines reads the input's protein, and the input's own sequence
// (-s) gives back the same residues (residues were sorted by chain letter, then number as
// unsigned, then insertion code).
TEST_P(ModelOrder, IsTheInputsOrder) {
    ScratchFolder folder;
    std::string const input = folder.Write("input.pdb", Renumbered(DevStructure("1CRN.pdb"), GetParam().position));
    std::string const model = folder / "model.pdb";
    auto run = RunProgram({"-i", input, "-o", model, "-t"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("is being treated as"), std::string::npos) << "-t caps no terminus";
    EXPECT_EQ(ResiduesInFileOrder(ReadText(model)), ResiduesInFileOrder(ReadText(input)));
    ExpectReadableWithInputBackbone(input, model);

    std::string const sequence = folder.Write("seq.txt", Sequence(ReadText(input)) + "\n");
    run = RunProgram({"-i", input, "-o", model, "-s", sequence}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Sequence(ReadText(model)), Sequence(ReadText(input)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModelOrder,
    ::testing::Values(
        // Chains given I before E, as some complexes are.
        InputOrder{"ChainsOutOfLetterOrder", [](int n) { return Position(n <= 23 ? 'I' : 'E', n); }},
        // An expression tag numbered from -4 (written as 0 .. 41, then -4 .. -1).
        InputOrder{"NumberedFromMinusFour", [](int n) { return Position('A', n - 5); }},
        // Chymotrypsin-family numbering: 1H 1G ... 1A 1 2 ... (written 1 1A ... 1H 2 ...).
        InputOrder{"DescendingInsertionCodes",
                   [](int n) {
                       return n <= 8 ? Position('A', 1, static_cast<char>('I' - n)) : Position('A', n == 9 ? 1 : n - 8);
                   }},
        // Crambin's first half as chain B, its second half as chain A numbered -3 to 19.
        InputOrder{"ChainsOutOfLetterOrderWithNegativeNumbers",
                   [](int n) { return n <= 23 ? Position('B', n) : Position('A', n - 27); }}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(EndToEnd, HistidinesAreWrittenAsHIS) {
    ScratchFolder folder;
    std::string const input = DevStructure("1AKI.pdb");
    std::string const model = folder / "model.pdb";
    auto const run = RunProgram({"-i", input, "-o", model}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> names;
    for (AtomLine const& atom : AtomLines(ReadText(model))) names.insert(atom.residue);
    EXPECT_EQ(names.count("HIS"), 1u);
    for (char const* variant : {"HSD", "HSE", "HSP"}) EXPECT_EQ(names.count(variant), 0u) << variant;
    EXPECT_EQ(Lines(ReadText(model), "SSBOND").size(), 4u);
    for (double const length : BondLengths(ReadText(model))) {
        EXPECT_GE(length, 1.9);
        EXPECT_LE(length, 2.2);
    }
    ExpectReadableWithInputBackbone(input, model);
}

// Lower-case letters fit rotamers to the input's own side chains, so these keep their
// chi angles; a letter of another type changes the residue, a lower-case one with a
// warning.
TEST(EndToEnd, ASequenceFileChangesTypesAndFitsLowerCaseLettersToTheInput) {
    ScratchFolder folder;
    std::string letters = kCrambinSequence;
    for (char& c : letters) c = static_cast<char>(std::tolower(c));
    letters[0] = 'V';   // THR 1 becomes VAL
    letters[12] = 'w';  // PHE 13 becomes TRP
    std::string const sequence = folder.Write("seq.txt", letters.substr(0, 20) + "\n" + letters.substr(20) + "\n");
    std::string const input = DevStructure("1CRN.pdb");
    std::string const model = folder / "model.pdb";
    auto const run = RunProgram({"-i", input, "-o", model, "-s", sequence}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nSequence file has been loaded\n---------------\n\"" + letters + "\""),
              std::string::npos);
    // The letter's place is counted from 1, as a reader of the file counts it.
    EXPECT_NE(run.output.find("\nWarning! In the provided sequence file, the position 13 reads as 'w' which "
                              "mismatches the PHE  A  13  in the input PDB file.\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" TRP rotamers derived from the rotamer library will be used"), std::string::npos);

    std::map<int, std::set<std::string>> names;
    for (AtomLine const& atom : AtomLines(ReadText(model))) names[atom.number].insert(atom.residue);
    EXPECT_EQ(names[1], std::set<std::string>{"VAL"});
    EXPECT_EQ(names[13], std::set<std::string>{"TRP"});

    std::string const command = "python3 " TUPEX_SHARED_DIR "/tools/score_sidechains.py '" + input + "' '" + model +
                                "' --per-residue";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) report += chunk;
    ASSERT_EQ(pclose(pipe), 0) << report;
    EXPECT_NE(report.find("residues matched: 44 of 46 (2 with different residue names skipped)"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("False"), std::string::npos) << "every fitted side chain keeps its chi angles\n" << report;
}

TEST(EndToEnd, FrameAtomsAndSymmetryOperatorsJoinTheRun) {
    ScratchFolder folder;
    std::string const input = DevStructure("1CRN.pdb");
    std::string const model = folder / "model.pdb";
    std::string const frame = folder.Write("frame.pdb",
                                           "HETATM    1  O   HOH W   1      20.000  20.000  20.000  1.00  0.00           O\n"
                                           "HETATM    2 XX   UNK W   2      25.000  20.000  20.000  1.00  0.00          XX\n");
    std::string const operators = folder.Write("ops.txt", " 0 0 180 0 0 100\n 0 0 180 0 0 100\n");
    auto run = RunProgram({"-i", input, "-o", model, "-f", frame, "-%", operators}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nWarning! Static frame is not subject to symmetric closure:\n only its actual "
                              "initial position will be considered.\n"),
              std::string::npos);
    EXPECT_NE(run.output.find(Timing("Loading_FrameFile")), std::string::npos);
    EXPECT_NE(run.output.find("\nChemical element in 1 line(s) was not recognized. There were 1 unknown symbols "
                              "include:\n\tXX \n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n1 spatial symetric closure operators have been involved\n"), std::string::npos);
    ExpectReadableWithInputBackbone(input, model);

    run = RunProgram({"-i", input, "-o", model, "-#"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("\n1 spatial symetric closure operators"), std::string::npos) << "the crystal's own";
    EXPECT_NE(run.output.find(" spatial symetric closure operators have been involved\n"), std::string::npos);
    ExpectInputCell(ReadText(model), input);
}

TEST(EndToEnd, WithoutOutputTheGraphFilesAreWrittenAndNothingIsOptimised) {
    ScratchFolder folder;
    auto const run = RunProgram({"-i", DevStructure("1CRN.pdb"), "-g", "graph.txt"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nWarning! Filepath for PDB output is missing. Optimization will not be launched"),
              std::string::npos);
    for (char const* file : {"graph.txt", "graph.txt.rd"}) EXPECT_FALSE(ReadText(folder / file).empty()) << file;
    EXPECT_NE(run.output.find("\n\nDeleting workspace."), std::string::npos);
    EXPECT_EQ(run.output.find("Deriving_Optimum"), std::string::npos);
    EXPECT_EQ(run.output.find("Tupex4_Execution"), std::string::npos);
}

// The atom lines of a structure, each changed by `change` (the other lines as they are).
std::string EachAtomLine(std::string const& text, std::function<std::string(std::string)> const& change) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
        out += (line.starts_with("ATOM  ") || line.starts_with("HETATM") ? change(line) : line) + "\n";
    return out;
}

std::string AtomName(std::string const& line) { return line.substr(12, 4); }
std::string ResidueName(std::string const& line) { return line.substr(17, 3); }
int Number(std::string const& line) { return std::stoi(line.substr(22, 4)); }

// The one-letter sequence of a structure's residues in file order, from its C-alpha lines.
std::string Sequence(std::string const& text) {
    static std::map<std::string, char> const letters = {
        {"ALA", 'A'}, {"ARG", 'R'}, {"ASN", 'N'}, {"ASP", 'D'}, {"CYS", 'C'}, {"GLN", 'Q'}, {"GLU", 'E'},
        {"GLY", 'G'}, {"HIS", 'H'}, {"ILE", 'I'}, {"LEU", 'L'}, {"LYS", 'K'}, {"MET", 'M'}, {"PHE", 'F'},
        {"PRO", 'P'}, {"SER", 'S'}, {"THR", 'T'}, {"TRP", 'W'}, {"TYR", 'Y'}, {"VAL", 'V'}};
    std::string sequence;
    for (std::string const& line : Lines(text, "ATOM  "))
        if (AtomName(line) == " CA " && letters.count(ResidueName(line)) > 0) sequence += letters.at(ResidueName(line));
    return sequence;
}

// 1AKI's methionines 12 and 105 as the PDB writes selenomethionine.
std::string Selenomethionine(std::string const& line) {
    if (ResidueName(line) != "MET" || (Number(line) != 12 && Number(line) != 105)) return line;
    std::string hetero = "HETATM" + line.substr(6, 11) + "MSE" + line.substr(20);
    if (AtomName(line) == " SD ") hetero = hetero.substr(0, 12) + "SE  " + hetero.substr(16, 60) + "SE" + hetero.substr(78);
    return hetero;
}

// The C-terminal oxygens of 1AKI's LEU 129 under other names.
std::function<std::string(std::string)> TerminalOxygens(char const* o, char const* oxt) {
    return [o, oxt](std::string line) {
        if (Number(line) == 129 && AtomName(line) == " O  ") line.replace(12, 4, o);
        if (Number(line) == 129 && AtomName(line) == " OXT") line.replace(12, 4, oxt);
        return line;
    };
}

// 1KX5's DNA atoms named as version 2 of the PDB format names them.
std::string OlderNucleotideNames(std::string line) {
    std::string const residue = ResidueName(line);
    if (residue != " DA" && residue != " DC" && residue != " DG" && residue != " DT") return line;
    std::string const name = AtomName(line);
    if (name == " OP1") line.replace(12, 4, " O1P");
    if (name == " OP2") line.replace(12, 4, " O2P");
    if (name == " C7 ") line.replace(12, 4, " C5M");
    return line;
}

// CHARMM and NAMD: the chain column blank, the chain named by the segment id in columns
// 73-76 ("PA" for chain A).
std::string SegmentIds(std::string line) {
    line.resize(std::max<std::size_t>(line.size(), 80), ' ');
    line.replace(72, 4, std::string("P") + line[21] + "  ");
    line[21] = ' ';
    return line;
}

std::string WithoutChainColumn(std::string line) {
    if (line.size() > 21) line[21] = ' ';
    return line;
}

// A model with each atom line edited and the chain columns of its SSBOND and TER lines
// blank.
std::string WithBlankBondChains(std::string const& model, std::string (*edit)(std::string)) {
    std::istringstream in(EachAtomLine(model, edit));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("SSBOND")) line[15] = line[29] = ' ';
        if (line.starts_with("TER   ")) line[21] = ' ';
        out += line + "\n";
    }
    return out;
}

// A model as its structure with segment ids (SegmentIds) gives it: its atom lines with
// their segment ids, and the SSBOND lines with blank chain columns.
std::string WithSegmentIds(std::string const& model) { return WithBlankBondChains(model, SegmentIds); }

// A model with every chain column blank: those of its atom and SSBOND lines.
std::string WithoutChainColumns(std::string const& model) { return WithBlankBondChains(model, WithoutChainColumn); }

// A residue number beyond 9999 in hybrid-36, as some packages write it: A000 for 10000.
std::string Hybrid36(int number) {
    constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int const rest = number - 10000;
    return std::string("A") + kDigits[rest / 1296 % 36] + kDigits[rest / 36 % 36] + kDigits[rest % 36];
}

// 1AKI as a simulation package writes a snapshot: the solvent and ions as ATOM records
// after the protein, residue numbers taken modulo 10,000 (the protein's first residues
// share numbers with the last waters and a calcium ion, and the waters with the other
// ions), or beyond 9999 in hybrid-36 with `hybrid36`, the chain column blank for the
// protein too unless `protein_chain`.
std::string Snapshot(std::string const& text, bool protein_chain, bool hybrid36 = false) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("HETATM") || line.starts_with("END")) continue;
        out += (line.starts_with("ATOM  ") && !protein_chain ? WithoutChainColumn(line) : line) + "\n";
    }
    auto const atom = [&out, hybrid36](int serial, char const* name, char const* residue, int number, double x) {
        std::string const written = hybrid36 && number > 9999 ? Hybrid36(number) : std::to_string(number % 10000);
        char line[96];
        std::snprintf(line, sizeof line, "ATOM  %5d %-4s %-3s  %4s    %8.3f%8.3f%8.3f  1.00  0.00\n", serial, name,
                      residue, written.c_str(), x, 40.0, 40.0);
        out += line;
    };
    int serial = 1100;
    for (int k = 0; k < 5; ++k) {
        double const x = 40.0 + 3.1 * k;
        atom(serial++, " OW", "SOL", 9998 + k, x);
        atom(serial++, " HW1", "SOL", 9998 + k, x + 0.96);
        atom(serial++, " HW2", "SOL", 9998 + k, x - 0.24);
    }
    atom(serial++, " NA", "NA", 10001, 60.0);
    atom(serial++, " CL", "CL", 10002, 65.0);
    atom(serial++, " CA", "CA", 10003, 70.0);  // calcium, whose name is a C-alpha's
    return out + "TER\nENDMDL\n";
}

// 5P21 with residues named by their protonation state as force fields name them:
// protonated GLU 3 and ASP 30, neutral LYS 5, deprotonated CYS 51 (free), HIS 27 with
// its proton on NE2.
std::string ProtonationStateNames(std::string const& line) {
    static std::map<std::pair<std::string, int>, char const*> const names = {
        {{"GLU", 3}, "GLH"}, {{"LYS", 5}, "LYN"}, {{"HIS", 27}, "HIE"}, {{"ASP", 30}, "ASH"}, {{"CYS", 51}, "CYM"}};
    auto const name = names.find({ResidueName(line), Number(line)});
    return name == names.end() ? line : std::string(line).replace(17, 3, name->second);
}

// A structure written otherwise than the PDB writes it, as the PDB's older format or a
// simulation package writes it: the model is exactly that of the structure as written
// (the plain structure's model, with the chains as the structure identifies them).
struct RewrittenStructure {
    char const* name;
    char const* structure;  // of the development set
    std::function<std::string(std::string const&)> rewrite;
    bool with_sequence;  // -s with the structure's own letters
    std::vector<char const*> printed;
    // What the plain structure's model becomes (null: the model is the same).
    std::function<std::string(std::string const&)> model = nullptr;
    unsigned more_warnings = 0;  // the warnings the rewritten structure adds (its solvent named)
};

class RewrittenStructureModel : public ::testing::TestWithParam<RewrittenStructure> {};

TEST_P(RewrittenStructureModel, IsThatOfThePlainStructure) {
    RewrittenStructure const& c = GetParam();
    ScratchFolder folder;
    std::string const plain = DevStructure(c.structure);
    std::string const rewritten = folder.Write("rewritten.pdb", c.rewrite(ReadText(plain)));
    ASSERT_NE(ReadText(rewritten), ReadText(plain));
    std::vector<std::string> sequence;
    if (c.with_sequence) sequence = {"-s", folder.Write("seq.txt", Sequence(ReadText(plain)) + "\n")};
    auto arguments = [&](std::string const& input, std::string const& model) {
        std::vector<std::string> words = {"-i", input, "-o", folder / model};
        words.insert(words.end(), sequence.begin(), sequence.end());
        return words;
    };
    auto const expected = RunProgram(arguments(plain, "plain.pdb"), folder / "");
    ASSERT_EQ(expected.status, 0) << expected.output;
    auto const run = RunProgram(arguments(rewritten, "model.pdb"), folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string const plain_model = ReadText(folder / "plain.pdb");
    EXPECT_EQ(ReadText(folder / "model.pdb"), c.model ? c.model(plain_model) : plain_model);
    for (char const* piece : c.printed) EXPECT_NE(run.output.find(piece), std::string::npos) << piece << run.output;
    EXPECT_EQ(Count(run.output, "Warning"), Count(expected.output, "Warning") + c.more_warnings) << run.output;
}

std::vector<RewrittenStructure> const& RewrittenStructures() {
    static std::vector<RewrittenStructure> const cases = {
        // Selenomethionine is methionine in all the model sees; it is written as MET.
        {"Selenomethionine", "1AKI.pdb", [](std::string const& t) { return EachAtomLine(t, Selenomethionine); }, false,
         {}},
        {"SelenomethionineWithSequence", "1AKI.pdb",
         [](std::string const& t) { return EachAtomLine(t, Selenomethionine); }, true, {"Sequence file has been loaded"}},
        {"TerminalOxygensOT1AndOT2", "1AKI.pdb", [](std::string const& t) { return EachAtomLine(t, TerminalOxygens(" OT1", " OT2")); },
         false, {"\nResidue A 129  is being treated as C-terminal\n"}},
        {"TerminalOxygensOC1AndOC2", "1AKI.pdb", [](std::string const& t) { return EachAtomLine(t, TerminalOxygens("OC1 ", " OC2")); },
         true, {"\nResidue A 129  is being treated as C-terminal\n"}},
        // As some force fields name them (the residue was left out of the model as one
        // whose backbone is incomplete).
        {"TerminalOxygensO1AndO2", "1AKI.pdb", [](std::string const& t) { return EachAtomLine(t, TerminalOxygens(" O1 ", " O2 ")); },
         true, {"\nResidue A 129  is being treated as C-terminal\n"}},
        // The DNA is left out either way; its atom names do not matter, and the letters
        // of a sequence file are the protein's.
        {"NucleotidesWithOlderAtomNames", "1KX5.pdb", [](std::string const& t) { return EachAtomLine(t, OlderNucleotideNames); },
         true, {"\", line 1222: 87 residues named DA (the first \"I -73 \", on this line) will be ignored because they are "
                "not amino acids\n"}},
        // Chains that only segment ids tell apart are read apart and keep their segment
        // ids (the second chain was read into the first one's residues).
        {"ChainsToldApartBySegmentIds", "1HPX.pdb", [](std::string const& t) { return EachAtomLine(t, SegmentIds); },
         true,
         {"rewritten.pdb (a blank chain column, from line 340) is read as chain A\n",
          "rewritten.pdb (a blank chain column, from line 1099) is read as chain B\n"},
         WithSegmentIds},
        // Chains with residue numbers in common, some with insertion codes (the segments'
        // chains were written into one chain of the model, which stopped on an internal
        // check once every side chain was packed).
        {"ChainsToldApartBySegmentIdsNumberedAlike", "3SGB.pdb", [](std::string const& t) { return EachAtomLine(t, SegmentIds); },
         true,
         {"rewritten.pdb (a blank chain column, from line 442) is read as chain E\n",
          "rewritten.pdb (a blank chain column, from line 1753) is read as chain I\n"},
         WithSegmentIds},
        // Residues that are not modelled never refuse the file through their numbers
        // (the waters' numbers 1 and 2 were refused for the protein's LYS 1 and VAL 2, the
        // ions' for the waters'), and cost no more than HETATM ones.
        {"SimulationSnapshot", "1AKI.pdb", [](std::string const& t) { return Snapshot(t, false); }, true,
         {"\", line 1359: 5 residues named SOL (the first \" 9998 \", on this line) will be ignored because they are not "
          "amino acids\n",
          "\", line 1374: residue \"    1 \" (NA) will be ignored because it is not an amino acid\n"},
         WithoutChainColumns, 4},
        // Numbers beyond 9999 in hybrid-36 (the file was refused for the waters' numbers,
        // which the reader cannot read).
        {"SimulationSnapshotNumberedInHybrid36", "1AKI.pdb", [](std::string const& t) { return Snapshot(t, false, true); },
         true,
         {"\", line 1359: 5 residues named SOL (the first \" 9998 \", on this line) will be ignored because they are not "
          "amino acids\n",
          "\", line 1374: residue \" A001 \" (NA) will be ignored because it is not an amino acid\n"},
         WithoutChainColumns, 4},
        {"SimulationSnapshotWithTheProteinAsChainA", "1AKI.pdb", [](std::string const& t) { return Snapshot(t, true); },
         false, {"\", line 1374: residue \"    1 \" (NA) will be ignored because it is not an amino acid\n"}, nullptr, 4},
        // The amino acids under the names of their protonation states are read as the
        // amino acids they are (GLH, LYN, ASH and CYM were left out of the model as
        // residues of unknown type).
        {"ProtonationStateNames", "5P21.pdb", [](std::string const& t) { return EachAtomLine(t, ProtonationStateNames); },
         false, {}},
        // One of the 20 amino acids written as HETATM records in its chain is read as
        // the amino acid it is (it was left out as a modified one), also in a file
        // written all as HETATM records (refused after a warning per residue).
        {"StandardResidueAsHetatm", "1AKI.pdb",
         [](std::string const& t) {
             return EachAtomLine(t, [](std::string l) { return Number(l) == 50 ? "HETATM" + l.substr(6) : l; });
         },
         true, {}},
        {"EveryResidueAsHetatm", "1AKI.pdb",
         [](std::string const& t) {
             return EachAtomLine(t, [](std::string l) { return l.starts_with("ATOM  ") ? "HETATM" + l.substr(6) : l; });
         },
         false, {}},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RewrittenStructureModel, ::testing::ValuesIn(RewrittenStructures()),
                         [](auto const& info) { return std::string(info.param.name); });

// 1CRN with an OXT on GLY 20 too, 1 A from its O, though the residue is bonded to the next.
std::string OxygenWithinTheChain(std::string const& text) {
    return EachAtomLine(text, [](std::string line) {
        if (Number(line) != 20 || AtomName(line) != " O  ") return line;
        char moved[9];
        std::snprintf(moved, sizeof moved, "%8.3f", std::stod(line.substr(30, 8)) + 1.0);
        return line + "\n" + std::string(line).replace(12, 4, " OXT").replace(30, 8, moved);
    });
}

// 1CRN's C-terminal oxygen under two alternate locations, the second 0.5 A away.
std::string TerminalOxygenInTwoLocations(std::string const& text) {
    return EachAtomLine(text, [](std::string line) {
        if (AtomName(line) != " OXT") return line;
        std::string first = line;
        first.replace(16, 1, "A").replace(54, 6, "  0.60");
        std::string second = line;
        char moved[9];
        std::snprintf(moved, sizeof moved, "%8.3f", std::stod(line.substr(30, 8)) + 0.5);
        second.replace(16, 1, "B").replace(30, 8, moved).replace(54, 6, "  0.40");
        return first + "\n" + second;
    });
}

struct UncappedRun {
    char const* name;
    char const* structure;  // of the development set
    std::function<std::string(std::string const&)> rewrite;
    std::vector<std::string> options;
    bool with_sequence;  // -s with the structure's own letters
};

class UncappedModel : public ::testing::TestWithParam<UncappedRun> {};

// The model keeps the input's backbone as the input gives it, the C-terminal oxygen
// included, whether the chain ends are capped or not (-t): without capping it writes the
// input's OXT where capping writes it (it was left out), and neither writes one that the
// input gives a residue bonded to the next.
TEST_P(UncappedModel, KeepsTheInputsTerminalOxygen) {
    UncappedRun const& c = GetParam();
    ScratchFolder folder;
    std::string const plain = ReadText(DevStructure(c.structure));
    std::string const input = folder.Write("input.pdb", c.rewrite ? c.rewrite(plain) : plain);
    std::vector<std::string> options = c.options;
    if (c.with_sequence) options.insert(options.end(), {"-s", folder.Write("seq.txt", Sequence(ReadText(input)) + "\n")});
    auto model = [&](std::string const& name, std::vector<std::string> more) {
        std::vector<std::string> words = {"-i", input, "-o", folder / name};
        words.insert(words.end(), options.begin(), options.end());
        words.insert(words.end(), more.begin(), more.end());
        auto const run = RunProgram(words, folder / "");
        EXPECT_EQ(run.status, 0) << run.output;
        return ReadText(folder / name);
    };
    // Each OXT line without its serial number.
    auto terminal_oxygens = [](std::string const& text) {
        std::vector<std::string> lines;
        for (std::string const& line : Lines(text, "ATOM  "))
            if (AtomName(line) == " OXT") lines.push_back(line.substr(11));
        return lines;
    };
    std::vector<std::string> const capped = terminal_oxygens(model("capped.pdb", {}));
    std::string const uncapped = model("uncapped.pdb", {"-t"});
    ASSERT_FALSE(capped.empty());
    EXPECT_EQ(terminal_oxygens(uncapped), capped);
    bool const no_hydrogens = std::find(options.begin(), options.end(), "-h") != options.end();
    ExpectReadableWithInputBackbone(input, folder / "uncapped.pdb", no_hydrogens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UncappedModel,
    ::testing::Values(UncappedRun{"Crambin", "1CRN.pdb", nullptr, {}, false},
                      UncappedRun{"WithoutHydrogens", "1CRN.pdb", nullptr, {"-h"}, false},
                      UncappedRun{"WithSequence", "1CRN.pdb", nullptr, {}, true},
                      UncappedRun{"TwoChains", "1HPX.pdb", nullptr, {}, false},
                      UncappedRun{"TerminalOxygensOT1AndOT2", "1AKI.pdb",
                                  [](std::string const& t) { return EachAtomLine(t, TerminalOxygens(" OT1", " OT2")); },
                                  {},
                                  false},
                      UncappedRun{"TerminalOxygenInTwoLocations", "1CRN.pdb", TerminalOxygenInTwoLocations, {}, false},
                      UncappedRun{"OxygenWithinTheChain", "1CRN.pdb", OxygenWithinTheChain, {}, false}),
    [](auto const& info) { return std::string(info.param.name); });

// Every line of a text ended by `end` (a last line without an end gets one).
std::string WithLineEnds(std::string const& text, std::function<std::string(std::size_t)> const& end) {
    std::istringstream in(text);
    std::string out;
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) out += line + end(number++);
    return out;
}

std::string LoneCarriageReturns(std::string const& text) {
    return WithLineEnds(text, [](std::size_t) { return "\r"; });
}

// A lone CR, CR LF and LF in turn.
std::string MixedLineEnds(std::string const& text) {
    return WithLineEnds(text, [](std::size_t line) { return std::array<char const*, 3>{"\r", "\r\n", "\n"}[line % 3]; });
}

// The text inputs of a run on 1HPX's chain A, each in LF: the structure (-i), chain B and
// the inhibitor as the frame (-f), the parameters the build writes (-p), the chain's
// sequence in lines of 60 letters (-s) and two symmetry operators (-%).
std::map<std::string, std::string> const& TextInputsInLineFeeds() {
    static std::map<std::string, std::string> const inputs = [] {
        std::string const complex = ReadText(DevStructure("1HPX.pdb"));
        std::string chain_a;
        std::string frame;
        std::istringstream in(complex);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("ATOM  ") && line[21] == 'A') chain_a += line + "\n";
            if ((line.starts_with("ATOM  ") && line[21] == 'B') || (line.starts_with("HETATM") && ResidueName(line) == "KNI"))
                frame += line + "\n";
        }
        std::string const letters = Sequence(chain_a);
        std::string sequence;
        for (std::size_t start = 0; start < letters.size(); start += 60) sequence += letters.substr(start, 60) + "\n";
        std::string const program = Tupex4Path();
        std::string const parameters = ReadText(program.substr(0, program.rfind('/')) + "/Tupex4.ini");
        return std::map<std::string, std::string>{{"-i", chain_a},
                                                  {"-f", frame},
                                                  {"-p", parameters},
                                                  {"-s", sequence},
                                                  {"-%", " 0 0 180 0 0 100\n 0 0 0 0 0 150\n"}};
    }();
    return inputs;
}

// Runs on the inputs with the file of `option` changed by `rewrite` (none changed for a
// null option): the run's status, log and model.
struct TextInputsRun {
    ProgramRun run;
    std::string model;
};

TextInputsRun RunOnTextInputs(char const* option, std::string (*rewrite)(std::string const&)) {
    ScratchFolder folder;
    std::vector<std::string> arguments = {"-o", "model.pdb"};
    for (auto const& [given, text] : TextInputsInLineFeeds()) {
        std::string const name = "input" + std::to_string(arguments.size()) + ".txt";
        folder.Write(name, option != nullptr && given == option ? rewrite(text) : text);
        arguments.insert(arguments.end(), {given, name});
    }
    TextInputsRun result{RunProgram(arguments, folder / ""), ""};
    result.model = ReadText(folder / "model.pdb");
    return result;
}

// A text input whose lines end in a lone CR (as old Mac editors write them), or in a mix
// of line ends: every line is read as a line, and the model is exactly that of the same
// inputs in LF.
struct LineEndsCase {
    char const* name;
    char const* option;
    std::string (*rewrite)(std::string const&);
};

void PrintTo(LineEndsCase const& c, std::ostream* os) { *os << c.name; }

class TextInputLineEnds : public ::testing::TestWithParam<LineEndsCase> {};

TEST_P(TextInputLineEnds, GiveTheModelOfLineFeeds) {
    LineEndsCase const& c = GetParam();
    static TextInputsRun const expected = RunOnTextInputs(nullptr, nullptr);
    ASSERT_EQ(expected.run.status, 0) << expected.run.output;
    ASSERT_FALSE(expected.model.empty());
    TextInputsRun const rewritten = RunOnTextInputs(c.option, c.rewrite);
    ASSERT_EQ(rewritten.run.status, 0) << rewritten.run.output;
    EXPECT_EQ(rewritten.model, expected.model);
    EXPECT_EQ(Count(rewritten.run.output, "Warning"), Count(expected.run.output, "Warning")) << rewritten.run.output;
}

std::vector<LineEndsCase> const& LineEndsCases() {
    static std::vector<LineEndsCase> const cases = {
        {"StructureLoneCarriageReturns", "-i", LoneCarriageReturns},
        {"StructureMixedLineEnds", "-i", MixedLineEnds},
        {"FrameLoneCarriageReturns", "-f", LoneCarriageReturns},
        {"FrameMixedLineEnds", "-f", MixedLineEnds},
        {"ParametersLoneCarriageReturns", "-p", LoneCarriageReturns},
        {"ParametersMixedLineEnds", "-p", MixedLineEnds},
        {"SequenceLoneCarriageReturns", "-s", LoneCarriageReturns},
        {"SequenceMixedLineEnds", "-s", MixedLineEnds},
        {"SymmetryOperatorsLoneCarriageReturns", "-%", LoneCarriageReturns},
        {"SymmetryOperatorsMixedLineEnds", "-%", MixedLineEnds},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextInputLineEnds, ::testing::ValuesIn(LineEndsCases()),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
