/*
 * Checks the helpers that join path parts, open and measure files, and split a path into
 * directory, name and extension. Tests that need files share a fixture with a scratch folder,
 * while the splitting tests work on text alone. OpenFile reports failure by a null result and
 * OpenFileOrDie by raising a C string. Several functions write into the caller's buffers, which
 * the tests fill beforehand to see what was written and what was left alone.
 */
#include "Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "CmnDef.h"
#include "ConsoleCapture.h"
#include "ScratchFolder.h"

namespace {

// A scratch folder holding "dir/file" (7 bytes) and an empty file "empty".
class PathsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder_ / "dir");
        folder_.Write("dir/file", "content");
        folder_.Write("empty", "");
    }
    // Ends in a slash; the tests rely on that when they append "dir" or "missing" directly.
    std::string Root() const { return folder_ / ""; }

    // Returns the first line, at most 31 characters, and closes the file, so the handle must not
    // be used afterwards. The zeroed buffer gives an empty string when nothing can be read.
    static std::string ReadAndClose(std::FILE* file) {
        char buffer[32] = {};
        std::fgets(buffer, sizeof buffer, file);
        std::fclose(file);
        return buffer;
    }

    // GoogleTest builds a new fixture object for each test, so no test sees files left by another.
    ScratchFolder folder_;
};

TEST(Concatenate, SkipsNullPartsAndCountsWithoutBuffer) {
    // The first argument is the destination, and null there means count only: 2 + 3 = 5, without
    // the closing null. A null among the parts is skipped and does not end the list, so "cde"
    // after it is still joined.
    EXPECT_EQ(orv::Concatenate(nullptr, "ab", nullptr, "cde"), 5u);
    char buffer[16];
    EXPECT_EQ(orv::Concatenate(buffer, "ab", nullptr, "cde", nullptr), 5u);
    EXPECT_STREQ(buffer, "abcde");
}

TEST_F(PathsFolder, OpenFileJoinsPartsAndCollapsesSlashes) {
    std::string const root = Root();
    std::FILE* file = orv::OpenFile("rt", root.c_str(), "dir/", "/file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAndClose(file), "content");
    std::string const tripled = root + "dir///file";
    ASSERT_NE(file = orv::OpenFile("rt", tripled.c_str()), nullptr);
    std::fclose(file);
    EXPECT_EQ(orv::OpenFile("rt", root.c_str(), "missing"), nullptr);
}

// Joined paths of any length the system takes open: no fixed buffer stands between.
TEST_F(PathsFolder, OpenFileTakesAnyPathTheSystemTakes) {
    std::string const prefix = Root() + "dir";
    std::string const tail = "/file";
    std::string padding;
    // "/." pieces, and one doubled slash when a single character is left.
    while (prefix.size() + padding.size() + tail.size() + 1 < 4000) padding += "/.";
    // The loop adds two characters up to a total of 3998 and so stops at 3999 or 4000. In the
    // first case one more slash, doubled with the one that begins the tail, makes it exactly 4000,
    // just under the 4096 bytes Linux commonly allows. Each "/." names the same folder again, so
    // the long path still leads to dir/file.
    if (prefix.size() + padding.size() + tail.size() < 4000) padding += "/";
    ASSERT_EQ(prefix.size() + padding.size() + tail.size(), 4000u);
    std::FILE* file = orv::OpenFile("rt", prefix.c_str(), padding.c_str(), tail.c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    file = orv::OpenFileOrDie("rt", prefix.c_str(), padding.c_str(), tail.c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // Past the system's limit the file cannot be opened: a null result, no error text.
    std::string const beyond = padding + padding;
    EXPECT_EQ(orv::OpenFile("rt", prefix.c_str(), beyond.c_str(), tail.c_str()), nullptr);
}

TEST_F(PathsFolder, OpenFileOrDieNamesPathModeAndReason) {
    std::string const root = Root();
    EXPECT_EQ(ReadAndClose(orv::OpenFileOrDie("rt", root.c_str(), "dir//file")), "content");
    try {
        orv::OpenFileOrDie("rt", root.c_str(), "//missing");
        FAIL();
    } catch (char const* text) {
        // The message shows the path after joining and collapsing: the slash that ends the root
        // and the two before "missing" become one. The wording has to match letter for letter,
        // spelling included.
        std::string const expected = "\n\nError: Can not open file \"" + root +
                                     "missing\" using \"rt\" acccess mode (No such file or directory)\nfile \"CmnDef\" line ";
        EXPECT_EQ(std::string(text).rfind(expected, 0), 0u) << text;
    }
}

TEST_F(PathsFolder, FileSizeTreatsEmptyAsMissing) {
    EXPECT_EQ(orv::GetFileSize((folder_ / "dir/file").c_str()), 7u);
    // A result of 0 stands alike for an empty file, a missing one and a null path, so a caller
    // can't tell these apart.
    EXPECT_EQ(orv::GetFileSize((folder_ / "empty").c_str()), 0u);
    EXPECT_EQ(orv::GetFileSize((folder_ / "nothing").c_str()), 0u);
    EXPECT_EQ(orv::GetFileSize(nullptr), 0u);
}

TEST(RemoveDuplicatedSlashes, CollapsesEveryRun) {
    // An array and not a pointer to a literal, because the function shortens the text in place.
    char text[] = "//a///b/c//";
    orv::RemoveDuplicatedSlashes(text);
    EXPECT_STREQ(text, "/a/b/c/");
}

struct SplitCase {
    char const* path;
    char const* directory;
    char const* file_name;
    char const* name;
    char const* extension;
};

TEST(PathSplitting, DirectoryNameAndExtension) {
    // The directory keeps its closing slash, so directory and file name put together give the path
    // again. The extension starts after the last dot of the file name alone: "a.b/noext" has none,
    // and ".hidden" is all extension with an empty name.
    SplitCase const cases[] = {
        {"file.txt", "", "file.txt", "file", "txt"},
        {"/tmp/x/", "/tmp/x/", "", "", ""},
        {"dir/archive.tar.gz", "dir/", "archive.tar.gz", "archive.tar", "gz"},
        {"a.b/noext", "a.b/", "noext", "noext", ""},
        {"dir/.hidden", "dir/", ".hidden", "", "hidden"},
        {"dir/x*", "dir/", "x*", "x*", ""},
    };
    for (SplitCase const& c : cases) {
        SCOPED_TRACE(c.path);
        // The preset text shows that an empty result is really written as an empty string.
        char directory[64] = "untouched";
        char name[64] = "untouched";
        EXPECT_STREQ(orv::GetFilename(c.path, directory), c.file_name);
        EXPECT_STREQ(directory, c.directory);
        // The position of the file name equals the length of the directory part, 4 for
        // "dir/archive.tar.gz".
        EXPECT_EQ(orv::LocateFilename(c.path), std::strlen(c.directory));
        EXPECT_STREQ(orv::GetFileExtension(c.path, name), c.extension);
        EXPECT_STREQ(name, c.name);
        char d[64], n[64], e[64];
        EXPECT_TRUE(orv::SplitFilepath(c.path, d, n, e));
        EXPECT_STREQ(d, c.directory);
        EXPECT_STREQ(n, c.name);
        EXPECT_STREQ(e, c.extension);
    }
    // The position is that of the first character after the last dot, which itself stands at 15.
    // Without an extension it is the length of the path, 9 for "dir/noext".
    EXPECT_EQ(orv::LocateFileExtension("dir/archive.tar.gz"), 16u);
    EXPECT_EQ(orv::LocateFileExtension("dir/noext"), 9u);
}

TEST(PathSplitting, WildcardInDirectoryUsesWholePath) {
    ConsoleCapture capture;
    char directory[16] = "untouched";
    char name[32] = "";
    char const* path = "dir*/x.y";
    char const* file_name = orv::GetFilename(path, directory);
    char const* extension = orv::GetFileExtension(path, name);

    // Compares addresses, not text: with a wildcard in the directory part the path itself comes
    // back as the file name, and the directory buffer is not written.
    EXPECT_EQ(file_name, path);
    EXPECT_STREQ(directory, "untouched");
    EXPECT_STREQ(extension, "y");
    EXPECT_STREQ(name, "dir*/x");
    std::string const message =
        "\nError: File enumeration failed.\nWidecard characters in directories path are not yet "
        "supported.\n";
    // The message appears twice because each of the two calls above prints it once.
    EXPECT_EQ(ConsoleCapture::Text(), message + message);
}

}  // namespace
