// Input a new user might give: every case ends with a clear message and the expected
// status, never with a crash or a hang; a model exists exactly when the status is 0.
// Usable structures (incomplete residues, unknown residues among known ones, hetero
// groups, DNA, several models, alternate locations, hydrogens) give a model.
#include "ModelText.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using namespace driver_test;

std::string const& Crambin() {
    static std::string const text = ReadText(DevStructure("1CRN.pdb"));
    return text;
}

// The lines of crambin for which `keep` holds, each changed by `change`.
std::string CrambinLines(std::function<bool(std::string const&)> const& keep,
                         std::function<std::string(std::string)> const& change = [](std::string l) { return l; }) {
    std::istringstream in(Crambin());
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (keep(line)) out += change(line) + "\n";
    return out;
}

bool IsAtom(std::string const& line) { return line.rfind("ATOM  ", 0) == 0; }
int ResidueNumber(std::string const& line) { return std::stoi(line.substr(22, 4)); }
bool InResidue(std::string const& line, int number) { return IsAtom(line) && ResidueNumber(line) == number; }
bool Any(std::string const&) { return true; }

// Residue 10 of crambin with one change; the other lines unchanged.
std::string ChangeResidue10(std::function<std::string(std::string)> const& change) {
    return CrambinLines(Any, [&](std::string line) { return InResidue(line, 10) ? change(line) : line; });
}

std::string WithCoordinate(std::string line, char const* atom, char const* x) {
    if (line.substr(12, 4) == atom) line.replace(30, 8, x);
    return line;
}

// Bytes that are neither letters nor line ends, NUL bytes among them.
std::string Binary(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 7 == 0 ? 0 : 0x80 + (i * 37) % 128);
    return bytes;
}

std::string Repeat(std::string const& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

constexpr char kNoBackbone[] = "has a complete backbone";

struct Case {
    char const* name;
    std::function<std::string()> input;  // the input structure (default: crambin)
    char const* option;                  // an option whose file is `option_file`, or null
    std::function<std::string()> option_file;
    int status;
    char const* message;  // a piece of what the run prints
};

std::vector<Case> const& Cases() {
    static std::vector<Case> const cases = {
        {"EmptyFile", [] { return ""; }, nullptr, nullptr, 2, kNoBackbone},
        {"HeaderLinesOnly", [] { return CrambinLines([](auto const& l) { return !IsAtom(l); }); }, nullptr, nullptr,
         2, kNoBackbone},
        {"BinaryGarbage", [] { return Binary(5000); }, nullptr, nullptr, 2, kNoBackbone},
        {"CAAtomsOnly", [] { return CrambinLines([](auto const& l) { return IsAtom(l) && l.substr(12, 4) == " CA "; }); },
         nullptr, nullptr, 2, "will be ignored beacause it's backbone is incomplete"},
        {"SingleResidue", [] { return CrambinLines([](auto const& l) { return InResidue(l, 5); }); }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},
        {"LinesCutShort", [] { return CrambinLines(IsAtom, [](std::string l) { return l.substr(0, 40); }); }, nullptr,
         nullptr, 2, kNoBackbone},
        {"FileCutMidLine", [] { return Crambin().substr(0, Crambin().find("ATOM    200") + 40); }, nullptr, nullptr, 0,
         "Saving_to_PDB_file"},
        {"OverLongLines", [] { return CrambinLines(Any, [](std::string l) { return l + std::string(300, 'x'); }); },
         nullptr, nullptr, 0, "Saving_to_PDB_file"},
        {"LettersInNumberColumns", [] { return ChangeResidue10([](std::string l) { return WithCoordinate(l, " CA ", "  abc.de"); }); },
         nullptr, nullptr, 0, "Residue \"A  10 \" will be ignored"},
        {"NaNCoordinates", [] { return ChangeResidue10([](std::string l) { return WithCoordinate(l, " N  ", "     nan"); }); },
         nullptr, nullptr, 0, "Residue \"A  10 \" will be ignored"},
        {"HugeCoordinates", [] { return ChangeResidue10([](std::string l) { return WithCoordinate(l, " C  ", " 9.9e37 "); }); },
         nullptr, nullptr, 0, "Residue \"A  10 \" will be ignored"},
        {"AllAtomsAtOnePosition",
         [] { return CrambinLines(Any, [](std::string l) { return IsAtom(l) ? l.replace(30, 24, "   1.000   1.000   1.000") : l; }); },
         nullptr, nullptr, 2, kNoBackbone},
        {"DuplicateAtoms",
         [] { return CrambinLines(Any, [](std::string l) { return InResidue(l, 10) ? l + "\n" + l : l; }); }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},
        {"UnknownResidueAmongKnownOnes", [] { return ChangeResidue10([](std::string l) { return l.replace(17, 3, "XYZ"); }); },
         nullptr, nullptr, 0, "\nUnable to derive aminoacid type for residue \"A  10 \". Rotamers were not created"},
        {"UnknownResiduesOnly", [] { return CrambinLines(Any, [](std::string l) { return IsAtom(l) ? l.replace(17, 3, "XYZ") : l; }); },
         nullptr, nullptr, 2, "is of a known amino-acid type"},
        {"ResidueMissingABackboneAtom", [] { return CrambinLines([](auto const& l) { return !(InResidue(l, 10) && l.substr(12, 4) == " O  "); }); },
         nullptr, nullptr, 0, "\nWarning: Residue \"A  10 \" will be ignored beacause it's backbone is incomplete\n"},
        {"UnknownSpaceGroupWithCrystalSymmetry",
         [] { return CrambinLines(Any, [](std::string l) { return l.rfind("CRYST1", 0) == 0 ? l.replace(55, 10, "Q 9 9 9   ") : l; }); },
         "-#", nullptr, 2, "is unknown crystal symmetry group"},
        {"NoCrystalRecordWithCrystalSymmetry", [] { return CrambinLines([](auto const& l) { return l.rfind("CRYST1", 0) != 0; }); },
         "-#", nullptr, 2, "Error: "},
        {"CarriageReturnLineEnds", [] { return CrambinLines(Any, [](std::string l) { return l + "\r"; }); }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},
        {"LastLineWithoutLineEnd", [] { std::string t = CrambinLines(IsAtom); t.pop_back(); return t; }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},
        {"DnaChains", [] { return ReadText(DevStructure("1BC8.pdb")); }, nullptr, nullptr, 0, "will be ignored"},
        {"SeveralModels", [] { return ReadText(DevStructure("2CE2.pdb")); }, nullptr, nullptr, 0, "Saving_to_PDB_file"},
        {"AlternateLocationsHydrogensAndMixedResidues", [] { return ReadText(DevStructure("1EJG.pdb")); }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},

        {"SequenceEmpty", nullptr, "-s", [] { return ""; }, 2, "Length of the provided sequence is less"},
        {"SequenceGarbage", nullptr, "-s", [] { return "1234 !!\n-- ++\n"; }, 2, "Length of the provided sequence is less"},
        {"SequenceBinary", nullptr, "-s", [] { return Binary(5000); }, 2, "Length of the provided sequence is less"},
        {"SequenceOneLongLine", nullptr, "-s",
         [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN" + std::string(30000, ' ') + "\n"; }, 0,
         "Sequence file has been loaded"},
        {"SequenceWrongLetters", nullptr, "-s", [] { return "BTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAX"; }, 0,
         "\nChar B at position 0 in sequence file is not a valid residue type. It will be converted to G\n"},
        {"ParametersEmpty", nullptr, "-p", [] { return ""; }, 1, "\nError: Can't locate configuration file\n"},
        {"ParametersGarbage", nullptr, "-p", [] { return "garbage = [ yes\n%%%\n"; }, 2,
         "Failed to read binary rotamer lirary"},
        {"ParametersBinary", nullptr, "-p", [] { return Binary(5000); }, 2, "Failed to read binary rotamer lirary"},
        {"ParametersLongLines", nullptr, "-p",
         [] { return "[RotLib]\nInterpolation = NO\n" + std::string(100000, ';') + "\nFilePath = " + std::string(5000, 'p') + "\n"; },
         2, "Failed to read binary rotamer lirary"},
        {"SymmetryOperatorsEmpty", nullptr, "-%", [] { return ""; }, 2, "No symmetry operator could be read"},
        {"SymmetryOperatorsGarbage", nullptr, "-%", [] { return "rotate by ninety degrees\n"; }, 2,
         "The following movement is invalid and will be skipped"},
        {"SymmetryOperatorsBinary", nullptr, "-%", [] { return Binary(5000); }, 2, "No symmetry operator could be read"},
        {"SymmetryOperatorsLongLine", nullptr, "-%", [] { return " 0 0 180 0 0 100" + std::string(2000, '7') + "\n"; }, 2,
         "No symmetry operator could be read"},
        {"FrameEmpty", nullptr, "-f", [] { return ""; }, 2, "The frame file holds no atom"},
        {"FrameGarbage", nullptr, "-f", [] { return "frame atoms go here\n"; }, 2, "The frame file holds no atom"},
        {"FrameBinary", nullptr, "-f", [] { return Binary(5000); }, 2, "The frame file holds no atom"},
        {"FrameTooLarge", nullptr, "-f",
         [] { return Repeat("HETATM    1  O   HOH W   1      50.000  50.000  50.000  1.00  0.00           O\n", 40000); },
         2, "Size of the frame exceeds the limit: N = 40000"},
    };
    return cases;
}

// Test names show the case's name instead of its bytes.
void PrintTo(Case const& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, EndsWithAClearMessageAndItsStatus) {
    Case const& c = GetParam();
    ScratchFolder folder;
    std::string const input = c.input ? folder.Write("input.pdb", c.input()) : DevStructure("1CRN.pdb");
    std::string const model = folder / "model.pdb";
    std::vector<std::string> arguments = {"-i", input, "-o", model};
    if (c.option != nullptr) {
        arguments.push_back(c.option);
        if (c.option_file) arguments.push_back(folder.Write("option.txt", c.option_file()));
    }
    auto const run = RunProgram(arguments, folder / "");
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(Exists(model), c.status == 0);
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(Cases()),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(BadInput, OverLongPathsEndWithAMessage) {
    ScratchFolder folder;
    std::string const long_name = std::string(5000, 'x') + ".pdb";
    auto run = RunProgram({"-i", long_name, "-o", folder / "model.pdb"}, folder / "");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("\n\nError: "), std::string::npos);
    EXPECT_FALSE(Exists(folder / "model.pdb"));

    run = RunProgram({"-i", DevStructure("1CRN.pdb"), "-o", folder / long_name}, folder / "");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("File name too long"), std::string::npos) << run.output;
}

}  // namespace
