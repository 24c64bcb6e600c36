/*
 * Checks how a parameter file is judged before a workspace takes it. One table drives
 * ParameterFileProblem directly: scratch files with small, telling contents go in and the reason
 * comes out, empty for a usable file. The same reason is then looked for in the console warning of
 * a workspace created with a missing file, and a workspace from MakeSpace must give no such
 * warning.
 */
#include "ParameterFileCheck.h"

#include "ConsoleCapture.h"
#include "WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wstest;

// A parameter file that gives no parameters is named with the reason; the workspace keeps
// the built-in parameters.
TEST(ParameterFileCheck, NamesWhyAFileGivesNoParameters) {
    ScratchFolder folder;
    struct Case {
        std::string path;
        std::string problem;
    };
    // Strings holding a NUL are built with an explicit length, since the plain constructor would
    // stop at the first NUL. The length must follow any edit of the text: "[Rot\0Lib]\n" is 10
    // bytes and "Interpolation = ON\n" is 19, hence 29.
    std::vector<Case> const cases = {
        {TUPEX_PARAMETER_FILE, ""},
        {folder.Write("radii.ini", "# only radii\n  [ Tupex3AtomRadius ]  \nCarbon = 1.9\n"), ""},
        {folder.Write("extra.ini", "[Extra_SER]\ncfrmRT = 2\n"), ""},
        {folder.Write("marked.ini", "\xEF\xBB\xBF[RotLib]\nInterpolation = ON\n"), ""},
        {folder / "missing.ini", "No such file or directory"},
        {folder.Write("empty.ini", ""), "the file is empty"},
        {folder.Write("model.pdb",
                      "HEADER    TEST\nATOM      1  N   ALA A   1       0.000   0.000   0.000  1.00  0.00           N\n"),
         "it is a PDB file"},
        {folder.Write("notes.txt", "FilePath = bbDepRotLib.bin\n[Unknown]\n"),
         "it has none of the sections of a parameter file"},
        {folder / "", "it is a directory"},
        // A NUL byte anywhere, after the sections too (the file was read through there).
        {folder.Write("nul1.ini", std::string("[Rot\0Lib]\nInterpolation = ON\n", 29)),
         "it holds a NUL byte on line 1, column 5: a parameter file is text"},
        {folder.Write("nul2.ini", std::string("[RotLib]\nInterpolation = ON\n[HydrogenBonds]\n\0q_Boost = 20\n", 58)),
         "it holds a NUL byte on line 4, column 1: a parameter file is text"},
        {folder.Write("nul3.ini", std::string("[RotLib]\nInterpolation = O\0N", 28)),
         "it holds a NUL byte on line 2, column 18: a parameter file is text"},
    };
    for (Case const& c : cases) EXPECT_EQ(TUPEX::ParameterFileProblem(c.path.c_str()), c.problem) << c.path;

    ConsoleCapture console;
    // Nothing is written under this name, so opening it fails.
    std::string const mistyped = folder / "Tupex4.ni";
    CaughtErrorText([&] { TUPEX::DeleteConformationalSpace(TUPEX::CreateConformationalSpace(mistyped.c_str(), "x")); });
    EXPECT_NE(console.text().find("\nWarning! Parameter file \"" + mistyped +
                                  "\" was not read (No such file or directory): the built-in parameters are used\n"),
              std::string::npos)
        << console.text();
    // A fresh capture keeps the warning provoked above out of this search.
    ConsoleCapture quiet;
    MakeSpace();
    EXPECT_EQ(quiet.text().find("was not read"), std::string::npos) << quiet.text();
}
