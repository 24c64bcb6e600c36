// The converter of the text rotamer library, run as the build runs it: a text library the
// program would refuse is refused naming the text file and its line, with the system's
// reason for a file it cannot read, never with an internal check's text; a refused text
// leaves an earlier binary library as it was.
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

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

    std::string const text = folder.Write("text.txt", Joined(TwoBins()));
    run = Convert(text, folder / "library.bin");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GT(ReadText(folder / "library.bin").size(), 280u);
    // The text itself is never the binary written.
    run = Convert(text, text);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadText(text), Joined(TwoBins()));
}

}  // namespace
