// A call of the programming interface that needs a path or a text, given a null pointer
// or an empty text, fails as its other failures do and says so through the print
// function, in the error colour, whatever stream the client set (SaveWorkspace,
// RestoreWorkspace, ExportParameters(nullptr), ResetRotamerLibrary("") and
// UseCrystalClosureSymmetry without a space group returned false or null without a word).
// CreateConformationalSpace without a parameter file takes the built-in parameters and
// says so in a warning.
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace workspace_test;

namespace {

// What the print function received, each call's text after the colour in force then.
std::string printed;

int Collect(char const* format, ...) {
    char buffer[4096];
    va_list arguments;
    va_start(arguments, format);
    int const written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    printed.append("[").append(std::to_string(orv::Color::Current())).append("]").append(buffer);
    return written;
}

struct TextCall {
    char const* name;
    // True when the call failed.
    std::function<bool(CConformationalSpace&, char const*)> fails;
    char const* failure;  // the call's failure line, before the text it names
    char const* what;
};

TEST(MissingText, FailsTheCallSayingSo) {
    std::vector<TextCall> const calls = {
        {"SaveWorkspace", [](CConformationalSpace& s, char const* t) { return !s.SaveWorkspace(t); },
         "\nFailed to save workspace to ", "path"},
        {"ExportParameters", [](CConformationalSpace& s, char const* t) { return !s.ExportParameters(t); },
         "\nFailed to export parameters to ", "path"},
        {"RestoreWorkspace",
         [](CConformationalSpace&, char const* t) {
             TUPEX::IConformationalSpace* const restored = TUPEX::RestoreWorkspace(t);
             TUPEX::DeleteConformationalSpace(restored);
             return restored == nullptr;
         },
         "\nFailed to load workspace from ", "path"},
        {"LoadResidues", [](CConformationalSpace& s, char const* t) { return s.LoadResidues(t, true, nullptr) == 0; },
         "\nFailed to load residues from ", "path"},
        {"UseCrystalClosureSymmetry",
         [](CConformationalSpace& s, char const* t) {
             double const lengths[3] = {40, 50, 60};
             double const angles[3] = {90, 90, 90};
             return !s.UseCrystalClosureSymmetry(lengths, angles, t);
         },
         "\nFailed to use the crystal symmetry of space group ", "space group"},
    };
    Space const space = NewSpace();
    orv::PrintFunction const previous = orv::get_printf_ptr();
    orv::set_printf_ptr(&Collect);
    StreamCapture const stream;
    for (TextCall const& call : calls)
        for (char const* text : {static_cast<char const*>(nullptr), ""}) {
            SCOPED_TRACE(std::string(call.name) + (text == nullptr ? " null" : " empty"));
            printed.clear();
            EXPECT_TRUE(call.fails(*space, text));
            EXPECT_EQ(printed, "[159]" + std::string(call.failure) + "\nNo " + call.what + " was given: the argument is " +
                                   (text == nullptr ? "null" : "empty") + "\n");
        }
    // A null library path keeps the library and only sets the switch; an empty one fails.
    printed.clear();
    EXPECT_TRUE(space->ResetRotamerLibrary(nullptr, true));
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(space->ResetRotamerLibrary("", true));
    EXPECT_EQ(printed, "[159]\nFailed to reset the rotamer library to \nNo path was given: the argument is empty\n");

    // No parameter file asks for the built-in parameters, with a warning, as a parameter
    // file that is not read does (nothing was said). The library they name lies in the
    // working folder, if at all.
    for (char const* text : {static_cast<char const*>(nullptr), ""}) {
        printed.clear();
        try {
            TUPEX::DeleteConformationalSpace(TUPEX::CreateConformationalSpace(text, "built-in"));
        } catch (char const*) {
        }
        EXPECT_EQ(printed.rfind("[163]\nWarning! No parameter file was given: the built-in parameters are used\n", 0), 0u)
            << printed;
    }
    orv::set_printf_ptr(previous);
    EXPECT_EQ(stream.text(), "");
}

// WriteWorkspace without a stream, or into one that takes not all of it (a pipe whose
// reader has gone), fails saying so (it returned false without a word).
TEST(MissingText, WorkspaceWrittenIntoNoStreamOrAFailingOneSaysWhy) {
    Space const space = NewSpace();
    orv::PrintFunction const previous = orv::get_printf_ptr();
    orv::set_printf_ptr(&Collect);
    std::string const failure = "[159]\nFailed to write workspace \"" + std::string(space->Name()) + "\" to the stream\n";
    printed.clear();
    EXPECT_FALSE(space->WriteWorkspace(nullptr));
    EXPECT_EQ(printed, failure + "No stream was given: the argument is null\n");

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::FILE* const stream = fdopen(ends[1], "w");
    ASSERT_NE(stream, nullptr);
    printed.clear();
    EXPECT_FALSE(space->WriteWorkspace(stream));
    EXPECT_EQ(printed, failure + "Broken pipe\n");
    std::fclose(stream);
    orv::set_printf_ptr(previous);
}

}  // namespace
