// The files a client of the programming interface names: a call that writes never
// replaces a file the workspace read, a file that must be a regular one is refused
// without waiting on it, and a file that keeps its writer waiting holds up that thread
// alone.
#include "WorkspaceFixture.h"

#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace workspace_test;

namespace {

// A folder with a parameter file "my.ini" naming the library "lib.bin" (a copy of the
// shipped one) and a cut structure, and a workspace made from them that loaded it.
struct ClientFolder {
    ClientFolder() {
        std::filesystem::copy_file(TUPEX_ROTLIB_BINARY, folder / "lib.bin");
        std::string text = wstest::StandardParameters();
        std::size_t const named = text.find("FilePath = ");
        text.replace(named, text.find('\n', named) - named, "FilePath = " + folder / "lib.bin");
        parameters = folder.Write("my.ini", text);
        std::string const cut = CutStructure(folder, "1CRN", 1, 4);
        structure = folder / "in.pdb.rd";
        std::filesystem::rename(cut, structure);
        space.reset(static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(parameters.c_str(), "client")));
        EXPECT_EQ(space->LoadResidues(structure.c_str(), true, nullptr), 4u);
    }
    ScratchFolder folder;
    std::string parameters;
    std::string structure;
    Space space;
};

// A call that writes a file: true when it reports success.
struct WritingCall {
    char const* name;
    std::function<bool(CConformationalSpace&, std::string const&)> call;
    char const* failure;  // its failure line, before the path
};

std::vector<WritingCall> const kWritingCalls = {
    {"SaveWorkspace", [](CConformationalSpace& s, std::string const& p) { return s.SaveWorkspace(p.c_str()); },
     "\nFailed to save workspace to "},
    {"ExportParameters", [](CConformationalSpace& s, std::string const& p) { return s.ExportParameters(p.c_str()); },
     "\nFailed to export parameters to "},
    {"ComputeInteractionGraph",
     [](CConformationalSpace& s, std::string const& p) {
         s.ComputeInteractionGraph(p.c_str());
         return std::filesystem::exists(p) && std::filesystem::exists(p + ".rd");
     },
     "\nFailed to write interaction graph to "},
};

// Runs `body` in a child process that is ended should it take more than 60 seconds;
// returns what it printed.
std::string WithinAMinute(std::function<void()> const& body) {
    return orv_test::RunInChildProcess([&] {
        alarm(60);
        body();
    });
}

}  // namespace

// Every call that writes refuses, naming both, a path that reaches the parameter file,
// the rotamer library or a loaded structure by any spelling; the file is kept byte for
// byte. The graph's companion (the path with ".rd") is refused the same way, and the
// graph file with it.
TEST(ClientFiles, WritesNeverReplaceAFileTheWorkspaceRead) {
    ClientFolder client;
    std::filesystem::create_directory(client.folder / "sub");
    struct Target {
        char const* name;
        std::string path;
        char const* what;
    };
    Target const targets[] = {
        {"parameter file", client.parameters, "the parameter file it was made from"},
        {"library", client.folder / "lib.bin", "a rotamer library it read"},
        {"structure", client.structure, "a structure LoadResidues read"},
    };
    int serial = 0;
    for (Target const& target : targets) {
        std::vector<char> const before = FileBytes(target.path);
        std::string const name = std::filesystem::path(target.path).filename();
        std::string const link = client.folder / ("link" + std::to_string(++serial));
        std::string const hard = client.folder / ("hard" + std::to_string(serial));
        std::filesystem::create_symlink(target.path, link);
        std::filesystem::create_hard_link(target.path, hard);
        int const descriptor = open(target.path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        std::string const spellings[] = {
            target.path,
            std::filesystem::relative(target.path).string(),
            client.folder / ("sub/../" + name),
            link,
            hard,
            "/proc/self/fd/" + std::to_string(descriptor),
        };
        for (std::string const& spelling : spellings)
            for (WritingCall const& call : kWritingCalls) {
                SCOPED_TRACE(std::string(target.name) + " as " + spelling + " by " + call.name);
                ConsoleCapture const console;
                StreamCapture const stream;
                EXPECT_FALSE(call.call(*client.space, spelling));
                EXPECT_NE(console.text().find(call.failure + spelling + "\nThe file \"" + spelling +
                                              "\" is the same file as \"" + target.path + "\", " + target.what +
                                              "; writing it would destroy it\n"),
                          std::string::npos)
                    << console.text();
                EXPECT_EQ(console.text().find("Assertion of"), std::string::npos);
                EXPECT_EQ(FileBytes(target.path), before);
            }
        close(descriptor);
    }

    // The companion of a graph file: both are refused, the graph with it.
    std::string const graph = client.structure.substr(0, client.structure.size() - 3);
    ConsoleCapture const console;
    std::vector<char> const before = FileBytes(client.structure);
    client.space->ComputeInteractionGraph(graph.c_str());
    EXPECT_NE(console.text().find("\nFailed to write interaction graph to " + graph +
                                  "\nFailed to write rotamers info to " + graph + "\nThe file \"" + client.structure +
                                  "\" is the same file as \"" + client.structure +
                                  "\", a structure LoadResidues read; writing it would destroy it\n"),
              std::string::npos)
        << console.text();
    EXPECT_EQ(FileBytes(client.structure), before);
    EXPECT_FALSE(std::filesystem::exists(graph));
}

// The program itself is refused as the program refuses it. A restored workspace keeps
// the file it was restored from: SaveWorkspace writes the workspace back over it, the
// other calls refuse it; the library it names counts as read.
TEST(ClientFiles, ProgramAndRestoredWorkspaceFile) {
    ClientFolder client;
    std::string const program = client.folder / "program";
    std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), program);
    {
        ConsoleCapture const console;
        EXPECT_FALSE(client.space->SaveWorkspace(program.c_str()));
        EXPECT_NE(console.text().find("\nThe file \"" + program + "\" is the same file as \"/proc/self/exe ("),
                  std::string::npos)
            << console.text();
        EXPECT_NE(console.text().find(")\", the program itself; writing it would destroy it\n"), std::string::npos)
            << console.text();
    }

    std::string const saved = client.folder / "saved.ws";
    ASSERT_TRUE(client.space->SaveWorkspace(saved.c_str()));
    ConsoleCapture const console;
    Space const restored = Restore(saved);
    ASSERT_NE(restored, nullptr);
    std::vector<char> const kept = FileBytes(saved);
    EXPECT_FALSE(restored->ExportParameters(saved.c_str()));
    EXPECT_FALSE(restored->SaveWorkspace((client.folder / "lib.bin").c_str()));
    EXPECT_EQ(FileBytes(saved), kept);
    EXPECT_TRUE(restored->SaveWorkspace(saved.c_str()));
    EXPECT_NE(console.text().find("\nFailed to export parameters to " + saved + "\nThe file \"" + saved +
                                  "\" is the same file as \"" + saved +
                                  "\", the workspace file it was restored from; writing it would destroy it\n"),
              std::string::npos)
        << console.text();
    EXPECT_NE(console.text().find(", a rotamer library it read; writing it"), std::string::npos);
}

// What must be a regular file is refused without opening it: a FIFO that nothing writes
// does not keep the call waiting. Each row runs in a child that a minute ends.
TEST(ClientFiles, FifoThatNothingWritesIsRefusedAtOnce) {
    ClientFolder client;
    std::string const fifo = client.folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string const fifoLibrary =
        client.folder.Write("fifo-library.ini", "[RotLib]\nFilePath = " + fifo + "\nInterpolation = ON\n");
    struct Case {
        char const* name;
        std::function<std::string()> call;  // what the call gave, as text
        std::string result;                 // the beginning of that text
        std::string printed;                // a part of what it printed
    };
    Case const cases[] = {
        {"RestoreWorkspace",
         [&] { return std::string(TUPEX::RestoreWorkspace(fifo.c_str()) == nullptr ? "null" : "a workspace"); },
         "null", ""},
        {"LoadResidues", [&] { return std::to_string(client.space->LoadResidues(fifo.c_str(), true, nullptr)); }, "0",
         "\nWarning! \"" + fifo + "\" is not a regular file: no residue is loaded\n"},
        {"ResetRotamerLibrary",
         [&] { return std::string(client.space->ResetRotamerLibrary(fifo.c_str(), true) ? "true" : "false"); },
         "false", "\n\n\nError: Failed to read binary rotamer lirary from \"" + fifo + "\" (not a regular file)"},
        {"CreateConformationalSpace, parameter file",
         [&] {
             TUPEX::IConformationalSpace* space = nullptr;
             CaughtErrorText([&] { space = TUPEX::CreateConformationalSpace(fifo.c_str(), "fifo"); });
             TUPEX::DeleteConformationalSpace(space);
             return std::string("returned");
         },
         "returned",
         "\nWarning! Parameter file \"" + fifo +
             "\" was not read (it is not a regular file): the built-in parameters are used\n"},
        {"CreateConformationalSpace, library",
         [&] { return CaughtErrorText([&] { TUPEX::CreateConformationalSpace(fifoLibrary.c_str(), "fifo"); }); },
         "\n\nError: Failed to read binary rotamer lirary from \"" + fifo + "\" (not a regular file)", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const output = WithinAMinute([&] {
            ConsoleCapture const console;
            std::string const result = c.call();
            std::printf("%s\x1f%s", result.c_str(), console.text().c_str());
        });
        std::size_t const split = output.find('\x1f');
        ASSERT_NE(split, std::string::npos) << output;
        EXPECT_EQ(output.rfind(c.result, 0), 0u) << output;
        EXPECT_NE(output.find(c.printed, split), std::string::npos) << output;
        EXPECT_EQ(output.find("Assertion of"), std::string::npos) << output;
    }
}

// Whether the thread is asleep in the given system call: a writer that waits for a FIFO's
// reader in openat, or for a pipe's reader to take what it writes in write.
bool WaitsIn(pid_t thread, long call) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string number;
    syscall >> number;
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t const end = line.rfind(')');
    return number == std::to_string(call) && end != std::string::npos && line.compare(end + 2, 1, "S") == 0;
}

// A call that writes onto a FIFO that nobody reads yet waits in its own thread only:
// while it waits, another thread creates and deletes a workspace; once a reader comes,
// the content arrives whole.
TEST(ClientFiles, WritingToAFifoHoldsUpOnlyTheCallingThread) {
    ClientFolder client;
    std::string const regular = client.folder / "regular.ws";
    ASSERT_TRUE(client.space->SaveWorkspace(regular.c_str()));
    std::vector<char> const image = FileBytes(regular);
    for (WritingCall const& call : kWritingCalls) {
        SCOPED_TRACE(call.name);
        std::string const fifo = client.folder / (std::string(call.name) + ".fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string const output = WithinAMinute([&] {
            ConsoleCapture const console;
            std::atomic<pid_t> thread{0};
            bool written = false;
            std::thread writer([&] {
                thread = gettid();
                written = call.call(*client.space, fifo);
            });
            while (thread == 0 || !WaitsIn(thread, SYS_openat)) std::this_thread::yield();
            TUPEX::IConformationalSpace* const other = TUPEX::CreateConformationalSpace(client.parameters.c_str(), "x");
            std::printf("created %d|", other != nullptr ? 1 : 0);
            TUPEX::DeleteConformationalSpace(other);
            int const reader = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<char> content;
            char chunk[65536];
            for (ssize_t got; (got = read(reader, chunk, sizeof chunk)) > 0;) content.insert(content.end(), chunk, chunk + got);
            close(reader);
            writer.join();
            bool const whole = call.name == std::string("SaveWorkspace") ? content == image : !content.empty();
            std::printf("written %d|whole %d|%s", written ? 1 : 0, whole ? 1 : 0,
                        console.text().find("Failed") == std::string::npos ? "" : console.text().c_str());
        });
        EXPECT_EQ(output, "created 1|written 1|whole 1|");
    }
}

// A call that writes into a client's stream that nobody reads yet (a pipe the client's
// other end drains later) waits in its own thread only: while it waits, another thread
// creates and deletes a workspace; once the pipe is drained, the content arrives whole.
TEST(ClientFiles, WritingToAClientStreamHoldsUpOnlyTheCallingThread) {
    ClientFolder client;
    std::string const regular = client.folder / "regular.ws";
    ASSERT_TRUE(client.space->SaveWorkspace(regular.c_str()));
    std::vector<char> const image = FileBytes(regular);
    struct Case {
        char const* name;
        std::function<bool(CConformationalSpace&, std::FILE*)> call;
    };
    Case const cases[] = {
        {"WriteWorkspace", [](CConformationalSpace& s, std::FILE* stream) { return s.WriteWorkspace(stream); }},
        {"WriteGraphFiles",
         [](CConformationalSpace& s, std::FILE* stream) {
             s.WriteGraphFiles(stream, stream);
             return std::ferror(stream) == 0;
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const output = WithinAMinute([&] {
            ConsoleCapture const console;
            int ends[2];
            if (pipe(ends) != 0) return;
            // A small pipe, filled, so that the writer waits.
            int const room = fcntl(ends[1], F_SETPIPE_SZ, 4096);
            std::vector<char> const filler(static_cast<std::size_t>(room > 0 ? room : 0), '#');
            if (room <= 0 || write(ends[1], filler.data(), filler.size()) != room) return;
            std::FILE* const stream = fdopen(ends[1], "w");
            std::setvbuf(stream, nullptr, _IONBF, 0);
            std::atomic<pid_t> thread{0};
            bool written = false;
            std::thread writer([&] {
                thread = gettid();
                written = c.call(*client.space, stream);
                std::fclose(stream);
            });
            while (thread == 0 || !WaitsIn(thread, SYS_write)) std::this_thread::yield();
            TUPEX::IConformationalSpace* const other = TUPEX::CreateConformationalSpace(client.parameters.c_str(), "x");
            std::printf("created %d|", other != nullptr ? 1 : 0);
            TUPEX::DeleteConformationalSpace(other);
            std::vector<char> content;
            char chunk[65536];
            for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) content.insert(content.end(), chunk, chunk + got);
            close(ends[0]);
            writer.join();
            content.erase(content.begin(), content.begin() + std::min(content.size(), filler.size()));
            bool const whole = c.name == std::string("WriteWorkspace") ? content == image : !content.empty();
            std::printf("written %d|whole %d|%s", written ? 1 : 0, whole ? 1 : 0,
                        console.text().find("Failed") == std::string::npos ? "" : console.text().c_str());
        });
        EXPECT_EQ(output, "created 1|written 1|whole 1|");
    }
}
