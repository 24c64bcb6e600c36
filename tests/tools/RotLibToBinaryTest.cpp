// The converter of the text rotamer library, run as the build runs it: a text library the
// program would refuse is refused naming the text file and its line, with the system's
// reason for a file it cannot read, never with an internal check's text; a library that
// lacks a residue type or a bin, lists other rotamers in one bin than in the others, or
// more in a bin than a residue takes is refused naming the file, the type and the bin; a
// refused text leaves an earlier binary library as it was.
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Conversion {
    int status = -1;
    std::string output;
};

Conversion Convert(std::string const& text, std::string const& binary) {
    std::string const command = "'" ROTLIB_TO_BINARY "' '" + text + "' '" + binary + "' 2>&1";
    Conversion run;
    std::FILE* const pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    int const status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the build's text library up to the end of its second bin: its header
// lines, then two bins of ARG.
std::vector<std::string> const& TwoBins() {
    static std::vector<std::string> const lines = [] {
        std::ifstream in(TUPEX_BINARY_DIR "/data/bbdep.rotlib.txt");
        std::vector<std::string> kept;
        std::string first_bin;
        int bins = 0;
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("#")) {
                std::string const bin = line.substr(0, 13);
                if (bin != first_bin && ++bins == 3) break;
                first_bin = bin;
            }
            kept.push_back(line);
        }
        return kept;
    }();
    return lines;
}

// The first record line's number (from 1).
std::size_t FirstRecordLine() {
    std::vector<std::string> const& lines = TwoBins();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].starts_with("#")) return i + 1;
    return 0;
}

std::string Joined(std::vector<std::string> const& lines) {
    std::string text;
    for (std::string const& line : lines) text += line + "\n";
    return text;
}

// One record line as the library writes it: rotamer numbers r1 and r2 (r3 and r4 0).
std::string Record(char const* type, int phi, int psi, int r1, int r2, double probability) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%3s %4d %4d %5d  %2d %2d %2d %2d %9.6f  %6.1f %6.1f %6.1f %6.1f  %6.1f %6.1f %6.1f %6.1f", type, phi,
                  psi, 100, r1, r2, 0, 0, probability, -60.0, 180.0, 60.0, 0.0, 10.0, 10.0, 10.0, 0.0);
    return line;
}

// A whole library as small as one can be: every bin of every residue type with side-chain
// angles, in the order the library writes them, each with one rotamer of probability 1,
// numbered 1 0 0 0.
std::vector<std::string> SmallLibrary() {
    static std::array<char const*, 18> const types = {"ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "HIS", "ILE", "LEU",
                                                      "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};
    std::vector<std::string> lines = {"# Identification code   7", "# Date  test", "#"};
    for (char const* type : types)
        for (int phi = -180; phi < 180; phi += 10)
            for (int psi = -180; psi < 180; psi += 10) lines.push_back(Record(type, phi, psi, 1, 0, 1.0));
    return lines;
}

// The lines of the small library but those of one type, or of one bin of it ("VAL -60 -40").
std::vector<std::string> Without(std::string const& start) {
    std::vector<std::string> lines = SmallLibrary();
    std::erase_if(lines, [&](std::string const& line) {
        std::istringstream words(line);
        std::string type, phi, psi;
        words >> type >> phi >> psi;
        return start == type || start == type + " " + phi + " " + psi;
    });
    return lines;
}

TEST(RotLibToBinary, RefusesATextLibraryTheProgramWouldRefuseNamingTheFileAndTheLine) {
    ASSERT_GT(FirstRecordLine(), 0u) << "no record in " TUPEX_BINARY_DIR "/data/bbdep.rotlib.txt";
    std::size_t const record = FirstRecordLine();
    std::string const number = std::to_string(record);
    struct Case {
        char const* name;
        std::function<std::string()> text;
        std::string message;
    } const cases[] = {
        {"ProbabilityChanged",
         [&] {
             std::vector<std::string> lines = TwoBins();
             std::string& line = lines[record - 1];
             std::size_t const probability = line.find('.') - 1;
             line.replace(probability, 8, line.compare(probability, 8, "0.500000") == 0 ? "0.600000" : "0.500000");
             return Joined(lines);
         },
         "\" lines " + number + " to " + std::to_string(record + 79) + ": the probabilities of the rotamers of ARG at phi "},
        {"GarbledLine",
         [&] {
             std::vector<std::string> lines = TwoBins();
             lines[record + 1] = "ARG garbled";
             return Joined(lines);
         },
         "\" line " + std::to_string(record + 2) + " cannot be read: \"ARG garbled\" is not a rotamer line (a residue "
         "name, seven whole numbers and nine decimal numbers)"},
        // Cut in the middle of a line of the second bin.
        {"CutFile",
         [&] {
             std::string const text = Joined(TwoBins());
             return text.substr(0, text.size() - 40);
         },
         "\" line " + std::to_string(TwoBins().size()) + " cannot be read: \""},
        // Cut after a whole line: the last bin is short.
        {"CutAfterALine",
         [&] {
             std::vector<std::string> lines = TwoBins();
             lines.pop_back();
             return Joined(lines);
         },
         ": Number of rotamers mismatch within the same amino acid type: "},
    };
    for (Case const& c : cases) {
        ScratchFolder folder;
        std::string const text = folder.Write("text.txt", c.text());
        std::string const binary = folder.Write("library.bin", "an earlier library\n");
        Conversion const run = Convert(text, binary);
        EXPECT_EQ(run.status, 1) << c.name << run.output;
        EXPECT_NE(run.output.find("The rotamer text library \"" + text + "\""), std::string::npos) << c.name << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << run.output;
        EXPECT_EQ(run.output.find("Assertion of"), std::string::npos) << c.name << run.output;
        EXPECT_EQ(ReadText(binary), "an earlier library\n") << c.name;
    }
}

TEST(RotLibToBinary, MissingTextGivesTheSystemsReasonAndAWholeTextConverts) {
    ScratchFolder folder;
    Conversion run = Convert(folder / "missing.txt", folder / "library.bin");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Failed to read text rotamer lirary from \"" + (folder / "missing.txt") +
                              "\" (No such file or directory)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Assertion of"), std::string::npos) << run.output;

    std::string const text = folder.Write("text.txt", Joined(SmallLibrary()));
    run = Convert(text, folder / "library.bin");
    EXPECT_EQ(run.status, 0) << run.output;
    // The header and one record for each bin of the 18 types.
    EXPECT_EQ(ReadText(folder / "library.bin").size(), 280u + 18u * 1296u * 28u);
    // The text itself is never the binary written.
    run = Convert(text, text);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadText(text), Joined(SmallLibrary()));
}

// What every residue a run may meet needs of the whole library: each type, each of its
// bins, the same rotamers in every bin, no more of them than a residue takes.
TEST(RotLibToBinary, RefusesALibraryMissingATypeOrABinOrWithBinsThatDisagreeNamingTypeAndBin) {
    struct Case {
        char const* name;
        std::function<std::vector<std::string>()> lines;
        std::string message;
    } const cases[] = {
        {"BinMissing", [] { return Without("VAL -60 -40"); }, "\" has no rotamers of VAL at phi -60, psi -40 (the bin is missing)"},
        {"LastBinCutOffWhole",
         [] {
             std::vector<std::string> lines = SmallLibrary();
             lines.pop_back();
             return lines;
         },
         "\" has no rotamers of VAL at phi 170, psi 170 (the bin is missing)"},
        {"TypeMissing", [] { return Without("TRP"); }, "\" holds no rotamers of TRP, which every TRP residue needs"},
        {"OtherRotamerInABin",
         [] {
             std::vector<std::string> lines = SmallLibrary();
             lines[3 + 1296 + 22] = Record("ASN", -180, 40, 2, 0, 1.0);  // the 23rd bin of ASN
             return lines;
         },
         "\" lists other rotamers for ASN at phi -180, psi 40 than for ASN at phi -180, psi -180: the rotamer numbered "
         "2 0 0 0 only for ASN at phi -180, psi 40 (each bin of a type lists the same rotamers, between which "
         "rotamers are interpolated)"},
        {"MoreRotamersThanAResidueTakes",
         [] {
             // The first bin of ARG with 182 rotamers, numbered apart, and nothing else.
             std::vector<std::string> lines = {"# Identification code   7"};
             for (int k = 1; k <= 182; ++k)
                 lines.push_back(Record("ARG", -180, -180, k % 100, k / 100, k == 1 ? 0.819 : 0.001));
             return lines;
         },
         "\" gives 182 rotamers of ARG in a bin, more than the 181 a residue takes"},
    };
    for (Case const& c : cases) {
        ScratchFolder folder;
        std::string const text = folder.Write("text.txt", Joined(c.lines()));
        std::string const binary = folder.Write("library.bin", "an earlier library\n");
        Conversion const run = Convert(text, binary);
        EXPECT_EQ(run.status, 1) << c.name << run.output;
        EXPECT_NE(run.output.find("The rotamer text library \"" + text + c.message), std::string::npos)
            << c.name << run.output;
        EXPECT_EQ(ReadText(binary), "an earlier library\n") << c.name;
    }
}

}  // namespace
