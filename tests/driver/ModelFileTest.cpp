// The output model appears under its name only when it is complete.
#include "CaughtErrorText.h"
#include "ModelFile.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using driver_test::Exists;
using driver_test::ReadText;

// Counts direct entries of any kind, subfolders included, so a leftover under an unexpected name
// shows up too.
std::size_t CountFiles(std::string const& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(ModelFile, TheModelTakesItsNameWhenCommittedAndNotBefore) {
    ScratchFolder folder;
    std::string const path = folder.Write("model.pdb", "an earlier model\n");
    {
        // The inner block ends the model's lifetime before the checks below, so they see the
        // folder as it stands after both Commit and the destructor.
        Tupex4::ModelFile model(path);
        EXPECT_FALSE(Exists(path)) << "the earlier model is gone once a new one is begun";
        std::fputs("ATOM\n", model.Stream());
        model.Commit();
    }
    EXPECT_EQ(ReadText(path), "ATOM\n");
    // Exactly one entry means that no working file is left beside the committed model.
    EXPECT_EQ(CountFiles(folder / ""), 1u);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_write,
              std::filesystem::perms::none);
}

TEST(ModelFile, AnAbandonedModelLeavesNothingBehind) {
    ScratchFolder folder;
    std::string const path = folder.Write("model.pdb", "an earlier model\n");
    {
        // The block ends without Commit, so the destructor has to discard the partial text. A
        // count of 0 also shows that the earlier model does not come back.
        Tupex4::ModelFile model(path);
        std::fputs("ATOM  half a line", model.Stream());
    }
    EXPECT_EQ(CountFiles(folder / ""), 0u);
}

TEST(ModelFile, AFolderThatCannotTakeTheFileRaisesTheOutputError) {
    ScratchFolder folder;
    // The first path lies in a folder that was never created; the second has a name of 300
    // characters, beyond the 255 that common file systems accept.
    std::pair<std::string, char const*> const cases[] = {
        {folder / "missing/model.pdb",
         "Error: Can't open output file for writing\nAssertion of \"fout = fopen( output, \"wt\" )\" faild."},
        {folder / std::string(300, 'm'), "File name too long"},
    };
    for (auto const& [path, expected] : cases) {
        std::string const text = CaughtErrorText([&] { Tupex4::ModelFile model(path); });
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
    // A folder already holds the output name here. The constructor must raise an error and leave
    // that folder in place, which the last check confirms.
    std::filesystem::create_directory(folder / "folder.pdb");
    EXPECT_NE(CaughtErrorText([&] { Tupex4::ModelFile model(folder / "folder.pdb"); })
                  .find("Can't replace the earlier output file"),
              std::string::npos);
    EXPECT_TRUE(Exists(folder / "folder.pdb"));
}

}  // namespace
