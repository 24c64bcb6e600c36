/*
 * Checks how files are gathered by wildcard or from a list file, and how lines are then collected
 * from them. Each test builds a small ScratchFolder and compares the complete result in order, so
 * a wrong sort or an extra entry fails as well. Failures inside the library arrive as thrown char
 * const* texts, which is why the handlers catch that type and not std::exception.
 */
#include "FileEnumerators.h"

#include "CmnDef.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using orv::Utilities::FilesEnumerator;

std::vector<std::string> Entries(FilesEnumerator const& files) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < files.Count(); ++i) entries.push_back(files[i]);
    return entries;
}

// Records every file reported to the hook.
class RecordingEnumerator : public FilesEnumerator {
public:
    std::vector<std::string> reported;

protected:
    // Copies the text at once, so the record does not depend on how long entry stays valid.
    void OnFileFound(char const* entry) override { reported.emplace_back(entry); }
};

TEST(FilesEnumerator, ListsMatchingFilesButNotFolders) {
    ScratchFolder folder;
    // Written in the order b, a, so the expected a, b shows that the entries are sorted.
    folder.Write("b.pdb", "");
    folder.Write("a.pdb", "");
    folder.Write("note.txt", "");
    // A folder whose name fits the pattern, which must still be left out.
    std::filesystem::create_directory(folder / "c.pdb");

    RecordingEnumerator files;
    EXPECT_EQ(files.Enumerate((folder / "*.pdb").c_str()), 2);
    std::vector<std::string> const expected = {folder / "a.pdb", folder / "b.pdb"};
    EXPECT_EQ(Entries(files), expected);
    EXPECT_EQ(files.reported, expected);
    EXPECT_THROW((void)files.at(2), std::out_of_range);

    // A new search replaces the old result: the two entries found above are gone even though
    // nothing matches now.
    EXPECT_EQ(files.Enumerate((folder / "*.cif").c_str()), 0);
    EXPECT_EQ(files.Count(), 0u);
    EXPECT_EQ(files.Enumerate(""), 0);
    EXPECT_EQ(files.Enumerate(nullptr), 0);
    // Nothing but the listed files is left behind in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""), {}), 4);
}

TEST(FilesEnumerator, NamesWithShellCharactersAreOnlyNames) {
    ScratchFolder folder;
    std::string const odd = folder.Write("x; touch pwned $(touch pwned2) `id`.pdb", "");
    FilesEnumerator files;
    ASSERT_EQ(files.Enumerate((folder / "x; touch*").c_str()), 1);
    EXPECT_EQ(files[0], odd);
    // A shell would run the touch commands in the working directory, so that is checked as well as
    // the scratch folder.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
}

TEST(FilesEnumerator, ListFileNamesExistingFilesOnly) {
    ScratchFolder folder;
    std::string const a = folder.Write("a.pdb", "");
    std::string const b = folder.Write("b.pdb", "");
    // The / binds tighter than +, so the missing path is built before it is joined. The list holds
    // a missing file, a blank line and a last line without a newline; only a and b may come out.
    std::string const list = folder.Write("list.txt", a + "\n" + folder / "missing.pdb" + "\n\n" + b);

    FilesEnumerator files;
    EXPECT_EQ(files.Enumerate(("@" + list).c_str()), 2);
    EXPECT_EQ(Entries(files), (std::vector<std::string>{a, b}));

    // Through the "@" form an unreadable list just gives 0, whereas EnumerateList with true as its
    // second argument throws.
    EXPECT_EQ(files.Enumerate(("@" + folder / "absent.txt").c_str()), 0);
    try {
        files.EnumerateList((folder / "absent.txt").c_str(), true);
        FAIL() << "a missing list file was accepted";
    } catch (char const* text) {
        // rfind with position 0 tests for a prefix, so the line number that follows in the message
        // does not matter.
        EXPECT_EQ(std::string(text).rfind("\n\nError: Unable to read a filelist from " + folder / "absent.txt" +
                                              "\nfile \"System\" line ",
                                          0),
                  0u)
            << text;
    }
}

TEST(DirectoriesEnumerator, ListingIsNotAvailable) {
    orv::Utilities::DirectoriesEnumerator directories;
    try {
        directories.Enumerate("*");
        FAIL();
    } catch (char const* text) {
        EXPECT_NE(std::string(text).find("This feature has not been implemented yet"), std::string::npos);
    }
}

TEST(CollectLines, GathersLinesContainingTheTextWithTheirNewLines) {
    ScratchFolder folder;
    folder.Write("one.pdb",
                 "HEADER    ATOMIC MODEL\n"
                 "ATOM      1  N   GLY A   1\n"
                 "HETATM    2  O   HOH A   2\n"
                 "ATOM      3  CA  GLY A   1");
    folder.Write("two.pdb", "REMARK\nATOM      9  C   ALA B   7\n");

    std::deque<std::string> lines;
    // The text may stand anywhere in a line: "ATOMIC" in the header matches, while "HETATM" does
    // not contain "ATOM". The last line has no newline in the file and none is added.
    EXPECT_EQ(orv::Utilities::CollectFileLines(lines, (folder / "one.pdb").c_str(), "ATOM"), 3);
    EXPECT_EQ(lines, (std::deque<std::string>{"HEADER    ATOMIC MODEL\n", "ATOM      1  N   GLY A   1\n",
                                              "ATOM      3  CA  GLY A   1"}));
    EXPECT_EQ(orv::Utilities::CollectFileLines(lines, (folder / "absent.pdb").c_str(), nullptr), 0);

    lines.clear();
    // A null text takes every line, four from one.pdb and two from two.pdb. The files are read in
    // name order, so the last line comes from two.pdb.
    EXPECT_EQ(orv::Utilities::CollectLines(lines, (folder / "*.pdb").c_str(), nullptr), 6);
    EXPECT_EQ(lines.back(), "ATOM      9  C   ALA B   7\n");
}

}  // namespace
