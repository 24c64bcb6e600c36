// Input a new user might give: every case ends with a clear message and the expected
// status, never with a crash or a hang, and leaves every input file as it was; a model
// exists exactly when the status is 0, and a refused run (status 1) stops before any
// timing line. Usable structures (incomplete residues, unknown residues among known
// ones, hetero groups, DNA, several models, alternate locations, hydrogens) give a
// model. The output may also be an input (refused), a FIFO, standard output or a link.
#include "ModelText.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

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

bool IsAtom(std::string const& line) { return line.starts_with("ATOM  "); }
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


// An atom line moved along x.
std::string MovedAlongX(std::string line, double distance) {
    char x[16];
    std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + distance);
    return line.replace(30, 8, x);
}

// ASCII text as UTF-16 (little-endian, after its byte-order mark), as some editors and
// shells save a file.
std::string AsUtf16(std::string const& ascii) {
    std::string text = "\xFF\xFE";
    for (char const c : ascii) text += std::string{c, '\0'};
    return text;
}

// The first bytes of gzip data (its two signature bytes, the method and the flags), then
// bytes of no text: a file as the PDB serves its entries.
std::string GzipCompressed() { return std::string("\x1F\x8B\x08\x00", 4) + Binary(3000); }

// Crambin as a docking tool writes a receptor: no chain column, a partial charge in
// columns 71-76 written by `format` and the tool's atom type in 78-79.
std::string CrambinWithChargesWritten(char const* format) {
    return CrambinLines(IsAtom, [format](std::string l) {
        char charge[8];
        std::snprintf(charge, sizeof charge, format, (ResidueNumber(l) % 7 - 3) * 0.137);
        return l.replace(21, 1, " ").substr(0, 66) + "    " + charge + " " + l.substr(77, 1) + (l[77] == 'O' ? "A" : " ");
    });
}

// The charges signed or not ("-0.274", " 0.137"), and as some tools write them, each
// with its sign ("+0.137") or without the digit before the point ("  .137").
std::string CrambinAsDockingReceptor() { return CrambinWithChargesWritten("%6.3f"); }
std::string CrambinAsDockingReceptorWithSignedCharges() { return CrambinWithChargesWritten("%+6.3f"); }
std::string CrambinAsDockingReceptorWithoutLeadingZeros() {
    std::string text;
    std::istringstream in(CrambinWithChargesWritten("%6.3f"));
    for (std::string l; std::getline(in, l);) {
        std::size_t const zero = l.find("0.", 70);
        if (zero != std::string::npos && zero < 76) l.erase(zero, 1).insert(70, " ");  // " 0.137" as "  .137"
        text += l + "\n";
    }
    return text;
}

// Crambin twice, 40 A apart, as a simulation package writes two chains: the chain column
// blank, the segment ids `first` and `second` (columns 73-76), each chain numbered from 1.
std::string CrambinTwiceAsSegments(std::string const& first, std::string const& second) {
    auto const segment = [](std::string const& id, double shift) {
        return CrambinLines(IsAtom, [&](std::string l) { return MovedAlongX(l.replace(21, 1, " ").replace(72, 4, id), shift); });
    };
    return segment(first, 0) + "TER\n" + segment(second, 40) + "TER\nEND\n";
}

// Crambin's serine 6 carrying a phosphate as simulation packages patch it (P, O1P, O2P,
// O3P beside OG).
std::string CrambinWithPatchedPhosphoserine() {
    return CrambinLines(Any, [](std::string l) {
        if (!InResidue(l, 6) || l.substr(12, 4) != " OG ") return l;
        std::string lines = l;
        char const* const names[] = {" P  ", " O1P", " O2P", " O3P"};
        for (int i = 0; i < 4; ++i)
            lines += "\n" + MovedAlongX(l, 1.5 + 0.3 * i).replace(12, 4, names[i]).replace(76, 2, i == 0 ? " P" : " O");
        return lines;
    });
}

// Crambin twice, 60 A apart: as chain A, then with a blank chain column and the segment
// id PROA.
std::string CrambinAsChainAThenSegment() {
    std::string const segment = CrambinLines(IsAtom, [](std::string l) { return l.replace(21, 1, " ").replace(72, 4, "PROA"); });
    return CrambinLines(IsAtom, [](std::string l) { return MovedAlongX(l, 60.0); }) + "TER\n" + segment;
}

// Crambin's atoms twice at one place, the second copy as chain B.
std::string CrambinTwiceAtOnePlace() {
    std::string const atoms = CrambinLines(IsAtom);
    return atoms + CrambinLines(IsAtom, [](std::string l) { return l.replace(21, 1, "B"); });
}

// Crambin with one line of the given record kind changed.
std::string ChangeRecord(char const* kind, std::function<std::string(std::string)> const& change) {
    return CrambinLines(Any, [&](std::string l) { return l.starts_with(kind) ? change(l) : l; });
}

// What -o names.
enum class Output {
    NewFile,        // a new file in the folder
    Input,          // the input structure itself
    OptionFile,     // the file of the case's option
    LinkToInput,    // a symbolic link to the input structure
    MissingFolder,  // a file in a folder that does not exist
    Fifo,           // a FIFO that another thread reads while the program runs
    StandardOutput, // the program's standard output, a pipe here
    Link,           // a symbolic link to an earlier model, which the model replaces
};

struct Case {
    char const* name;
    std::function<std::string()> input;  // the input structure (default: crambin)
    char const* option;                  // an option whose file is `option_file`, or null
    std::function<std::string()> option_file;
    int status;
    char const* message;  // a piece of what the run prints
    Output output = Output::NewFile;
    std::vector<std::string> more = {};  // words after the options
    // A further check of what the run printed and of the model it wrote.
    std::function<void(std::string const& printed, std::string const& model)> check = nullptr;
    unsigned long memory_limit = 0;  // bytes of address space, 0: no limit
    // Standard output and error read apart: the message is looked for in both, and no
    // warning or error may stand on standard output, which carries only the log.
    bool streams_apart = false;
};

constexpr char kParameters[] = "[RotLib]\nInterpolation = NO\n";
constexpr char kOutputIsInput[] = "writing the model would destroy it";

// Crambin with the given residue renumbered as `number` with an insertion code.
std::string WithInsertionCode(int residue, char const* number_and_code) {
    return CrambinLines(Any, [&](std::string l) {
        if (InResidue(l, residue)) l.replace(22, 5, number_and_code);
        return l;
    });
}

// Crambin with every atom moved along x so that the smallest x is `lowest`.
std::string ShiftedCrambin(double lowest) { return AtomsMovedAlongX(Crambin(), lowest); }

// Crambin's atom lines without their element columns, 100 A away from crambin (a frame
// may not lie on the structure).
std::string WithoutElements() {
    std::istringstream in(AtomsMovedAlongX(Crambin(), 100.0));
    std::string out;
    for (std::string l; std::getline(in, l);) {
        if (l.size() > 76) l.replace(76, 2, "  ");
        out += l + "\n";
    }
    return out;
}

// Crambin as an mmCIF file, the form the PDB gives by default: a data block whose atom
// lines also begin with ATOM.
std::string CrambinAsMmcif() {
    std::string text = "data_1CRN\n#\nloop_\n";
    for (char const* item : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
                             "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x",
                             "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "pdbx_formal_charge", "auth_seq_id",
                             "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num"})
        text += std::string("_atom_site.") + item + "\n";
    std::istringstream in(CrambinLines(IsAtom));
    for (std::string l; std::getline(in, l);) {
        auto const word = [&l](std::size_t first, std::size_t count) {
            std::string w = l.substr(first, count);
            w.erase(0, w.find_first_not_of(' '));
            return w.erase(w.find_last_not_of(' ') + 1);
        };
        std::string const name = word(12, 4), residue = word(17, 3), number = word(22, 4);
        text += "ATOM   " + word(6, 5) + " " + word(76, 2) + " " + name + " . " + residue + " A 1 " + number + " ? " +
                word(30, 8) + " " + word(38, 8) + " " + word(46, 8) + " " + word(54, 6) + " " + word(60, 6) + " ? " +
                number + " " + residue + " A " + name + " 1\n";
    }
    return text + "#\n";
}

// Chain A of HIV protease 1HPX, and the whole complex (both chains, the inhibitor and
// waters).
std::string ProteaseChainA() {
    std::istringstream in(ReadText(DevStructure("1HPX.pdb")));
    std::string out;
    for (std::string l; std::getline(in, l);)
        if (IsAtom(l) && l[21] == 'A') out += l + "\n";
    return out;
}
std::string ProteaseComplex() { return ReadText(DevStructure("1HPX.pdb")); }

// Crambin's SER 11 as a HETATM residue of phosphoserine (without its phosphate).
std::string ChangeResidue11ToPhosphoserine() {
    return CrambinLines(Any, [](std::string l) { return InResidue(l, 11) ? "HETATM" + l.substr(6, 11) + "SEP" + l.substr(20) : l; });
}

// Crambin's SER 11 as phosphoserine written as ATOM records, with its phosphate or without.
std::string PhosphoserineAsAtomRecords(bool phosphate) {
    return CrambinLines(Any, [phosphate](std::string l) {
        if (!InResidue(l, 11)) return l;
        l.replace(17, 3, "SEP");
        if (!phosphate || l.substr(12, 4) != " OG ") return l;
        std::string lines = l;
        for (char const* name : {" P  ", " O1P", " O2P", " O3P"})
            lines += "\n" + MovedAlongX(std::string(l).replace(12, 4, name).replace(76, 2, name[1] == 'P' ? " P" : " O"), 1.5);
        return lines;
    });
}

// Crambin written twice, 40 A apart, as two chains that nothing tells apart: the chain
// column and the segment ids blank, the second chain's residues numbered as the first's.
std::string CrambinTwiceWithBlankChains() {
    auto const blank = [](double shift) {
        return CrambinLines(IsAtom, [shift](std::string l) { return MovedAlongX(l.replace(21, 1, " "), shift); });
    };
    return blank(0) + "TER\n" + blank(40) + "TER\nEND\n";
}

// The residues of a structure's atom lines in order, each as its name, chain and number
// ("SERA  11").
std::vector<std::string> ResidueNames(std::string const& text) {
    std::vector<std::string> names;
    for (std::string const& line : Lines(text, "ATOM  ")) {
        std::string const residue = line.substr(17, 3) + line.substr(21, 5);
        if (names.empty() || names.back() != residue) names.push_back(residue);
    }
    return names;
}

// The model holds crambin's 46 residues and no chain was read from a segment id.
void ExpectOneChainOfCrambin(std::string const& printed, std::string const& model) {
    EXPECT_EQ(printed.find("Segment"), std::string::npos) << printed;
    EXPECT_EQ(ResidueOrder(AtomLines(ReadText(model))).size(), 46u);
}

// The model holds both chains of CrambinTwiceAsSegments, each atom with the blank chain
// column and the segment id it was read with.
std::function<void(std::string const&, std::string const&)> ExpectCrambinTwiceWithSegments(std::string first,
                                                                                            std::string second) {
    return [first, second](std::string const&, std::string const& model) {
        std::vector<std::string> const lines = Lines(ReadText(model), "ATOM  ");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(ResidueOrder(AtomLines(ReadText(model))).size(), 92u);
        std::size_t firsts = 0, seconds = 0;
        for (std::string const& line : lines) {
            EXPECT_EQ(line[21], ' ') << line;
            firsts += line.substr(72, 4) == first;
            seconds += line.substr(72, 4) == second;
        }
        EXPECT_EQ(firsts, seconds);
        EXPECT_EQ(firsts + seconds, lines.size());
    };
}

// The model holds every residue of crambin but residue A 11, in their order.
void ExpectCrambinModelWithoutResidue11(std::string const&, std::string const& model) {
    std::vector<std::string> expected;
    for (std::string const& residue : ResidueNames(Crambin()))
        if (residue.substr(3) != "A  11") expected.push_back(residue);
    EXPECT_EQ(ResidueNames(ReadText(model)), expected);
}

// 4DFR's methotrexate of chain A as HETATM records, moved 60 A away; its glutamate part
// has an N, CA and C.
std::string MethotrexateOfChainA() {
    std::string ligand;
    std::istringstream in(ReadText(DevStructure("4DFR.pdb")));
    for (std::string l; std::getline(in, l);)
        if (l.starts_with("HETATM") && l.substr(17, 5) == "MTX A") ligand += MovedAlongX(l, 60.0) + "\n";
    return ligand;
}

// Crambin as a simulation package writes it: a ligand as HETATM records, then waters of
// the same chain as ATOM records, with no TER line between them.
std::string CrambinWithALigandBeforeItsSolvent() {
    return CrambinLines(IsAtom) + MethotrexateOfChainA() +
           "ATOM    400  O   HOH A 201      20.000  20.000  20.000  1.00  0.00           O\n"
           "ATOM    401  O   HOH A 202      25.000  20.000  20.000  1.00  0.00           O\n";
}

// Crambin written as CHARMM writes it (the chain column blank, the segment id CRNA, read
// as chain A), with a ligand of chain A as HETATM records.
std::string CrambinSegmentWithALigandOfChainA() {
    return CrambinLines(IsAtom, [](std::string l) { return l.replace(21, 1, " ").replace(72, 4, "CRNA"); }) + "TER\n" +
           MethotrexateOfChainA();
}

constexpr char kAtomWaters[] =
    "ATOM    400  O   HOH W   1      20.000  20.000  20.000  1.00  0.00           O\n"
    "ATOM    401  OW  SOL W   2      25.000  20.000  20.000  1.00  0.00           O\n"
    "ATOM    402  HW1 SOL W   2      25.500  20.000  20.000  1.00  0.00           H\n"
    "ATOM    403  O   HOH W   3      20.000  25.000  20.000  1.00  0.00           O\n";

void ExpectModelInPrinted(std::string const& printed, std::string const&) {
    EXPECT_NE(printed.find("\nATOM      1  N   THR A   1"), std::string::npos) << printed;
    EXPECT_EQ(Count(printed, "\nTER"), 1u);
}

std::vector<Case> const& Cases() {
    static std::vector<Case> const cases = {
        // A structure no residue of which can be modelled is refused before anything is loaded.
        {"EmptyFile", [] { return ""; }, nullptr, nullptr, 1, kNoBackbone},
        {"HeaderLinesOnly", [] { return CrambinLines([](auto const& l) { return !IsAtom(l); }); }, nullptr, nullptr,
         1, kNoBackbone},
        {"BinaryGarbage", [] { return Binary(5000); }, nullptr, nullptr, 1,
         "\nError: Line 1 of the PDB file \"input.pdb\" holds a NUL byte in column 1: a PDB file is text\n"},
        // A NUL byte used to hide the next line: the first atom was lost without a word.
        {"NulByteBeforeAnAtomLine", [] { return ChangeRecord("SCALE3", [](std::string l) { return l.replace(10, 1, 1, '\0'); }); },
         nullptr, nullptr, 1, "\nError: Line 272 of the PDB file \"input.pdb\" holds a NUL byte in column 11"},
        {"NulByteInTheChainColumn", [] { return ChangeResidue10([](std::string l) { return l.replace(21, 1, 1, '\0'); }); },
         nullptr, nullptr, 1, "\nError: Line 332 of the PDB file \"input.pdb\" holds a NUL byte in column 22"},
        {"ParameterFileGivenAsTheStructure", [] { return std::string(kParameters); }, nullptr, nullptr, 1,
         "\nError: No residue of input.pdb has a complete backbone: it holds no ATOM record (HETATM records are not "
         "read)\n"},
        {"ScaleRecordNumberedFour", [] { return ChangeRecord("SCALE3", [](std::string l) { return l.replace(5, 1, "4"); }); },
         nullptr, nullptr, 1,
         "\nError: Line 272 of the PDB file \"input.pdb\" cannot be read: a SCALE record is numbered 1, 2 or 3 in "
         "column 6, not '4'"},
        {"BlankAtomName", [] { return ChangeResidue10([](std::string l) { return l.substr(12, 4) == " CZ " ? l.replace(12, 4, "    ") : l; }); },
         nullptr, nullptr, 1,
         "\nError: Line 340 of the PDB file \"input.pdb\" holds '    ' in columns 13-16 (residue A  10 ), which is "
         "not an atom name"},
        // The line is named also where a segment id tells the chain apart.
        {"BlankAtomNameInASegment",
         [] {
             return CrambinLines(Any, [](std::string l) {
                 if (!IsAtom(l)) return l;
                 if (InResidue(l, 10) && l.substr(12, 4) == " CZ ") l.replace(12, 4, "    ");
                 return l.replace(21, 1, " ").replace(72, 4, "CRN ");
             });
         },
         nullptr, nullptr, 1,
         "\nError: Line 340 of the PDB file \"input.pdb\" holds '    ' in columns 13-16 (residue N  10 ), which is "
         "not an atom name"},
        {"CAAtomsOnly", [] { return CrambinLines([](auto const& l) { return IsAtom(l) && l.substr(12, 4) == " CA "; }); },
         nullptr, nullptr, 1,
         "\nError: No residue of input.pdb has a complete backbone (N, CA, C and O at bonding distances): all 46 are "
         "left out of the model, the first, residue A 1, as its backbone is incomplete\n"},
        {"SingleResidue", [] { return CrambinLines([](auto const& l) { return InResidue(l, 5); }); }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},
        {"LinesCutShort", [] { return CrambinLines(IsAtom, [](std::string l) { return l.substr(0, 40); }); }, nullptr,
         nullptr, 1, kNoBackbone},
        // Atom lines that are all malformed (their fields a column to the right, as in a
        // file written by a script) are no file without atom lines (so it was refused).
        {"AtomLinesAllMalformed", [] { return CrambinLines(IsAtom, [](std::string l) { return l.insert(22, " "); }); },
         nullptr, nullptr, 1,
         "\nError: No residue of input.pdb has a complete backbone: every one of its 327 atom lines is malformed, the "
         "first on line 1 (each is named in a warning above)\n"},
        {"FileCutMidLine", [] { return Crambin().substr(0, Crambin().find("ATOM    200") + 40); }, nullptr, nullptr, 0,
         "Saving_to_PDB_file"},
        // The warnings about a malformed line name the file and the line (crambin's first
        // atom stands on line 273, the CA of residue 10 on line 333).
        {"OverLongLines", [] { return CrambinLines(Any, [](std::string l) { return l + std::string(300, 'x'); }); },
         nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 273: The following PDB ATOM record is too long. Symbols after 220'th "
         "position will be ignored:\nATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79           N  xxx",
         Output::NewFile, {}, [](std::string const& printed, std::string const&) {
             EXPECT_NE(printed.find("Saving_to_PDB_file"), std::string::npos);
         }},
        {"LettersInNumberColumns", [] { return ChangeResidue10([](std::string l) { return WithCoordinate(l, " CA ", "  abc.de"); }); },
         nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 333: The following PDB ATOM record is malformed and will be ignored:\n"
         "ATOM     61  CA  ARG A  10      abc.de   4.609   8.837  1.00  3.38           C  \n\n",
         Output::NewFile, {}, [](std::string const& printed, std::string const&) {
             EXPECT_NE(printed.find("Residue \"A  10 \" will be ignored"), std::string::npos);
         }},
        // A line left out for its coordinates gets one warning, not a second for its occupancy.
        {"LettersInTheCoordinatesAndTheOccupancy",
         [] { return ChangeResidue10([](std::string l) { return l.substr(12, 4) == " CA " ? WithCoordinate(l, " CA ", "  abc.de").replace(54, 6, "  x.xx") : l; }); },
         nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 333: The following PDB ATOM record is malformed and will be ignored:\n",
         Output::NewFile, {}, [](std::string const& printed, std::string const&) {
             EXPECT_EQ(printed.find("supplementry"), std::string::npos) << printed;
         }},
        {"LettersInTheOccupancyColumns",
         [] { return ChangeResidue10([](std::string l) { return l.substr(12, 4) == " CA " ? l.replace(54, 6, "  x.xx") : l; }); },
         nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 333: The following PDB ATOM record is malformed in the supplementry "
         "section:\nATOM     61  CA  ARG A  10       8.496   4.609   8.837  x.xx  3.38           C  \nIts occupancy (columns "
         "55-60) is not a number: the atom is kept, without an occupancy and a temperature factor\n"},
        {"LettersInTheFrameCoordinates", nullptr, "-f",
         [] { return "HETATM    1  O   HOH W   1      20.000  20.000  20.000  1.00  0.00           O\n"
                     "HETATM    2  O   HOH W   2      20.000  2o.000  20.000  1.00  0.00           O\n"; },
         0,
         "\nWarning: file \"option.txt\", line 2: The following PDB ATOM record is malformed and will be ignored:\n"
         "HETATM    2  O   HOH W   2      20.000  2o.000  20.000  1.00  0.00           O\n\n"},
        {"NaNCoordinates", [] { return ChangeResidue10([](std::string l) { return WithCoordinate(l, " N  ", "     nan"); }); },
         nullptr, nullptr, 0, "Residue \"A  10 \" will be ignored"},
        {"HugeCoordinates", [] { return ChangeResidue10([](std::string l) { return WithCoordinate(l, " C  ", " 9.9e37 "); }); },
         nullptr, nullptr, 0, "Residue \"A  10 \" will be ignored"},
        {"AllAtomsAtOnePosition",
         [] { return CrambinLines(Any, [](std::string const& l) {
             return IsAtom(l) ? std::string(l).replace(30, 24, "   1.000   1.000   1.000") : l;
         }); },
         nullptr, nullptr, 1,
         "\nError: No residue of input.pdb has a complete backbone (N, CA, C and O at bonding distances): all 46 are "
         "left out of the model, the first, residue A 1, as its backbone atoms are not at bonding distances\n"},
        {"DuplicateAtoms",
         [] { return CrambinLines(Any, [](std::string l) { return InResidue(l, 10) ? l + "\n" + l : l; }); }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},
        {"UnknownResidueAmongKnownOnes", [] { return ChangeResidue10([](std::string l) { return l.replace(17, 3, "XYZ"); }); },
         nullptr, nullptr, 0,
         "\nUnable to derive aminoacid type for residue \"A  10 \". Rotamers were not created (file \"input.pdb\", line "
         "332: XYZ is none of the 20 amino acids): the residue is left out of the model"},
        {"UnknownResiduesOnly", [] { return CrambinLines(Any, [](std::string const& l) {
             return IsAtom(l) ? std::string(l).replace(17, 3, "XYZ") : l;
         }); },
         nullptr, nullptr, 1,
         "\nError: No residue of input.pdb is of a known amino-acid type: the 46 with a complete backbone are of none "
         "of the 20 amino acids\n"},
        {"ResidueMissingABackboneAtom", [] { return CrambinLines([](auto const& l) { return !(InResidue(l, 10) && l.substr(12, 4) == " O  "); }); },
         nullptr, nullptr, 0,
         "\nWarning: Residue \"A  10 \" will be ignored beacause it's backbone is incomplete (file \"input.pdb\": it has "
         "no O atom)\n"},
        {"ResidueWithABackboneBondTooLong",
         [] { return ChangeResidue10([](std::string l) { return l.substr(12, 4) == " C  " ? MovedAlongX(l, 3.0) : l; }); },
         nullptr, nullptr, 0,
         "\nWarning: Residue \"A  10 \" will be ignored because its backbone atoms are not at bonding distances (file "
         "\"input.pdb\": CA-C is "},
        {"UnknownSpaceGroupWithCrystalSymmetry",
         [] { return CrambinLines(Any, [](std::string const& l) {
             return l.starts_with("CRYST1") ? std::string(l).replace(55, 10, "Q 9 9 9   ") : l;
         }); },
         "-#", nullptr, 1,
         "\nError: The crystal records of the PDB file \"input.pdb\" give no crystal symmetry for -#: \"Q 9 9 9\" is "
         "unknown crystal symmetry group\n"},
        {"NoCrystalRecordWithCrystalSymmetry", [] { return CrambinLines([](auto const& l) { return l.rfind("CRYST1", 0) != 0; }); },
         "-#", nullptr, 1, "\nError: The PDB file \"input.pdb\" has no CRYST1 record, from which -# takes the crystal symmetry"},
        {"UnreadableCellWithCrystalSymmetry", [] { return ChangeRecord("CRYST1", [](std::string l) { return l.replace(6, 9, "      abc"); }); },
         "-#", nullptr, 1,
         "\nError: Line 266 of the PDB file \"input.pdb\" holds a CRYST1 record that cannot be read, from which -# takes "
         "the crystal symmetry: "},
        {"UnreadableScaleRowWithCrystalSymmetry", [] { return ChangeRecord("SCALE1", [](std::string l) { return l.replace(10, 10, "       nan"); }); },
         "-#", nullptr, 1,
         "\nError: Line 270 of the PDB file \"input.pdb\" holds a SCALE1 record that cannot be read, from which -# takes "
         "the crystal symmetry: "},
        {"FlatCellWithCrystalSymmetry", [] { return ChangeRecord("CRYST1", [](std::string l) { return l.replace(47, 7, " 180.00"); }); },
         "-#", nullptr, 1, "\nError: The crystal records of the PDB file \"input.pdb\" give no crystal symmetry for -#: "},
        {"NoAtomWithCrystalSymmetry", [] { return CrambinLines([](auto const& l) { return !IsAtom(l); }); }, "-#",
         nullptr, 1, "it holds no ATOM record"},
        // The energy check of the search warns on standard error, as every warning does.
        {"TwoChainsAtOnePlace", CrambinTwiceAtOnePlace, nullptr, nullptr, 0,
         "\nWarning: Cumulative energy mismatch (perhaps due to edge decompositions) = ", Output::NewFile, {}, nullptr,
         0, true},
        {"CarriageReturnLineEnds", [] { return CrambinLines(Any, [](std::string l) { return l + "\r"; }); }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},
        // A byte-order mark that an editor put before the first line: that line is read.
        {"ByteOrderMarkBeforeTheFirstAtom", [] { return "\xEF\xBB\xBF" + CrambinLines(IsAtom); }, nullptr, nullptr, 0,
         "Saving_to_PDB_file", Output::NewFile, {}, [](std::string const& printed, std::string const& model) {
             EXPECT_EQ(printed.find("will be ignored"), std::string::npos) << printed;
             EXPECT_EQ(ResidueOrder(AtomLines(ReadText(model))).size(), 46u);
         }},
        // Text that is not plain text is named as what it is, whichever input it is given as.
        {"StructureInUtf16", [] { return AsUtf16(Crambin()); }, nullptr, nullptr, 1,
         "\nError: The PDB file \"input.pdb\" is UTF-16 text (it begins with the byte-order mark of UTF-16), and "
         "structures are read as plain text: save it as ASCII or UTF-8\n"},
        {"StructureGzipCompressed", GzipCompressed, nullptr, nullptr, 1,
         "\nError: The PDB file \"input.pdb\" is gzip-compressed (it begins with the two bytes that mark gzip data), "
         "and structures are read as plain text: decompress it first (gunzip)\n"},
        {"FrameGzipCompressed", nullptr, "-f", GzipCompressed, 1,
         "\nError: The PDB file \"option.txt\" is gzip-compressed (it begins with the two bytes that mark gzip data)"},
        {"ParametersInUtf16", nullptr, "-p", [] { return AsUtf16(kParameters); }, 1,
         "\nError: The parameter file \"option.txt\" gives no parameters (it is UTF-16 text (it begins with the "
         "byte-order mark of UTF-16), and a parameter file is read as plain text: save it as ASCII or UTF-8)\n"},
        {"SequenceInUtf16", nullptr, "-s", [] { return AsUtf16("TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"); }, 1,
         "\nError: The sequence file \"option.txt\" is UTF-16 text (it begins with the byte-order mark of UTF-16), and "
         "Tupex4 reads plain text: save it as ASCII or UTF-8\n"},
        {"SymmetryOperatorsGzipCompressed", nullptr, "-%", GzipCompressed, 1,
         "\nError: The symmetry-operator file \"option.txt\" is gzip-compressed"},
        // A byte-order mark before the first line is skipped in every text.
        {"SequenceAfterAByteOrderMark", nullptr, "-s", [] { return "\xEF\xBB\xBFTTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 0,
         "\nSequence file has been loaded\n---------------\n\"TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\""},
        {"SymmetryOperatorsAfterAByteOrderMark", nullptr, "-%", [] { return "\xEF\xBB\xBFx 180 90 90 0 9.3 0\n"; }, 0,
         "\n1 spatial symetric closure operators have been involved\n", Output::NewFile, {},
         [](std::string const& printed, std::string const&) {
             EXPECT_EQ(printed.find("is invalid and will be skipped"), std::string::npos) << printed;
         }},
        // A file filled with zeros, as a crash leaves one, is refused at its first byte in the
        // memory a line takes: it was read whole as one line first.
        {"StructureFilledWithZeros", [] { return std::string(64ul << 20, '\0'); }, nullptr, nullptr, 1,
         "\nError: Line 1 of the PDB file \"input.pdb\" holds a NUL byte in column 1: a PDB file is text\n",
         Output::NewFile, {}, nullptr, 40000ul * 1024ul},
        // A receptor as docking tools write it: the partial charges across columns 71-76 are
        // no segment ids (each was read as a chain of its own, and the file was refused).
        {"DockingReceptorWithPartialCharges", CrambinAsDockingReceptor, nullptr, nullptr, 0, "Saving_to_PDB_file",
         Output::NewFile, {}, ExpectOneChainOfCrambin},
        {"DockingReceptorWithSignedPartialCharges", CrambinAsDockingReceptorWithSignedCharges, nullptr, nullptr, 0,
         "Saving_to_PDB_file", Output::NewFile, {}, ExpectOneChainOfCrambin},
        {"DockingReceptorWithChargesWithoutLeadingZeros", CrambinAsDockingReceptorWithoutLeadingZeros, nullptr, nullptr,
         0, "Saving_to_PDB_file", Output::NewFile, {}, ExpectOneChainOfCrambin},
        // Segment ids of any characters tell chains apart, as simulation tools write them
        // (only letters and digits did: the second chain came again after the first's
        // residues, and the file was refused).
        {"SegmentIdsWithUnderscores", [] { return CrambinTwiceAsSegments("P_A ", "P_B "); }, nullptr, nullptr, 0,
         "\nSegment P_A of input.pdb (a blank chain column, from line 1) is read as chain A\n\n"
         "Segment P_B of input.pdb (a blank chain column, from line 329) is read as chain B\n",
         Output::NewFile, {}, ExpectCrambinTwiceWithSegments("P_A ", "P_B ")},
        {"SegmentIdsWithSigns", [] { return CrambinTwiceAsSegments("P-1 ", "W+1 "); }, nullptr, nullptr, 0,
         "\nSegment P-1 of input.pdb (a blank chain column, from line 1) is read as chain 1\n\n"
         "Segment W+1 of input.pdb (a blank chain column, from line 329) is read as chain A\n",
         Output::NewFile, {}, ExpectCrambinTwiceWithSegments("P-1 ", "W+1 ")},
        // The phosphate of a serine as simulation packages patch it: its atom names, which
        // the model cannot hold, were refused as no atom names.
        {"PatchedPhosphoserine", CrambinWithPatchedPhosphoserine, nullptr, nullptr, 0, "Saving_to_PDB_file",
         Output::NewFile, {}, [](std::string const&, std::string const& model) {
             std::string const text = ReadText(model);
             EXPECT_EQ(text.find("O1P"), std::string::npos);
             EXPECT_NE(text.find(" OG  SER A   6"), std::string::npos);
             EXPECT_EQ(ResidueOrder(AtomLines(text)).size(), 46u);
         }},
        // The PDB's homoserine, named as a force field names a histidine, holds no
        // histidine's atoms (its OD): it was modelled as histidine without a word.
        {"HomoserineNamedLikeAHistidine",
         [] {
             return CrambinLines([](std::string const& l) { return !InResidue(l, 10) || l.substr(12, 4) == " N  " ||
                                                                   l.substr(12, 4) == " CA " || l.substr(12, 4) == " C  " ||
                                                                   l.substr(12, 4) == " O  " || l.substr(12, 4) == " CB " ||
                                                                   l.substr(12, 4) == " CG " || l.substr(12, 4) == " CD "; },
                                 [](std::string l) {
                                     if (!InResidue(l, 10)) return l;
                                     l = "HETATM" + l.substr(6).replace(11, 3, "HSE");
                                     return l.substr(12, 4) == " CD " ? l.replace(12, 4, " OD ").replace(76, 2, " O") : l;
                                 });
         },
         nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 332: residue A  10  (HSE) is a modified amino acid in its chain, which is "
         "not modelled: it is left out of the model",
         Output::NewFile, {}, [](std::string const&, std::string const& model) {
             EXPECT_EQ(ResidueOrder(AtomLines(ReadText(model))).size(), 45u);
         }},
        // An amino acid written as HETATM records needs its number as its ATOM records
        // would: it was left out without a word.
        {"AminoAcidAsHetatmWithoutItsNumber",
         [] { return ChangeResidue10([](std::string l) { return "HETATM" + l.substr(6).replace(16, 4, "    "); }); },
         nullptr, nullptr, 1,
         "\nError: Line 332 of the PDB file \"input.pdb\" cannot be read: the residue number in columns 23-26, '    ', "
         "is not a decimal number from -999 to 9999"},
        // Models without ENDMDL lines: the second MODEL line ends the first model, whose
        // atoms alone are read (no warning for each atom the second model moves).
        {"SecondModelWithoutEndmdl",
         [] { return "MODEL        1\n" + CrambinLines(IsAtom) + "MODEL        2\n" + CrambinLines(IsAtom, [](std::string l) {
             return MovedAlongX(l, 0.5);
         }); },
         nullptr, nullptr, 0, "Saving_to_PDB_file", Output::NewFile, {},
         [](std::string const& printed, std::string const&) { EXPECT_EQ(Count(printed, "Warning"), 0u) << printed; }},
        {"EmptyFirstModel", [] { return "MODEL        1\nENDMDL\nMODEL        2\n" + CrambinLines(IsAtom) + "ENDMDL\n"; },
         nullptr, nullptr, 0, "Saving_to_PDB_file"},
        // Two files joined (cat a.pdb b.pdb): the first one ends with END, and only it is read.
        {"AtomsAfterTheEndRecord",
         [] { return Crambin() + CrambinLines(IsAtom, [](std::string l) {
             char number[16];
             std::snprintf(number, sizeof number, "%4d", ResidueNumber(l) + 100);
             return MovedAlongX(l.substr(0, 22) + number + l.substr(26), 40.0);
         }); },
         nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 608: the file ends with this END record; the ATOM records after it are "
         "not read\n",
         Output::NewFile, {}, [](std::string const& printed, std::string const& model) {
             EXPECT_EQ(Count(printed, "Warning"), 1u) << printed;
             EXPECT_EQ(ResidueOrder(AtomLines(ReadText(model))).size(), 46u);
         }},
        {"LastLineWithoutLineEnd", [] { std::string t = CrambinLines(IsAtom); t.pop_back(); return t; }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},
        // Nucleotides written as ATOM records: one warning per residue name (each residue
        // was also named as of an unknown type).
        {"DnaChains", [] { return ReadText(DevStructure("1BC8.pdb")); }, nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 385: 5 residues named DT (the first \"A   1 \", on this line) will be "
         "ignored because they are not amino acids\n",
         Output::NewFile, {}, [](std::string const& printed, std::string const&) {
             EXPECT_EQ(Count(printed, "will be ignored because they are not amino acids"), 4u) << printed;
             EXPECT_EQ(printed.find("unknown residue type"), std::string::npos) << printed;
         }},
        // A modified amino acid in the chain is named and left out; every other residue
        // keeps its own type.
        {"ModifiedResidueInTheChain", [] { return ChangeResidue11ToPhosphoserine(); }, nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 343: residue A  11  (SEP) is a modified amino acid in its chain, which is "
         "not modelled: it is left out of the model\n",
         Output::NewFile, {}, ExpectCrambinModelWithoutResidue11},
        // Its C as far out as a coordinate may lie: it still bonds by its N.
        {"ModifiedResidueInTheChainWithAFarAtom",
         [] {
             return CrambinLines(Any, [](std::string l) {
                 if (!InResidue(l, 11)) return l;
                 if (l.substr(12, 4) == " C  ") l.replace(30, 8, "    1e37");
                 return "HETATM" + l.substr(6, 11) + "SEP" + l.substr(20);
             });
         },
         nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 343: residue A  11  (SEP) is a modified amino acid in its chain, which is "
         "not modelled: it is left out of the model\n"},
        // With a sequence file it is a residue left out: the letters cannot be laid on
        // the residues.
        {"ModifiedResidueInTheChainWithASequence", [] { return ChangeResidue11ToPhosphoserine(); }, "-s",
         [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 1,
         "\nError: The sequence file \"option.txt\" cannot be laid on the structure: its letters follow the 46 residues of "
         "the input in order, but 1 of them is left out of the model (residue A 11, as it is a modified "
         "amino acid that is not modelled): a sequence file needs every residue of the input modelled\n"},
        // A modified amino acid written as ATOM records is named and left out as a HETATM
        // one is (phosphoserine was modelled as serine without a word; with its phosphate
        // the file was refused for the name O1P, one of a residue that is not modelled).
        {"PhosphoserineAsAtomRecords", [] { return PhosphoserineAsAtomRecords(false); }, nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 343: residue A  11  (SEP) is a modified amino acid in its chain, which is "
         "not modelled: it is left out of the model\n",
         Output::NewFile, {}, ExpectCrambinModelWithoutResidue11},
        {"PhosphoserineAsAtomRecordsWithItsPhosphate", [] { return PhosphoserineAsAtomRecords(true); }, nullptr, nullptr,
         0,
         "\nWarning: file \"input.pdb\", line 343: residue A  11  (SEP) is a modified amino acid in its chain, which is "
         "not modelled: it is left out of the model\n"},
        {"PhosphoserineAsAtomRecordsWithASequence", [] { return PhosphoserineAsAtomRecords(true); }, "-s",
         [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 1,
         "\nError: The sequence file \"option.txt\" cannot be laid on the structure: its letters follow the 46 residues of "
         "the input in order, but 1 of them is left out of the model (residue A 11, as it is a modified "
         "amino acid that is not modelled)"},
        // Whatever its neighbours: with SER 10 and ASN 12 deleted, the HETATM SEP 11 is
        // still a residue of its chain (every letter after it landed on its neighbour).
        {"ModifiedResidueWithoutNeighboursWithASequence",
         [] {
             return CrambinLines([](std::string const& l) { return !InResidue(l, 10) && !InResidue(l, 12); },
                                 [](std::string l) { return InResidue(l, 11) ? "HETATM" + l.substr(6, 11) + "SEP" + l.substr(20) : l; });
         },
         "-s", [] { return "TTCCPSIVASFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 1,
         "\nError: The sequence file \"option.txt\" cannot be laid on the structure: its letters follow the 44 residues of "
         "the input in order, but 1 of them is left out of the model (residue A 11, as it is a modified "
         "amino acid that is not modelled)"},
        // Two chains told apart neither by chain nor by segment id: the second was read
        // into the first one's residues, each of its atoms dropped with a warning.
        {"ChainsToldApartByNothing", CrambinTwiceWithBlankChains, nullptr, nullptr, 1,
         "\nError: Line 329 of the PDB file \"input.pdb\" cannot be read: residue     1  (THR) comes again after other "
         "residues, with its atom ' N  ', which line 1 gave already (residues are told apart by chain, number and "
         "insertion code, and by segment id where the chain column is blank)\n"},
        // The segment's chain gives way to a chain column met later (the file was refused there).
        {"SegmentReadAsAChainTheFileNamesLater",
         [] {
             return CrambinLines(IsAtom, [](std::string l) {
                 return ResidueNumber(l) <= 23 ? l.replace(21, 1, " ").replace(72, 4, "SA  ") : l;
             });
         },
         nullptr, nullptr, 0, "\nSegment SA of input.pdb (a blank chain column, from line 1) is read as chain B\n",
         Output::NewFile, {}, [](std::string const&, std::string const& model) {
             EXPECT_EQ(ResidueOrder(AtomLines(ReadText(model))).size(), 46u);
         }},
        // The warning names the file and the line, as every warning about a line does.
        {"AtomRedefinedElsewhere",
         [] {
             return CrambinLines(Any, [](std::string l) {
                 return InResidue(l, 10) && l.substr(12, 4) == " CA " ? l + "\n" + MovedAlongX(l, 0.5) : l;
             });
         },
         nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 334: Inconsistent redefinition of the ATOM. The following line will be "
         "ignored:\nATOM     61  CA  ARG A  10       8.996   4.609   8.837  1.00  3.38           C  \n\n"},
        // Waters as a simulation package writes them, as ATOM records: named, and given
        // no letter of a sequence file.
        {"WatersAsAtomRecords", [] { return CrambinLines(IsAtom) + kAtomWaters; }, nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 328: 2 residues named HOH (the first \"W   1 \", on this line) will be "
         "ignored because they are not amino acids\n",
         Output::NewFile, {}, [](std::string const& printed, std::string const& model) {
             EXPECT_NE(printed.find("\nWarning: file \"input.pdb\", line 329: residue \"W   2 \" (SOL) will be ignored "
                                    "because it is not an amino acid\n"), std::string::npos) << printed;
             EXPECT_EQ(printed.find("backbone"), std::string::npos) << printed;
             EXPECT_EQ(printed.find("unknown residue type"), std::string::npos) << "one warning per name\n" << printed;
             EXPECT_EQ(ResidueNames(ReadText(model)), ResidueNames(Crambin()));
         }},
        // A ligand is no residue of the chain for the solvent's ATOM records after it (it
        // was named as a modified amino acid in its chain, and refused with -s).
        {"LigandBeforeTheSolventAsAtomRecords", CrambinWithALigandBeforeItsSolvent, nullptr, nullptr, 0,
         "\nWarning: file \"input.pdb\", line 361: 2 residues named HOH (the first \"A 201 \", on this line) will be "
         "ignored because they are not amino acids\n",
         Output::NewFile, {}, [](std::string const& printed, std::string const& model) {
             EXPECT_EQ(printed.find("modified amino acid"), std::string::npos) << printed;
             EXPECT_EQ(ResidueNames(ReadText(model)), ResidueNames(Crambin()));
         }},
        {"LigandBeforeTheSolventAsAtomRecordsWithASequence", CrambinWithALigandBeforeItsSolvent, "-s",
         [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 0, "Sequence file has been loaded"},
        // A ligand is not read whatever its chain: one of the chain a segment was read as
        // refused the file.
        {"LigandOfTheChainASegmentIsReadAs", CrambinSegmentWithALigandOfChainA, nullptr, nullptr, 0,
         "\nSegment CRNA of input.pdb (a blank chain column, from line 1) is read as chain A\n", Output::NewFile, {},
         [](std::string const&, std::string const& model) {
             EXPECT_EQ(ResidueNames(ReadText(model)).size(), 46u);
         }},
        // A segment takes the same chain whether a lettered chain comes before or after it
        // (before it, the segment was read as chain A and the file refused at chain A).
        {"SegmentAfterAChainOfItsLetter", CrambinAsChainAThenSegment, nullptr, nullptr, 0,
         "\nSegment PROA of input.pdb (a blank chain column, from line 329) is read as chain B\n", Output::NewFile, {},
         [](std::string const&, std::string const& model) {
             EXPECT_EQ(ResidueOrder(AtomLines(ReadText(model))).size(), 92u);
         }},
        {"WatersAsAtomRecordsWithASequence", [] { return CrambinLines(IsAtom) + kAtomWaters; }, "-s",
         [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 0, "Sequence file has been loaded"},
        {"SeveralModels", [] { return ReadText(DevStructure("2CE2.pdb")); }, nullptr, nullptr, 0, "Saving_to_PDB_file"},
        {"AlternateLocationsHydrogensAndMixedResidues", [] { return ReadText(DevStructure("1EJG.pdb")); }, nullptr,
         nullptr, 0, "Saving_to_PDB_file"},

        {"SequenceEmpty", nullptr, "-s", [] { return ""; }, 1, "\" holds no one-letter residue code"},
        {"SequenceGarbage", nullptr, "-s", [] { return "1234 !!\n-- ++\n"; }, 1,
         "\" holds '1' on line 1, column 1, which is not a one-letter code of the 20 amino acids"},
        {"SequenceBinary", nullptr, "-s", [] { return Binary(5000); }, 1,
         "\nError: Line 1 of the sequence file \"option.txt\" holds a NUL byte in column 1: a sequence file is text\n"},
        {"SequenceOneLongLine", nullptr, "-s",
         [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN" + std::string(30000, ' ') + "\n"; }, 0,
         "Sequence file has been loaded"},
        {"SequenceWrongLetters", nullptr, "-s", [] { return "BTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAX"; }, 1,
         "\" holds 'B' on line 1, column 1, which is not a one-letter code of the 20 amino acids"},
        {"SequenceTwoFastaRecords", nullptr, "-s",
         [] { return ">1CRN:A\nTTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n>1CRN:B\nTTCCPSIVARSN\n"; }, 1,
         "\" holds more than one sequence: a second FASTA record starts on line 3"},
        {"SequenceThreeLetterCodes", nullptr, "-s",
         [] { return "THR THR CYS CYS PRO SER ILE VAL ALA ARG SER ASN PHE ASN VAL CYS ARG LEU PRO GLY THR PRO GLU ALA\n"
                     "ILE CYS ALA THR TYR THR GLY CYS ILE ILE ILE PRO GLY ALA THR CYS PRO GLY ASP TYR ALA ASN\n"; }, 1,
         "\" holds three-letter residue names (\"THR THR ...\"): the sequence is read as one-letter codes"},
        {"SequenceWithDigits", nullptr, "-s",
         [] { return "1 TTCCPSIVAR SNFNVCRLPG TPEAICATYT GCIIIPGATC PGDYAN\n"; }, 1,
         "\" holds '1' on line 1, column 1"},
        // The first fault of the file is named: the structure's first line, long before a "*".
        {"SequenceIsAPdbFile", nullptr, "-s", Crambin, 1,
         "\" holds 'O' on line 1, column 19, which is not a one-letter code of the 20 amino acids"},
        {"SequenceGoingOnAfterItsEnd", nullptr, "-s",
         [] { return "TTCCPSIVARSNFNVCRLPG*TPEAICATYTGCIIIPGATCPGDYAN\n"; }, 1,
         "\" goes on after the \"*\" that ends its sequence on line 1: 'T' on line 1, column 22\n"},
        // A lone CR ends a line as LF does: the header stays apart from the letters.
        {"SequenceWithCarriageReturnsOnly", nullptr, "-s",
         [] { return ">1CRN:A\rTTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPG\rATCPGDYAN\r"; }, 0,
         "\nSequence file has been loaded\n---------------\n\"TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\""},
        // Two megabytes of letters beyond the structure: one warning with their count.
        {"SequenceLongerThanTheStructure", nullptr, "-s",
         [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN" + std::string(2000000, 'A') + "\n"; }, 0,
         "\nWarning! The sequence of option.txt has 2000046 letters, 2000000 more than the 46 residues of the "
         "backbone: the last 2000000 are not used\n",
         Output::NewFile, {}, [](std::string const& printed, std::string const&) {
             EXPECT_EQ(Count(printed, "Warning"), 1u);
             EXPECT_LT(printed.size(), 100000u);
         }},
        // The letters follow the input's residues in order: with residue 10 left out of the
        // model, the letters after it would land on the wrong residues.
        {"SequenceOnAStructureWithAResidueLeftOut",
         [] { return CrambinLines([](auto const& l) { return !(InResidue(l, 10) && l.substr(12, 4) == " O  "); }); },
         "-s", [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 1,
         "\nError: The sequence file \"option.txt\" cannot be laid on the structure: its letters follow the 46 residues of "
         "the input in order, but 1 of them is left out of the model (residue A 10, as its backbone is "
         "incomplete): a sequence file needs every residue of the input modelled\n"},
        // A sequence of the residues the model holds is short of the residues left out:
        // the refusal names them too, so that adding letters is not tried first.
        {"SequenceOfTheModelledResiduesWithTwoResiduesLeftOut",
         [] {
             return CrambinLines([](auto const& l) { return !(InResidue(l, 10) && l.substr(12, 4) == " O  "); },
                                 [](std::string l) {
                                     return InResidue(l, 11) ? "HETATM" + l.substr(6, 11) + "SEP" + l.substr(20) : l;
                                 });
         },
         "-s", [] { return "TTCCPSIVANFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 1,
         "\nError: The sequence file \"option.txt\" holds 44 letters, fewer than the 46 residues of the structure "
         "\"input.pdb\" (one letter per residue), and cannot be laid on the structure: its letters follow the 46 "
         "residues of the input in order, but 2 of them are left out of the model (residue A 10, as its backbone is "
         "incomplete; residue A 11, as it is a modified amino acid that is not modelled): a sequence file needs "
         "every residue of the input modelled\n"},
        // Residues 1 to 25 without their O: ten are named, the others counted.
        {"SequenceOnAStructureWithManyResiduesLeftOut",
         [] {
             return CrambinLines(
                 [](auto const& l) { return !(IsAtom(l) && ResidueNumber(l) <= 25 && l.substr(12, 4) == " O  "); });
         },
         "-s", [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 1,
         "but 25 of them are left out of the model (residues A 1, A 2, A 3, A 4, A 5, A 6, A 7, "
         "A 8, A 9, A 10, each as its backbone is incomplete; and 15 more): a sequence file needs every residue "
         "of the input modelled\n"},
        {"SequenceShorterThanTheStructure", nullptr, "-s", [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDY\n"; },
         1, "\nError: The sequence file \"option.txt\" holds 44 letters, fewer than the 46 residues of the structure "
            "\"input.pdb\" (one letter per residue)\n"},
        {"ParametersEmpty", nullptr, "-p", [] { return ""; }, 1,
         "\nError: Can't locate configuration file \"option.txt\" (the file is empty)\n"},
        {"ParametersGarbage", nullptr, "-p", [] { return "garbage = [ yes\n%%%\n"; }, 1,
         "\nError: The parameter file \"option.txt\" gives no parameters (it has none of the sections of a parameter "
         "file)\n"},
        {"ParametersBinary", nullptr, "-p", [] { return Binary(5000); }, 1,
         "\nError: The parameter file \"option.txt\" gives no parameters (it holds a NUL byte on line 1, column 1: a "
         "parameter file is text)\n"},
        {"ParametersArePdb", nullptr, "-p", Crambin, 1,
         "\nError: The parameter file \"option.txt\" gives no parameters (it is a PDB file)\n"},
        {"ParametersLongLines", nullptr, "-p",
         [] { return "[RotLib]\nInterpolation = NO\n" + std::string(100000, ';') + "\nFilePath = " + std::string(5000, 'p') + "\n"; },
         1, ", the rotamer library named in \"option.txt\" (File name too long)\n"},
        {"SymmetryOperatorsEmpty", nullptr, "-%", [] { return ""; }, 1, "No symmetry operator could be read"},
        {"SymmetryOperatorsGarbage", nullptr, "-%", [] { return "rotate by ninety degrees\n"; }, 1,
         "The following movement on line 1 of option.txt is invalid and will be skipped"},
        {"SymmetryOperatorsBinary", nullptr, "-%", [] { return Binary(5000); }, 1,
         "\nError: Line 1 of the symmetry-operator file \"option.txt\" holds a NUL byte in column 1: a "
         "symmetry-operator file is text\n"},
        {"SymmetryOperatorsLongLine", nullptr, "-%", [] { return " 0 0 180 0 0 100" + std::string(2000, '7') + "\n"; }, 1,
         "No symmetry operator could be read"},
        {"SymmetryOperatorIdentity", nullptr, "-%", [] { return "x  0 0 180  0 0 100\nx  0 0 0  0 0 0\n"; }, 1,
         "Line 2 of the symmetry-operator file \"option.txt\" leaves the structure in place (within 0.001)"},
        {"SymmetryOperatorRepeated", nullptr, "-%",
         [] { return "x   10 20 30   1 2 3\ny   10 20 30.0000001   1 2 3\n"; }, 1,
         "Line 2 of the symmetry-operator file \"option.txt\" repeats the operator of line 1 (within 0.001): "
         "duplicated symmetry operators are not allowed"},
        // Six numbers make an operator; a seventh is refused, whatever follows it.
        {"SymmetryOperatorWithMoreNumbers", nullptr, "-%",
         [] { return "x  0 0 180  0 0 100\ny  1 0 0  0 1 0  0 0 1  5 6 7\n"; }, 1,
         "\nError: Line 2 of the symmetry-operator file \"option.txt\" holds more numbers than the six of an operator "
         "(three rotation angles and a translation): \"0\" follows them\n"},
        // Translations in Angstrom from -30000 to 30000 along each axis.
        {"SymmetryOperatorTranslationAtTheLimit", nullptr, "-%", [] { return "x  0 0 180  -30000 0 30000\n"; }, 0,
         "Saving_to_PDB_file"},
        {"SymmetryOperatorTranslationBeyondTheLimit", nullptr, "-%",
         [] { return "x  0 0 180  0 0 100\ny  0 0 90  0 30000.5 0\n"; }, 1,
         "\nError: Line 2 of the symmetry-operator file \"option.txt\" translates the structure by 30000.5 A along y: "
         "a translation must lie from -30000 to 30000 A along each axis, as no larger one brings an image of atoms "
         "within the PDB coordinate columns (-999.999 to 9999.999) back within them\n"},
        {"SymmetryOperatorTranslationHuge", nullptr, "-%", [] { return "x  0 0 180  -1e30 0 0\n"; }, 1,
         "translates the structure by -1e+30 A along x: a translation must lie from -30000 to 30000 A"},
        // A large file of something else gives a short report; no byte of a skipped line
        // reaches the terminal as it is.
        {"SymmetryOperatorsManyUnreadableLines", nullptr, "-%",
         [] { return "x 180 90 90 0 9.3 0\n\x1b[2Jx 1 2 3\n" + Repeat("x 1 2 3\n", 100000); }, 0,
         "\nWarning! 99981 more lines of option.txt are not named above (100001 lines in all are invalid and "
         "skipped)\n",
         Output::NewFile, {}, [](std::string const& printed, std::string const&) {
             EXPECT_EQ(Count(printed, "is invalid and will be skipped"), 20u);
             EXPECT_NE(printed.find("The following movement on line 2 of option.txt is invalid and will be skipped "
                                    "(Number 1 of the operator is missing, not finite or not a number where "),
                       std::string::npos)
                 << printed;
             EXPECT_EQ(printed.find('\x1b'), std::string::npos);
             EXPECT_LT(printed.size(), 20000u);
         }},
        // A NUL byte makes a file no text, as in every other input.
        {"SymmetryOperatorLineWithANulByte", nullptr, "-%",
         [] { return std::string("x 180 90 90 0 9.3 0\0 0\n", 23) + "x 0 0 0 0 0 50\n"; }, 1,
         "\nError: Line 1 of the symmetry-operator file \"option.txt\" holds a NUL byte in column 20: a "
         "symmetry-operator file is text\n"},
        // A lone CR ends a line as LF and CRLF do: two operators, not one.
        {"SymmetryOperatorsWithCarriageReturnsOnly", nullptr, "-%", [] { return "x 180 90 90 0 9.3 0\rx 0 0 0 0 0 50\r"; },
         0, "\n2 spatial symetric closure operators have been involved\n"},
        {"SymmetryOperatorWithoutItsTag", nullptr, "-%", [] { return "180 90 90 0 60 0\n"; }, 0,
         "\nWarning! Line 1 of the symmetry-operator file \"option.txt\" begins with a number: its first character '1' "
         "is read as the line's tag, not as part of the first angle (a line is a tag character, then six numbers)\n"},
        // The workspace counts operators in 16 bits: one more is refused before loading, at
        // the line that adds it.
        {"SymmetryOperatorsBeyondTheLimit", nullptr, "-%",
         [] {
             std::string text;
             for (int i = 1; i <= 65536; ++i)
                 text += "x 0 0 0 " + std::to_string(i % 256) + " " + std::to_string(i / 256) + " 500\n";
             return text;
         },
         1, "\nError: The symmetry-operator file \"option.txt\" holds more than 65535 operators (line 65536 adds one "
         "more), the most a run takes\n"},
        // Copies in a crystal lie apart; one an Angstrom off puts every side chain against
        // its own copy.
        {"SymmetryOperatorPuttingACopyOnTheStructure", nullptr, "-%", [] { return "x 0 0 0 1 0 0\n"; }, 1,
         "\nError: The symmetry operator 0 0 0  1 0 0 of the symmetry-operator file \"option.txt\" puts a copy of the "
         "structure onto the structure itself: the C-alpha atom of residue A   1  of the copy lies 1.00 A from that of "
         "residue A   1  (copies in a crystal lie apart, C-alpha atoms at least 2 A)\n"},
        {"CrystalCellSmallerThanTheStructure",
         [] { return CrambinLines(Any, [](std::string const& l) {
             if (l.starts_with("CRYST1")) return std::string("CRYST1    4.000    4.000    4.000  90.00  90.00  90.00 P 1           1");
             if (l.starts_with("SCALE")) {
                 std::string row = "SCALEn      0.000000  0.000000  0.000000        0.00000";
                 row[5] = l[5];
                 row.replace(10 + 10 * (l[5] - '1'), 10, "  0.250000");
                 return row;
             }
             return l;
         }); },
         "-#", nullptr, 1, "of the crystal records of \"input.pdb\" (-#) puts a copy of the structure onto the structure itself"},
        {"FrameEmpty", nullptr, "-f", [] { return ""; }, 1, "The frame file option.txt holds no atom"},
        {"FrameGarbage", nullptr, "-f", [] { return "frame atoms go here\n"; }, 1, "The frame file option.txt holds no atom"},
        {"FrameOfMalformedAtomLines", nullptr, "-f",
         [] { return "HETATM    1  O   HOH W    1      20.000  20.000  20.000  1.00  0.00           O\n"
                     "HETATM    2  O   HOH W    2      23.000  20.000  20.000  1.00  0.00           O\n"; },
         1,
         "\nError: The frame file option.txt holds no atom that can be read: every one of its 2 atom lines is "
         "malformed, the first on line 1 (each is named in a warning above)\n"},
        {"FrameBinary", nullptr, "-f", [] { return Binary(5000); }, 1,
         "\nError: Line 1 of the PDB file \"option.txt\" holds a NUL byte in column 1: a PDB file is text\n"},
        {"FrameCoordinateBeyondTheColumns", nullptr, "-f",
         [] { return "HETATM    1  O   HOH W   1      20.000  20.000  20.000  1.00  0.00           O\n"
                     "HETATM    2  O   HOH W   2    12345.67  20.000  20.000  1.00  0.00           O\n"; },
         1,
         "\nError: Atom 2 of the frame file option.txt, \" O  \" of residue W   2 , lies at x = 12345.67: a frame's "
         "coordinates must lie above -10000 and below 10000 A\n"},
        // A frame's residue numbers play no part: solvent numbered modulo 10,000 (a water and
        // an ion under one number) was refused.
        {"FrameOfSolventNumberedModulo10000", nullptr, "-f",
         [] { return "ATOM      1  OW  SOL     1      40.000  40.000  40.000  1.00  0.00\n"
                     "ATOM      2  HW1 SOL     1      40.960  40.000  40.000  1.00  0.00\n"
                     "ATOM      3  NA  NA      1      50.000  40.000  40.000  1.00  0.00\n"; },
         0, "Loading_FrameFile"},
        // So do numbers that are no decimal numbers (hybrid-36, blank): the frame was
        // refused for them.
        {"FrameOfSolventNumberedInHybrid36", nullptr, "-f",
         [] { return "ATOM      1  OW  SOL  A000      40.000  40.000  40.000  1.00  0.00\n"
                     "ATOM      2  HW1 SOL  A000      40.960  40.000  40.000  1.00  0.00\n"
                     "ATOM      3  NA  NA           50.000  40.000  40.000  1.00  0.00\n"; },
         0, "Loading_FrameFile"},
        {"FrameTooLarge", nullptr, "-f",
         [] { return Repeat("HETATM    1  O   HOH W   1      50.000  50.000  50.000  1.00  0.00           O\n", 40000); },
         1, "The frame file option.txt holds 40000 atoms: a frame may hold at most 32767 atoms"},
        {"FrameAtTheLimit", nullptr, "-f",
         [] { return Repeat("HETATM    1  O   HOH W   1      90.000  90.000  90.000  1.00  0.00           O\n", 32767); },
         0, "Loading_FrameFile"},
        {"TwoResiduesUnderOneNumber",
         [] { return CrambinLines(Any, [](std::string l) { return InResidue(l, 11) ? l.replace(22, 4, "  10") : l; }); },
         nullptr, nullptr, 1, "of the PDB file \"input.pdb\" cannot be read: residue A  10  already holds atoms of ARG "
         "under the same alternate location, and this line adds SER"},
        {"Hybrid36ResidueNumber", [] { return ChangeResidue10([](std::string l) { return l.replace(22, 4, "A000"); }); },
         nullptr, nullptr, 1, "of the PDB file \"input.pdb\" cannot be read: the residue number in columns 23-26, "
         "'A000', is not a decimal number from -999 to 9999 (hybrid-36 numbers such as A000 are not read)"},
        // Side chains built beyond x = -999.999, where the coordinate columns end.
        {"SideChainsBeyondTheCoordinateColumns", [] { return ShiftedCrambin(-999.5); }, nullptr, nullptr, 2,
         "which the PDB format cannot hold: coordinates must lie from -999.999 to 9999.999"},
        {"RoundsWithALeadingZero", nullptr, nullptr, nullptr, 0, "Saving_to_PDB_file", Output::NewFile, {"-r", "010"},
         [](std::string const& printed, std::string const&) {
             EXPECT_EQ(Count(printed, "<Timing tag = \"Deriving_Optimum\""), 10u);
         }},
        {"RoundsInHexadecimal", nullptr, nullptr, nullptr, 1,
         "The number of optimisation rounds must be a whole number of 1 or more, not \"0x10\"", Output::NewFile,
         {"-r", "0x10"}},
        {"FrameWithoutElementColumns", nullptr, "-f", WithoutElements, 0, "Loading_FrameFile", Output::NewFile, {},
         [](std::string const& printed, std::string const&) {
             EXPECT_EQ(printed.find("was not recognized"), std::string::npos) << printed;
         }},
        // A frame that holds the structure itself would have every side chain packed
        // against its own copy: refused before anything is loaded.
        {"FrameHoldingTheWholeComplex", ProteaseChainA, "-f", ProteaseComplex, 1,
         "\nError: The frame file option.txt holds atoms of the structure itself: atom 1, \" N  \" of residue A   1 , "
         "lies 0.00 A from \" N  \" of residue A   1  of input.pdb, and 396 of its 1609 atoms lie within 0.5 A of a "
         "backbone atom of the structure (a frame holds the atoms around the structure, not the structure: leave its "
         "residues out of the frame)\n"},
        {"FrameHoldingThreeResiduesOfTheStructure", nullptr, "-f",
         [] { return CrambinLines([](std::string const& l) { return IsAtom(l) && ResidueNumber(l) >= 10 && ResidueNumber(l) <= 12; }) +
                     "HETATM  400  O   HOH W   1      20.000  20.000  20.000  1.00  0.00           O\n"; },
         1,
         "\nError: The frame file option.txt holds atoms of the structure itself: atom 1, \" N  \" of residue A  10 , "
         "lies 0.00 A from \" N  \" of residue A  10  of input.pdb, and 12 of its 26 atoms lie within 0.5 A of a "
         "backbone atom of the structure"},
        // mmCIF, what the PDB gives by default, is named as such.
        {"StructureInMmcif", CrambinAsMmcif, nullptr, nullptr, 1,
         "\nError: The file \"input.pdb\" is an mmCIF file (line 1 begins \"data_1CRN\"), not a PDB file: structures "
         "are read in PDB format only\n"},
        {"FrameInMmcif", nullptr, "-f", CrambinAsMmcif, 1,
         "\nError: The file \"option.txt\" is an mmCIF file (line 1 begins \"data_1CRN\"), not a PDB file: structures "
         "are read in PDB format only\n"},

        {"SequenceInFastaForm", nullptr, "-s",
         [] { return ">1CRN:A|PDBID|CHAIN|SEQUENCE Crambin\nTTCCPSIVARSNFNVCRLPG\nTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 0,
         "\nSequence file has been loaded\n---------------\n\"TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\""},
        {"AlternateLocationsOfDifferentResidues", [] { return ReadText(DevStructure("1EJG.pdb")); }, nullptr, nullptr,
         0, "Saving_to_PDB_file", Output::NewFile, {},
         [](std::string const& printed, std::string const& model) {
             EXPECT_EQ(printed.find("Unable to derive aminoacid type"), std::string::npos) << printed;
             std::vector<std::string> const order = ResidueOrder(AtomLines(ReadText(model)));
             for (char const* residue : {"A  22", "A  25"})
                 EXPECT_NE(std::find(order.begin(), order.end(), residue), order.end()) << residue;
             std::map<int, std::string> names;
             for (AtomLine const& atom : AtomLines(ReadText(model))) names[atom.number] = atom.residue;
             EXPECT_EQ(names[22], "PRO");
             EXPECT_EQ(names[25], "LEU");
         }},
        {"DisulfideWithInsertionCode", [] { return WithInsertionCode(40, "  39A"); }, nullptr, nullptr, 0,
         "Saving_to_PDB_file", Output::NewFile, {},
         [](std::string const&, std::string const& model) {
             std::set<std::string> pairs;
             for (std::string const& line : Lines(ReadText(model), "SSBOND"))
                 pairs.insert(line.substr(15, 7) + "-" + line.substr(29, 7));
             EXPECT_EQ(pairs.count("A   39A-A    3 ") + pairs.count("A    3 -A   39A"), 1u) << ReadText(model);
         }},
        // The largest development structure takes about 165 MB of address space on one
        // thread and more with several; below 140 MB the run cannot finish on any number.
        {"MemoryRunsOut", [] { return ReadText(DevStructure("2ISK.pdb")); }, nullptr, nullptr, 2,
         "\n\nError: Memory ran out", Output::NewFile, {}, nullptr, 140000ul * 1024ul},

        {"WordThatIsNoOption", nullptr, nullptr, nullptr, 1, "\n\"b.pdb\" is not an option", Output::NewFile,
         {"b.pdb"}},
        // One value per option: a second, different one would silently replace the first.
        {"InputGivenTwice", nullptr, nullptr, nullptr, 1,
         "\nThe option -i is given twice, with \"input.pdb\" and \"other.pdb\": the run takes one value\n",
         Output::NewFile, {"-i", "other.pdb"}},
        {"CrystalSymmetryWithAnOperatorFile", nullptr, "-%", [] { return "x 180 90 90 0 9.3 0\n"; }, 1,
         "\nThe options -# (symmetry operators from the input's crystal records) and -% (a file of symmetry "
         "operators) exclude each other\n",
         Output::NewFile, {"-#"}},
        // A file named "#" is a file like any other, not the crystal records.
        {"OperatorFileNamedLikeCrystalSymmetry", nullptr, nullptr, nullptr, 1,
         "\nError: Can't read \"#\", the symmetry operators given with -% (No such file or directory)\n", Output::NewFile,
         {"-%", "#"}},
        {"RoundsBeyondTheCountsType", nullptr, nullptr, nullptr, 1,
         "\nThe number of optimisation rounds must be at most 2147483647, not \"2147483648\"\n", Output::NewFile,
         {"-r", "2147483648"}},
        {"ZeroRounds", nullptr, nullptr, nullptr, 1,
         "The number of optimisation rounds must be a whole number of 1 or more, not \"0\"", Output::NewFile,
         {"-r", "0"}},
        {"ParametersFolder", nullptr, nullptr, nullptr, 1, "\nError: Can't locate configuration file ", Output::NewFile,
         {"-p", "."}, [](std::string const& printed, std::string const&) {
             EXPECT_NE(printed.find("\nError: Can't locate configuration file \".\" (Is a directory)\n"), std::string::npos);
             EXPECT_EQ(printed.find("RotLib/Interpolation"), std::string::npos);
         }},
        {"ParametersMissing", nullptr, nullptr, nullptr, 1,
         "\nError: Can't locate configuration file \"missing.ini\" (No such file or directory)\n", Output::NewFile,
         {"-p", "missing.ini"}},

        {"OutputIsTheInput", nullptr, nullptr, nullptr, 1, kOutputIsInput, Output::Input},
        {"OutputLinksToTheInput", nullptr, nullptr, nullptr, 1, kOutputIsInput, Output::LinkToInput},
        {"OutputIsTheSequence", nullptr, "-s", [] { return "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n"; }, 1,
         kOutputIsInput, Output::OptionFile},
        {"OutputIsTheParameterFile", nullptr, "-p", [] { return std::string(kParameters); }, 1, kOutputIsInput,
         Output::OptionFile},
        {"OutputIsTheFrame", nullptr, "-f",
         [] { return "HETATM    1  O   HOH W   1      20.000  20.000  20.000  1.00  0.00           O\n"; }, 1,
         kOutputIsInput, Output::OptionFile},
        {"OutputIsTheSymmetryOperators", nullptr, "-%", [] { return " 0 0 180 0 0 100\n"; }, 1, kOutputIsInput,
         Output::OptionFile},
        {"OutputFolderMissing", nullptr, nullptr, nullptr, 1,
         "\nError: Can't open output file for writing ", Output::MissingFolder,
         {}, [](std::string const& printed, std::string const&) {
             EXPECT_NE(printed.find("/missing/model.pdb\" (No such file or directory)\n"), std::string::npos) << printed;
         }},
        {"OutputIsAFifo", nullptr, nullptr, nullptr, 0, "Saving_to_PDB_file", Output::Fifo, {},
         [](std::string const&, std::string const& model) { ExpectModelInPrinted("\n" + model, ""); }},
        {"OutputIsAFifoOfAFailedRun", [] { return ShiftedCrambin(-999.5); }, nullptr, nullptr, 2,
         "which the PDB format cannot hold", Output::Fifo, {},
         [](std::string const&, std::string const& model) { EXPECT_EQ(model, ""); }},
        {"OutputIsStandardOutput", nullptr, nullptr, nullptr, 0, "Saving_to_PDB_file", Output::StandardOutput, {},
         ExpectModelInPrinted},
        {"OutputIsALink", nullptr, nullptr, nullptr, 0, "Saving_to_PDB_file", Output::Link, {},
         [](std::string const&, std::string const& model) {
             EXPECT_TRUE(std::filesystem::is_symlink(model));
             EXPECT_NE(ReadText(model).find("\nATOM      1  N   THR A   1"), std::string::npos);
         }},
    };
    return cases;
}

// Test names show the case's name instead of its bytes.
void PrintTo(Case const& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<Case> {};

// Reads a FIFO on its own thread while the program writes it. The read end is opened
// before the program starts, so that the program always finds its reader waiting. Once
// the program has ended, the read must end too (the program closed the FIFO); a writer is
// stood in for otherwise, so that the test reports the fault instead of waiting for ever.
class FifoReader {
public:
    explicit FifoReader(std::string path)
        : path_(std::move(path)), descriptor_(open(path_.c_str(), O_RDONLY | O_NONBLOCK)),
          thread_([this] { Read(); }) {}
    ~FifoReader() {
        if (thread_.joinable()) thread_.join();
        if (descriptor_ >= 0) close(descriptor_);
    }
    // The text read; `ended` tells whether the program ended the read itself.
    std::string Finish(bool& ended) {
        for (int wait = 0; wait < 500 && !done_; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = done_;
        int const stand_in = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (stand_in >= 0) close(stand_in);
        thread_.join();
        return text_;
    }

private:
    // A read end opened without blocking reports a hang-up only after a writer has come
    // and gone, so waiting on it ends exactly when the last writer closes.
    void Read() {
        char buffer[4096];
        pollfd wanted{descriptor_, POLLIN, 0};
        while (descriptor_ >= 0 && poll(&wanted, 1, -1) >= 0) {
            ssize_t const got = read(descriptor_, buffer, sizeof buffer);
            if (got == 0) break;
            if (got > 0) text_.append(buffer, static_cast<std::size_t>(got));
            else if (errno != EAGAIN && errno != EINTR) break;
        }
        done_ = true;
    }

    std::string path_;
    int descriptor_;
    std::string text_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST_P(BadInput, EndsWithAClearMessageAndItsStatus) {
    Case const& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.memory_limit != 0) GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#endif
    ScratchFolder folder;
    std::string const input = folder.Write("input.pdb", c.input ? c.input() : Crambin());
    std::string const option_file =
        c.option_file ? folder.Write("option.txt", c.option_file()) : std::string();
    std::map<std::string, std::string> const inputs = {{input, ReadText(input)},
                                                       {option_file, ReadText(option_file)}};
    std::string model = folder / "model.pdb";
    std::unique_ptr<FifoReader> reader;
    switch (c.output) {
    case Output::NewFile: break;
    case Output::Input: model = input; break;
    case Output::OptionFile: model = option_file; break;
    case Output::LinkToInput: std::filesystem::create_symlink("input.pdb", model); break;
    case Output::MissingFolder: model = folder / "missing/model.pdb"; break;
    case Output::Fifo:
        ASSERT_EQ(mkfifo(model.c_str(), 0600), 0);
        reader = std::make_unique<FifoReader>(model);
        break;
    case Output::StandardOutput: model = "/dev/fd/1"; break;
    case Output::Link:
        folder.Write("earlier.pdb", "an earlier model\n");
        std::filesystem::create_symlink("earlier.pdb", model);
        break;
    }
    std::vector<std::string> arguments = {"-i", "input.pdb", "-o", model};
    if (c.option != nullptr) arguments.push_back(c.option);
    if (c.option_file) arguments.push_back("option.txt");
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    auto const run = c.streams_apart ? RunProgramSeparately(arguments, folder / "")
                                     : RunProgram(arguments, folder / "", Tupex4Path(), 300, c.memory_limit);
    std::string const printed = run.output + run.errors;
    bool read_ended = true;
    std::string const written = reader ? reader->Finish(read_ended) : std::string();
    EXPECT_TRUE(read_ended) << "a reader of the output FIFO is left waiting";

    EXPECT_EQ(run.status, c.status) << printed;
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    if (c.streams_apart) {
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        for (char const* word : {"Warning", "Error"}) EXPECT_EQ(run.output.find(word), std::string::npos) << run.output;
    }
    // What a file holds never reaches an internal check of the program.
    for (char const* internal : {"Assertion of", "nternal inconsistency"})
        EXPECT_EQ(printed.find(internal), std::string::npos) << printed;
    for (auto const& [path, text] : inputs) EXPECT_EQ(ReadText(path), text) << path << " is an input";
    if (c.output == Output::NewFile || c.output == Output::MissingFolder) {
        EXPECT_EQ(Exists(model), c.status == 0);
    }
    if (c.status == 1) {
        EXPECT_EQ(printed.find("<Timing"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("Using rotamer library"), std::string::npos) << "refused after loading";
    }
    EXPECT_EQ(printed.find("runtime error"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Sanitizer"), std::string::npos) << printed;
    if (c.check) c.check(printed, c.output == Output::Fifo ? written : model);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(Cases()),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(BadInput, OverLongPathsEndWithAMessage) {
    ScratchFolder folder;
    std::string const long_name = std::string(5000, 'x') + ".pdb";
    auto run = RunProgram({"-i", long_name, "-o", folder / "model.pdb"}, folder / "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(", the input structure given with -i (File name too long)\n"), std::string::npos);
    EXPECT_FALSE(Exists(folder / "model.pdb"));

    run = RunProgram({"-i", DevStructure("1CRN.pdb"), "-o", folder / long_name}, folder / "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("File name too long"), std::string::npos) << run.output;
}

// The build's rotamer library with records changed. ARG (code 0) is the first type of the
// file: its records follow the 280-byte header, bin after bin, `rotamers` per bin.
struct ArgRecords {
    std::string library = ReadText(std::filesystem::path(Tupex4Path()).parent_path() / "bbDepRotLib.bin");
    std::size_t rotamers = 0;

    ArgRecords() {
        std::int16_t count = 0;
        std::memcpy(&count, library.data() + 30, 2);
        rotamers = static_cast<std::size_t>(count);
    }
    std::size_t Offset(std::size_t bin, std::size_t k) const { return 280 + 28 * (bin * rotamers + k); }
    char* Record(std::size_t bin, std::size_t k) { return library.data() + Offset(bin, k); }
    // Calls change(record, bin, k) for every ARG record.
    std::string Changed(std::function<void(char*, std::size_t, std::size_t)> const& change) {
        for (std::size_t bin = 0; bin < 1296; ++bin)
            for (std::size_t k = 0; k < rotamers; ++k) change(Record(bin, k), bin, k);
        return library;
    }
};

float Probability(char const* record) {
    float value = 0;
    std::memcpy(&value, record, 4);
    return value;
}

void SetProbability(char* record, float value) { std::memcpy(record, &value, 4); }

// The library with `rotamers` made-up VAL rotamers per bin, of equal probability.
std::string WithValRotamers(std::string const& library, std::int16_t rotamers) {
    constexpr std::size_t kVal = 17;  // VAL's code; the types stand in code order
    std::size_t offset = 280;
    std::int16_t val_count = 0;
    for (std::size_t code = 0; code < kVal; ++code) {
        std::int16_t count = 0;
        std::memcpy(&count, library.data() + 30 + 4 * code, 2);
        offset += std::size_t{1296} * 28 * static_cast<std::size_t>(std::max<std::int16_t>(count, 0));
    }
    std::memcpy(&val_count, library.data() + 30 + 4 * kVal, 2);
    std::string records;
    for (std::uint16_t bin = 0; bin < 1296; ++bin)
        for (std::int16_t k = 0; k < rotamers; ++k) {
            char record[28] = {};
            float const probability = 1.0f / static_cast<float>(rotamers);
            std::uint8_t const id[4] = {static_cast<std::uint8_t>(k % 100 + 1), static_cast<std::uint8_t>(k / 100 + 1),
                                        0, 0};
            std::uint16_t const mark = static_cast<std::uint16_t>((kVal << 11) | bin);
            std::int16_t const chi = static_cast<std::int16_t>(-1790 + 17 * k);
            std::int16_t const sigma = 100;
            std::memcpy(record, &probability, 4);
            std::memcpy(record + 4, id, 4);
            std::memcpy(record + 8, &mark, 2);
            std::memcpy(record + 12, &chi, 2);
            std::memcpy(record + 20, &sigma, 2);
            records.append(record, 28);
        }
    std::string changed = library;
    changed.replace(offset, std::size_t{1296} * 28 * static_cast<std::size_t>(val_count), records);
    std::memcpy(changed.data() + 30 + 4 * kVal, &rotamers, 2);
    return changed;
}

struct LibraryCase {
    char const* name;
    std::function<std::string()> library;
    char const* interpolation;  // the switch's value in the parameter file
    int status;
    std::vector<std::string> messages;  // pieces of what the run prints
};

std::vector<LibraryCase> LibraryCases() {
    return {
        {"OneByteShort",
         [] {
             std::string const library = ArgRecords().library;
             return library.substr(0, library.size() - 1);
         },
         "NO", 1,
         {"\nError: The rotamer library \"library.bin\" holds ", " bytes where its header describes ",
          ": the file is damaged or incomplete\n"}},
        {"ChiBeyond180",
         [] { return ArgRecords().Changed([](char* r, std::size_t, std::size_t) { std::memcpy(r + 12, "\xd0\x07", 2); }); },
         "NO", 2,
         {"The rotamer library \"library.bin\" is damaged: a rotamer of ARG at phi ",
          " has chi1 200 degrees (out of range)"}},
        // Every ARG probability 0: each record is in range, but no bin sums to 1.
        {"ProbabilitiesZero",
         [] { return ArgRecords().Changed([](char* r, std::size_t, std::size_t) { SetProbability(r, 0); }); }, "NO", 2,
         {"The rotamer library \"library.bin\" is damaged: the probabilities of the rotamers of ARG at phi ",
          " sum to 0, not 1\n"}},
        {"ProbabilitiesZeroInterpolated",
         [] { return ArgRecords().Changed([](char* r, std::size_t, std::size_t) { SetProbability(r, 0); }); }, "YES",
         2, {"the probabilities of the rotamers of ARG at phi ", " sum to 0, not 1\n"}},
        // The least probable rotamer's share moved to the most probable: the bins still sum to 1.
        {"OneProbabilityZero",
         [] {
             ArgRecords arg;
             for (std::size_t bin = 0; bin < 1296; ++bin) {
                 char* const last = arg.Record(bin, arg.rotamers - 1);
                 SetProbability(arg.Record(bin, 0), Probability(arg.Record(bin, 0)) + Probability(last));
                 SetProbability(last, 0);
             }
             return arg.library;
         },
         "NO", 2,
         {"the probabilities of the rotamers of ARG at phi ",
          " include 0, where every rotamer has a probability above 0\n"}},
        {"RecordsOfAnotherType",
         [] { return ArgRecords().Changed([](char* r, std::size_t, std::size_t) { r[9] = static_cast<char>(r[9] | 0x08); }); },
         "NO", 2, {"is damaged: a rotamer of ARG at phi ", " is marked as one of type code 1, bin "}},
        {"BinsInReverseOrder",
         [] {
             ArgRecords arg;
             std::string const shipped = arg.library;
             std::size_t const size = 28 * arg.rotamers;
             for (std::size_t bin = 0; bin < 1296; ++bin)
                 arg.library.replace(280 + bin * size, size, shipped.substr(280 + (1295 - bin) * size, size));
             return arg.library;
         },
         "NO", 2, {"is damaged: a rotamer of ARG at phi ", " (out of place)"}},
        {"RotamersInIncreasingProbability",
         [] {
             ArgRecords arg;
             std::string const shipped = arg.library;
             for (std::size_t bin = 0; bin < 1296; ++bin)
                 for (std::size_t k = 0; k < arg.rotamers; ++k)
                     std::memcpy(arg.Record(bin, k), shipped.data() + arg.Offset(bin, arg.rotamers - 1 - k), 28);
             return arg.library;
         },
         "NO", 2, {"is damaged: the rotamers of ARG at phi ", " are not in order of decreasing probability\n"}},
        // The rotamer ids pair the rotamers of the four bins that interpolation blends.
        {"RotamerIdChangedInEveryOtherBin",
         [] {
             return ArgRecords().Changed([](char* r, std::size_t bin, std::size_t k) {
                 if (k == 0 && bin % 2 == 0) r[7] = 9;
             });
         },
         "YES", 2, {"is damaged: the rotamers of ARG at phi ", " are not those of ARG at phi "}},
        {"RotamerIdTwice",
         [] { return ArgRecords().Changed([](char* r, std::size_t, std::size_t) { std::memcpy(r + 4, "\x01\x01\x01\x00", 4); }); },
         "YES", 2, {"is damaged: the rotamers of ARG at phi ", " list the rotamer 65793 twice\n"}},
        {"TypeWithoutRotamers",
         [] {
             ArgRecords arg;
             std::string library = arg.library;
             library.erase(280, std::size_t{1296} * 28 * arg.rotamers);
             library.replace(30, 2, std::string("\0\0", 2));
             return library;
         },
         "NO", 2, {"\nError: The rotamer library \"library.bin\" gives no rotamers of ARG, the type of residue \"A  10 \"\n"}},
        {"MoreRotamersPerBinThanAResidueTakes", [] { return WithValRotamers(ArgRecords().library, 200); }, "YES", 2,
         {"\nError: The rotamer library \"library.bin\" gives 200 rotamers of VAL in a bin, more than the 181 a residue "
          "takes"}},
    };
}

class DamagedLibrary : public ::testing::TestWithParam<LibraryCase> {};

void PrintTo(LibraryCase const& c, std::ostream* os) { *os << c.name; }

// A rotamer library whose size is not the one its header describes is refused before
// loading (status 1); one whose records are out of range, out of place or out of order, or
// whose bins disagree on their rotamers, stops the run when the bin is read (status 2).
// Each message names the file, and the residue type and bin of a record; none is an
// internal assertion, and no model is written.
TEST_P(DamagedLibrary, IsRefusedNamingIt) {
    LibraryCase const& c = GetParam();
    ScratchFolder folder;
    folder.Write("library.bin", c.library());
    folder.Write("option.txt", std::string("[RotLib]\nInterpolation = ") + c.interpolation + "\nFilePath = library.bin\n");
    auto const run = RunProgram({"-i", DevStructure("1CRN.pdb"), "-o", "model.pdb", "-p", "option.txt"}, folder / "");
    EXPECT_EQ(run.status, c.status) << run.output;
    for (std::string const& message : c.messages) EXPECT_NE(run.output.find(message), std::string::npos) << message;
    EXPECT_EQ(run.output.find("Assertion of"), std::string::npos) << run.output;
    if (c.status == 1) {
        EXPECT_EQ(run.output.find("<Timing"), std::string::npos) << run.output;
    }
    EXPECT_FALSE(Exists(folder / "model.pdb"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLibrary, ::testing::ValuesIn(LibraryCases()),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
