// The text files of the interaction graph: their layout on a small piece of a real
// structure, and failures to write them reported instead of passing silently.
#include "PackingFixture.h"

#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string Slurp(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GraphFiles, LayoutOfASmallGraph) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1, 2, 3});
    std::string const path = packed.folder / "graph.txt";
    {
        ConsoleCapture console;
        packed.Space().ComputeInteractionGraph(path.c_str());
        EXPECT_NE(console.text().find("tag = \"Writing_InteractionGraph_File\""), std::string::npos);
    }
    std::string const graph = Slurp(path);
    ASSERT_FALSE(graph.empty());
    EXPECT_EQ(graph.back(), '}');

    // One line per object: its name padded to 11 characters and every self energy.
    std::istringstream lines(graph);
    std::string line;
    for (PackedStructure::Position const& p : packed.positions) {
        ASSERT_TRUE(std::getline(lines, line));
        char name[16];
        std::snprintf(name, sizeof name, "%-11s", p.residue->IdString());
        EXPECT_EQ(line.substr(0, 11), name);
        std::string const energies = line.substr(11);
        ASSERT_EQ(energies.size() % 8, 0u) << line;
        EXPECT_EQ(energies.size() / 8, p.residue->CountRotamers()) << line;
        EXPECT_EQ(energies.find("-0.000"), std::string::npos);
        for (std::size_t k = 0; k < energies.size(); k += 8)
            EXPECT_NEAR(std::stod(energies.substr(k, 8)), p.residue->rotamers[k / 8]->GetSelfEnergy(), 0.0005);
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "");

    // Blocks: "<later> - <earlier>", "{", one row per rotamer of the later object, "}";
    // the first after an empty line, the others right after the previous one.
    std::regex const header(R"(([A-Z]{3}\.A\.\d+ *) - ([A-Z]{3}\.A\.\d+ *))");
    std::regex const row(R"(\t( +-?\d+\.\d{3})+)");
    int blocks = 0;
    while (std::getline(lines, line)) {
        ASSERT_TRUE(std::regex_match(line, header)) << line;
        ++blocks;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, "{");
        int rows = 0;
        while (std::getline(lines, line) && line != "}") {
            EXPECT_TRUE(std::regex_match(line, row)) << line;
            EXPECT_EQ(line.find("-0.000"), std::string::npos);
            ++rows;
        }
        EXPECT_EQ(line, "}");
        EXPECT_GT(rows, 0);
    }
    EXPECT_GT(blocks, 0);

    // The class file: one line per rotamer, the object's name and the class text.
    std::string const classes = Slurp(path + ".rd");
    std::istringstream classLines(classes);
    std::regex const classLine(R"([A-Z]{3}\.A\.\d+ *  -?\d+(\.-?\d+)* *)");
    int count = 0;
    while (std::getline(classLines, line)) {
        EXPECT_TRUE(std::regex_match(line, classLine)) << line;
        ++count;
    }
    int rotamers = 0;
    for (PackedStructure::Position const& p : packed.positions) rotamers += p.residue->CountRotamers();
    EXPECT_EQ(count, rotamers);
    EXPECT_EQ(classes.back(), '\n');
}

// The streams a caller gathers the files in receive exactly what the paths receive, and
// one stream that takes both the graph and then its companion on a line of its own.
TEST(GraphFiles, StreamsReceiveWhatThePathsReceive) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1, 2, 3});
    std::string const path = packed.folder / "graph.txt";
    packed.Space().ComputeInteractionGraph(path.c_str());
    char* graph = nullptr;
    char* classes = nullptr;
    std::size_t graph_size = 0;
    std::size_t classes_size = 0;
    std::FILE* graph_stream = open_memstream(&graph, &graph_size);
    std::FILE* classes_stream = open_memstream(&classes, &classes_size);
    {
        ConsoleCapture console;
        packed.Space().WriteGraphFiles(graph_stream, classes_stream);
        EXPECT_NE(console.text().find("tag = \"Writing_InteractionGraph_File\""), std::string::npos);
    }
    std::fclose(graph_stream);
    std::fclose(classes_stream);
    EXPECT_EQ(std::string(graph, graph_size), Slurp(path));
    EXPECT_EQ(std::string(classes, classes_size), Slurp(path + ".rd"));
    std::free(graph);
    std::free(classes);

    // Both into one stream: the companion starts on a line of its own after the graph.
    char* both = nullptr;
    std::size_t both_size = 0;
    std::FILE* both_stream = open_memstream(&both, &both_size);
    {
        ConsoleCapture console;
        packed.Space().WriteGraphFiles(both_stream, both_stream);
    }
    std::fclose(both_stream);
    EXPECT_EQ(std::string(both, both_size), Slurp(path) + "\n" + Slurp(path + ".rd"));
    std::free(both);
}

TEST(GraphFiles, NoPathNoFiles) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1});
    ConsoleCapture console;
    packed.Space().ComputeInteractionGraph("");
    EXPECT_EQ(console.text().find("Writing_InteractionGraph_File"), std::string::npos);
}

TEST(GraphFiles, FailuresToWriteAreReported) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1});
    packed.Space().ComputeInteractionGraph(nullptr);
    struct Case {
        char const* name;
        std::string path;
    };
    Case const cases[] = {
        {"missing folder", packed.folder / "missing/graph.txt"},
        {"full device", "/dev/full"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        packed.Space().WriteInteractionGraph(c.path.c_str(), true);
        EXPECT_NE(console.text().find("\nFailed to write interaction graph to " + c.path + "\n"), std::string::npos);
    }
    ConsoleCapture console;
    std::string const missing = packed.folder / "missing/graph.txt";
    packed.Space().WriteRotamersInfo(missing.c_str(), true);
    EXPECT_EQ(console.text(), "\nFailed to write rotamers info to " + missing + "\nCan't open output file for writing \"" +
                                  missing + ".rd\" (No such file or directory)\n");
}

// A graph path the graph file cannot take (a folder, a missing folder) leaves nothing
// behind: no companion ".rd" file is written beside a graph that failed.
TEST(GraphFiles, FailedGraphWritesNoCompanion) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1});
    std::filesystem::create_directory(packed.folder / "gdir");
    struct Case {
        char const* name;
        std::string path;
        std::filesystem::path companion;
    };
    Case const cases[] = {
        {"folder with slash", packed.folder / "gdir/", packed.folder / "gdir/.rd"},
        {"folder", packed.folder / "gdir", packed.folder / "gdir.rd"},
        {"missing folder", packed.folder / "missing/graph.txt", packed.folder / "missing/graph.txt.rd"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        packed.Space().ComputeInteractionGraph(c.path.c_str());
        EXPECT_NE(console.text().find("\nFailed to write interaction graph to " + c.path + "\n"), std::string::npos);
        EXPECT_EQ(console.text().find("rotamers info"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(c.companion));
    }
    EXPECT_TRUE(std::filesystem::is_empty(packed.folder / "gdir"));
}

// A graph written onto a character device, here a terminal of the test's own, takes its
// companion onto that device after it, on a line of its own: no file is made beside a
// device.
TEST(GraphFiles, CompanionFollowsAGraphOntoACharacterDevice) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1, 2, 3});
    std::string const path = packed.folder / "graph.txt";
    packed.Space().ComputeInteractionGraph(path.c_str());
    int const terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    std::string const device = ptsname(terminal);
    int const device_side = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(device_side, 0);
    termios settings {};
    tcgetattr(device_side, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // what is written arrives as written
    tcsetattr(device_side, TCSANOW, &settings);
    // Read until the device is closed by all who write onto it.
    std::string received;
    std::thread reader([&] {
        char chunk[4096];
        for (ssize_t got; (got = read(terminal, chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<std::size_t>(got));
    });
    {
        ConsoleCapture console;
        packed.Space().ComputeInteractionGraph(device.c_str());
        EXPECT_EQ(console.text().find("Failed"), std::string::npos) << console.text();
    }
    close(device_side);
    reader.join();
    close(terminal);
    // The graph file's text ends in a brace; on the device the companion starts a line.
    ASSERT_TRUE(Slurp(path).ends_with("\n}"));
    EXPECT_EQ(received, Slurp(path) + "\n" + Slurp(path + ".rd"));
    EXPECT_FALSE(std::filesystem::exists(device + ".rd"));
}

}  // namespace
