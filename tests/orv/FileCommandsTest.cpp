/*
 * Checks the folder, delete and shell helpers on real files, then the executable's location and
 * the integer range reader. Names with spaces, semicolons and $() show whether a path is taken
 * literally or interpreted by a shell. Each file test works in its own ScratchFolder.
 */
#include "ExecutablePath.h"
#include "FileCommands.h"
#include "IntegralRange.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FileCommands, CreateDirMakesMissingParentsAndReportsFailure) {
    ScratchFolder folder;
    std::string const root = folder / "";
    // The pieces are joined without separators, so each one brings its own slash.
    EXPECT_TRUE(orv::CreateDir(root.c_str(), "a b/", "c;d/", "$(e)"));
    EXPECT_TRUE(fs::is_directory(root + "a b/c;d/$(e)"));
    // A folder that already exists counts as success.
    EXPECT_TRUE(orv::CreateDir(root.c_str(), "a b"));

    std::string const blocker = folder.Write("file", "x");
    EXPECT_FALSE(orv::CreateDir(blocker.c_str(), "/sub"));
    EXPECT_FALSE(orv::CreateDir(nullptr));
}

TEST(FileCommands, DeleteFileRemovesOnlyTheNamedFile) {
    ScratchFolder folder;
    std::string const keep = folder.Write("keep.txt", "x");
    // Read by a shell, this name would split at the semicolon and delete keep.txt.
    std::string const odd = folder.Write("odd; rm keep.txt *", "x");
    orv::DeleteFile(odd.c_str());
    EXPECT_FALSE(fs::exists(odd));
    EXPECT_TRUE(fs::exists(keep));
    orv::DeleteFile(odd.c_str());
    orv::DeleteFile(nullptr);
}

TEST(FileCommands, SystemRunsTheJoinedCommand) {
    // A null piece is skipped and does not end the list, so the command is still "exit 3".
    int const status = orv::System("exit", nullptr, " 3");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(ExecutablePath, IsTheFolderOfTheRunningProgram) {
    char const* directory = orv::GetExecutableDirectory();
    ASSERT_NE(directory, nullptr);
    std::string const text = directory;
    EXPECT_EQ(text.back(), '/');
    EXPECT_TRUE(fs::exists(text + "orv_tests")) << text;
    EXPECT_STREQ(orv::GetExecutableFilepath(), directory);

    char buffer[4048];
    EXPECT_EQ(get_executable_path(buffer, sizeof buffer), static_cast<int>(text.size()));
    // A buffer that is too small gives -1, not a shortened path.
    EXPECT_EQ(get_executable_path(buffer, 1), -1);
}

TEST(IntegralRange, ReadsOneToFourIntegers) {
    struct Case {
        char const* text;
        int first, last, step, fourth;
    };
    // With two or more numbers the step is the second minus the first, and the third, if present,
    // is the last: "1,3,11" gives step 2 and last 11. Outputs with no number keep their presets,
    // -1 to -4.
    Case const cases[] = {
        {"5", 5, 5, 1, -4},        {"1-10", 1, 10, 9, -4},   {"1,3,11", 1, 11, 2, -4},
        {"2 to 4 by 8 x 9", 2, 8, 2, 9}, {"0x10-020", 16, 16, 0, -4}, {"x", -1, -2, -3, -4},
        {"", -1, -2, -3, -4},
    };
    for (Case const& c : cases) {
        int first = -1, last = -2, step = -3, fourth = -4;
        orv::Utilities::ReadIntegralRange(c.text, first, last, step, fourth);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
        EXPECT_EQ(step, c.step) << c.text;
        EXPECT_EQ(fourth, c.fourth) << c.text;
    }
}

}  // namespace
