// A written file appears under its name only when it is complete, replacing an earlier
// one only then; links lead to the file that is replaced.
#include "CaughtErrorText.h"
#include "OutputFile.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the path anew on each call, so it sees whichever file bears the name at that moment. A
// file that can't be opened reads as empty text.
std::string ReadText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(std::string const& path) { return access(path.c_str(), F_OK) == 0; }

// Counts entries of every kind, folders and links included, so that a leftover working file beside
// the model would show up.
std::size_t CountFiles(std::string const& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(OutputFile, TheModelReplacesAnEarlierOneWhenCommittedAndNotBefore) {
    ScratchFolder folder;
    std::string const path = folder.Write("model.pdb", "an earlier model\n");
    {
        orv::OutputFile model(path);
        EXPECT_EQ(model.Problem(), "");
        std::fputs("ATOM\n", model.Stream());
        // Read between writing and Commit: the new line must not be visible under the name yet,
        // whether it still sits in the stream's buffer or not.
        EXPECT_EQ(ReadText(path), "an earlier model\n");
        model.Commit();
    }
    // Checked after the block, so the destructor has run as well and must not have undone the
    // commit.
    EXPECT_EQ(ReadText(path), "ATOM\n");
    EXPECT_EQ(CountFiles(folder / ""), 1u);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_write,
              std::filesystem::perms::none);
}

TEST(OutputFile, AnAbandonedModelLeavesTheEarlierOneUntilAFailedRunRemovesIt) {
    ScratchFolder folder;
    std::string const path = folder.Write("model.pdb", "an earlier model\n");
    orv::OutputFile model(path);
    std::fputs("ATOM  half a line", model.Stream());
    EXPECT_EQ(ReadText(path), "an earlier model\n");
    model.Abandon();
    // Abandon removes the earlier model along with the half-written one, so a failed run leaves no
    // older file that could be taken for its result.
    EXPECT_EQ(CountFiles(folder / ""), 0u);
}

// A descriptor opened to append to a regular file, as `>> models.pdb` opens standard
// output: the model follows what the file held, in that very file.
TEST(OutputFile, AnOpenDescriptorIsWrittenThroughAndKeepsWhatItsFileHeld) {
    ScratchFolder folder;
    std::string const path = folder.Write("models.pdb", "an earlier model\n");
    // The inode is noted to tell writing in place from replacing: a new file moved onto the name
    // would have another inode. The word struct is needed because a function has the same name.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    int const descriptor = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(descriptor, 0);
    // Two names for the same descriptor, each pass adding one ATOM line. The second pass can work
    // only if the first left the caller's descriptor open.
    for (std::string const name : {"/dev/fd/", "/proc/self/fd/"}) {
        orv::OutputFile model(name + std::to_string(descriptor));
        EXPECT_EQ(model.Problem(), "");
        // The file counts as the model's target although it is named only through the descriptor
        // and its old text is kept.
        EXPECT_TRUE(model.Destroys(path));
        std::fputs("ATOM\n", model.Stream());
        model.Commit();
    }
    // Closed here so that the last check has a descriptor number that no longer leads to an open
    // file.
    close(descriptor);
    EXPECT_EQ(ReadText(path), "an earlier model\nATOM\nATOM\n");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(CountFiles(folder / ""), 1u);
    // A descriptor that is not open cannot take the model.
    EXPECT_NE(orv::OutputFile("/dev/fd/" + std::to_string(descriptor)).Problem(), "");
}

TEST(OutputFile, ALinkKeepsLeadingToTheReplacedFile) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "models");
    folder.Write("models/target.pdb", "an earlier model\n");
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory. The chain runs from link2.pdb to link.pdb to models/target.pdb.
    std::filesystem::create_symlink("models/target.pdb", folder / "link.pdb");
    std::filesystem::create_symlink("link.pdb", folder / "link2.pdb");
    orv::OutputFile model(folder / "link2.pdb");
    EXPECT_TRUE(model.Destroys(folder / "models/target.pdb"));
    std::fputs("ATOM\n", model.Stream());
    model.Commit();
    // Moving the finished file onto the name that was given would turn link2.pdb into a plain
    // file; both links have to remain links and only the target's text may change.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.pdb"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link2.pdb"));
    EXPECT_EQ(ReadText(folder / "models/target.pdb"), "ATOM\n");
    EXPECT_EQ(CountFiles(folder / "models"), 1u);
}

TEST(OutputFile, APlaceThatCannotTakeTheModelIsNamedWithTheReason) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "folder.pdb");
    // The reasons are the system's own error texts. The name of 300 characters exceeds the 255
    // bytes that common file systems allow for one name.
    std::pair<std::string, char const*> const cases[] = {
        {folder / "missing/model.pdb", "No such file or directory"},
        {folder / std::string(300, 'm'), "File name too long"},
        {folder / "folder.pdb", "Is a directory"},
    };
    for (auto const& [path, reason] : cases) {
        orv::OutputFile model(path);
        // The reason is known right after construction, so a caller can learn of it before writing
        // anything.
        EXPECT_EQ(model.Problem(), reason) << path;
    }
    orv::OutputFile model(folder / "missing/model.pdb");
    // Committing in spite of a known problem raises an error that carries the same reason together
    // with the path.
    std::string const text = CaughtErrorText([&] { model.Commit(); });
    EXPECT_NE(text.find("Error: Can't open output file for writing \"" + (folder / "missing/model.pdb") +
                        "\" (No such file or directory)\nfile "),
              std::string::npos)
        << text;
    // The refused attempt must not have removed the folder that bears the model's name.
    EXPECT_TRUE(Exists(folder / "folder.pdb"));
}

// The folder of a file written is removed after the file was decided on: the commit
// names the file and the system's reason, as a sentence, not as a failed check.
TEST(OutputFile, AFolderRemovedBeforeTheCommitIsNamedWithTheReason) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "out");
    orv::OutputFile model(folder / "out/model.pdb");
    ASSERT_EQ(model.Problem(), "");
    std::fputs("ATOM\n", model.Stream());
    // This call removes a folder only when it is empty and throws otherwise, so it also shows that
    // nothing has been placed in "out" before the commit, though text was already written to the
    // stream.
    std::filesystem::remove(folder / "out");
    std::string const text = CaughtErrorText([&] { model.Commit(); });
    EXPECT_NE(text.find("\n\nError: Can't open output file for writing \"" + (folder / "out/model.pdb") +
                        "\" (No such file or directory)\nfile "),
              std::string::npos)
        << text;
    // "Assertion of" is how a failed internal check words its text; a folder that has vanished
    // must be reported as an ordinary error.
    EXPECT_EQ(text.find("Assertion of"), std::string::npos) << text;
}

}  // namespace
