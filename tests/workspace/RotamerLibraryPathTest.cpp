#include "RotamerLibraryPath.h"

#include "CaughtErrorText.h"
#include "ConsoleCapture.h"
#include "ScratchFolder.h"
#include "TupexEx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Runs the test body in another working folder and returns to the previous one after it.
class WorkingFolder {
public:
    explicit WorkingFolder(std::string const& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(WorkingFolder const&) = delete;
    WorkingFolder& operator=(WorkingFolder const&) = delete;

private:
    std::filesystem::path previous_;
};

// The shipped parameter file with its library path replaced.
std::string ParametersNaming(std::string const& library) {
    std::ifstream file(TUPEX_PARAMETER_FILE);
    std::string text(std::istreambuf_iterator<char>(file), {});
    std::size_t const at = text.find("\nFilePath = ");
    EXPECT_NE(at, std::string::npos);
    std::size_t const end = text.find('\n', at + 1);
    return text.replace(at, end - at, "\nFilePath = " + library);
}

TEST(RotamerLibraryPath, TheWorkingFolderFirstThenBesideTheParameterFile) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "work");
    std::filesystem::create_directories(scratch / "params/sub");
    std::filesystem::create_directories(scratch / "params/folder.bin");
    for (char const* file : {"work/here.bin", "work/both.bin", "params/beside.bin", "params/both.bin",
                             "params/sub/deep.bin", "params/Tupex4.ini"})
        scratch.Write(file, "x");
    std::string const absoluteParameters = scratch / "params/Tupex4.ini";
    // A parameter file reached through a link in another folder, and in the working folder.
    std::filesystem::create_directories(scratch / "linked");
    std::filesystem::create_symlink(absoluteParameters, scratch / "linked/Tupex4.ini");
    std::filesystem::create_symlink(absoluteParameters, scratch / "work/Tupex4.ini");
    std::string const realBeside = (std::filesystem::canonical(scratch / "params") / "beside.bin").string();
    WorkingFolder const inside(scratch / "work");

    struct Case {
        std::string filePath;
        char const* parameterFile;
        std::string expected;
    };
    Case const cases[] = {
        {"here.bin", "../params/Tupex4.ini", "here.bin"},
        {"both.bin", "../params/Tupex4.ini", "both.bin"},
        {"beside.bin", "../params/Tupex4.ini", "../params/beside.bin"},
        {"sub/deep.bin", "../params/Tupex4.ini", "../params/sub/deep.bin"},
        {"beside.bin", absoluteParameters.c_str(), scratch / "params/beside.bin"},
        {"./beside.bin", absoluteParameters.c_str(), scratch / "params/./beside.bin"},
        {"both.bin", "../linked/Tupex4.ini", "both.bin"},
        {"beside.bin", "../linked/Tupex4.ini", realBeside},
        {"beside.bin", "Tupex4.ini", realBeside},
        // Nothing there either: the path as the parameters give it.
        {"missing.bin", "../params/Tupex4.ini", "missing.bin"},
        {"folder.bin", "../params/Tupex4.ini", "folder.bin"},
        {scratch / "params/missing.bin", "../params/Tupex4.ini", scratch / "params/missing.bin"},
        {"", "../params/Tupex4.ini", ""},
        // No folder of a parameter file to look in.
        {"beside.bin", nullptr, "beside.bin"},
        {"beside.bin", "", "beside.bin"},
        {"beside.bin", "missing.ini", "beside.bin"},
        // A parameter file that is not there still names its folder.
        {"beside.bin", "../params/Tupex4.inx", "../params/beside.bin"},
        {"here.bin", "../params/Tupex4.inx", "here.bin"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(TUPEX::RotamerLibraryPath(c.filePath, c.parameterFile), c.expected)
            << c.filePath << " with " << (c.parameterFile != nullptr ? c.parameterFile : "(null)");
}

// A parameter file moved or copied together with its library works from any folder.
TEST(RotamerLibraryPath, AWorkspaceOpensTheLibraryBesideItsParameterFile) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "installed");
    std::filesystem::create_directories(scratch / "elsewhere");
    std::filesystem::create_symlink(TUPEX_ROTLIB_BINARY, scratch / "installed/bbDepRotLib.bin");
    std::string const parameters = scratch.Write("installed/Tupex4.ini", ParametersNaming("bbDepRotLib.bin"));
    WorkingFolder const inside(scratch / "elsewhere");

    ConsoleCapture console;
    TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(parameters.c_str(), "moved");
    ASSERT_NE(space, nullptr);
    std::string const opened = scratch / "installed/bbDepRotLib.bin";
    EXPECT_NE(console.text().find("\nUsing rotamer library: " + opened + "\n"), std::string::npos) << console.text();

    // The saved workspace names the library it opened, so it is restored from here too.
    std::string const saved = scratch / "elsewhere/moved.workspace";
    ASSERT_TRUE(space->SaveWorkspace(saved.c_str()));
    TUPEX::DeleteConformationalSpace(space);
    console.Text().clear();
    TUPEX::IConformationalSpace* const restored = TUPEX::RestoreWorkspace(saved.c_str());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(console.text().find("Failed to load rotamer library"), std::string::npos) << console.text();
    TUPEX::DeleteConformationalSpace(restored);
}

// The built-in parameters that a misspelt parameter file gets name the library by its bare
// file name, which is looked for as any relative library path: in the working folder,
// then beside the path the parameter file was given by.
TEST(RotamerLibraryPath, TheBuiltInLibraryOfAnUnreadParameterFileIsAlsoLookedForBesideIt) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "installed");
    std::filesystem::create_directories(scratch / "elsewhere");
    std::filesystem::create_symlink(TUPEX_ROTLIB_BINARY, scratch / "installed/bbDepRotLib.bin");
    WorkingFolder const inside(scratch / "elsewhere");

    std::string const misspelt = scratch / "installed/Tupex4.inx";
    ConsoleCapture console;
    TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(misspelt.c_str(), "misspelt");
    ASSERT_NE(space, nullptr);
    TUPEX::DeleteConformationalSpace(space);
    EXPECT_NE(console.text().find("Parameter file \"" + misspelt + "\" was not read (No such file or directory)"),
              std::string::npos)
        << console.text();
    std::string const opened = scratch / "installed/bbDepRotLib.bin";
    EXPECT_NE(console.text().find("\nUsing rotamer library: " + opened + "\n"), std::string::npos) << console.text();

    // Neither in the working folder nor beside the misspelt path: refused, saying why the
    // built-in path was used.
    std::string const elsewhere = scratch / "elsewhere/Tupex4.inx";
    std::string const text =
        CaughtErrorText([&] { TUPEX::CreateConformationalSpace(elsewhere.c_str(), "misspelt"); });
    EXPECT_NE(text.find("The built-in rotamer library path was used because the parameter file \"" + elsewhere +
                        "\" was not read (No such file or directory)"),
              std::string::npos)
        << text;
}

TEST(RotamerLibraryPath, ALibraryFoundNowhereIsReportedByThePathTheParametersGive) {
    ScratchFolder scratch;
    std::string const parameters = scratch.Write("Tupex4.ini", ParametersNaming("absent/bbDepRotLib.bin"));
    WorkingFolder const inside(scratch / ".");
    ConsoleCapture console;
    std::string const text = CaughtErrorText([&] { TUPEX::CreateConformationalSpace(parameters.c_str(), "x"); });
    EXPECT_NE(text.find("Failed to read binary rotamer lirary from \"absent/bbDepRotLib.bin\""), std::string::npos)
        << text;
}

}  // namespace
