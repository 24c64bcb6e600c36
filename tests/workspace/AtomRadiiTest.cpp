// Atom radii are process-wide: a radius is set by ResetAtomRadius or by the first
// workspace's parameter file, and a later ask for another one is refused by name instead
// of being ignored (the second workspace computing with the first one's radius) or
// overriding the call. Radii can change only before the first workspace of a process, so
// every row runs in a fresh process: the test runs itself again as a child per row.
#include "WorkspaceTestSupport.h"

#include "ChildProcess.h"
#include "ConsoleCapture.h"
#include "Elements.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace wstest;

namespace {

constexpr unsigned char kCarbon = 6;

// One interface call of a row and what it must give: the result, and the text it prints
// (ResetAtomRadius, RestoreWorkspace) or raises (CreateConformationalSpace); "" for none.
// A creation that succeeds has "warned" when it must warn of non-standard radii.
struct Step {
    enum Kind { Reset, Create, Restore } kind;
    double radius = 0;       // Reset: Carbon's radius asked
    std::string file;        // Create: "{shipped}", "{copy}" or "{bare}"; Restore: the workspace file
    bool succeeds = true;
    std::string text;
};

struct Row {
    char const* name;
    std::vector<Step> steps;
    double carbon;  // Carbon's radius in force after the row
};

void Replace(std::string& text, std::string const& from, std::string const& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

int LineOf(std::string const& text, std::string const& start) {
    std::size_t const at = text.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    int line = 2;
    for (std::size_t k = 0; k < at; ++k) line += text[k] == '\n' ? 1 : 0;
    return line;
}

// Runs the row's steps; empty when each gives what it must, else what differed.
std::string RunRow(Row const& row, std::vector<std::pair<std::string, std::string>> const& names) {
    auto const resolved = [&names](std::string text) {
        for (auto const& [from, to] : names) Replace(text, from, to);
        return text;
    };
    std::string differences;
    auto const expect = [&differences](bool same, std::string const& what) {
        if (!same) differences += what + "\n";
    };
    std::vector<TUPEX::IConformationalSpace*> made;
    int index = 0;
    for (Step const& step : row.steps) {
        std::string const at = "step " + std::to_string(++index) + ": ";
        std::string const expected = resolved(step.text);
        ConsoleCapture const console;
        if (step.kind == Step::Reset) {
            bool const result = TUPEX::ResetAtomRadius(kCarbon, step.radius);
            expect(result == step.succeeds, at + "ResetAtomRadius gave " + (result ? "true" : "false"));
            expect(console.text() == expected, at + "printed [" + console.text() + "]");
        } else if (step.kind == Step::Create) {
            std::string raised;
            try {
                made.push_back(TUPEX::CreateConformationalSpace(resolved(step.file).c_str(), "radii"));
            } catch (char const* text) {
                raised = text;
            }
            expect(raised.empty() == step.succeeds, at + "CreateConformationalSpace raised [" + raised + "]");
            if (!step.succeeds) expect(raised == expected, at + "raised [" + raised + "]");
            bool const warned = console.text().find("\nWarning! Non standard atom radii involved\n") != std::string::npos;
            if (step.succeeds) expect(warned == (expected == "warned"), at + "printed [" + console.text() + "]");
        } else {
            TUPEX::IConformationalSpace* const restored = TUPEX::RestoreWorkspace(resolved(step.file).c_str());
            expect((restored != nullptr) == step.succeeds, at + "RestoreWorkspace printed [" + console.text() + "]");
            expect(console.text() == expected, at + "printed [" + console.text() + "]");
            made.push_back(restored);
        }
    }
    for (TUPEX::IConformationalSpace* space : made) TUPEX::DeleteConformationalSpace(space);
    double const carbon = Chemistry::ElementInfo::FromTag(kCarbon)->defaultRadius;
    expect(carbon == row.carbon, "Carbon's radius is " + std::to_string(carbon));
    return differences;
}

TEST(AtomRadii, NeverASilentChangeOfTheResult) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder const folder;
    std::string const shipped = StandardParameters();
    std::string const builtIn = "Carbon = 1.682";
    ASSERT_NE(shipped.find("\n" + builtIn + "\n"), std::string::npos);
    std::string copy = shipped;
    Replace(copy, "\n" + builtIn + "\n", "\nCarbon = 2.0\n");
    std::string const bare = shipped.substr(0, shipped.find("[Tupex3AtomRadius]"));
    // An empty workspace's file, saved in a process of its own.
    std::string const saved = folder / "empty.ws";
    orv_test::RunInChildProcess([&saved] {
        TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(TUPEX_PARAMETER_FILE, "empty");
        space->SaveWorkspace(saved.c_str());
        TUPEX::DeleteConformationalSpace(space);
    });
    std::vector<std::pair<std::string, std::string>> const names = {
        {"{shipped}", TUPEX_PARAMETER_FILE},
        {"{copy}", folder.Write("carbon2.ini", copy)},
        {"{bare}", folder.Write("bare.ini", bare)},
        {"{saved}", saved},
        {"{line}", std::to_string(LineOf(shipped, "Carbon = "))},
    };
    std::string const refused = "\n\nError: parameter file \"{shipped}\", line {line}, [Tupex3AtomRadius] Carbon: 1.682 "
                                "cannot take effect: the radius in force is 2, ";
    std::string const fixed = ", and atom radii are process-wide and cannot change once a workspace exists\n";

    Row const rows[] = {
        {"the shipped file, then a copy with another radius",
         {{Step::Create, 0, "{shipped}", true, ""},
          {Step::Create, 0, "{copy}", false,
           "\n\nError: parameter file \"{copy}\", line {line}, [Tupex3AtomRadius] Carbon: 2 cannot take effect: the "
           "radius in force is 1.682, the built-in one" + fixed}},
         1.682},
        {"the copy, then the shipped file",
         {{Step::Create, 0, "{copy}", true, "warned"},
          {Step::Create, 0, "{shipped}", false, refused + "set by the parameter file \"{copy}\", line {line}" + fixed}},
         2.0},
        {"one file twice, then one without radii",
         {{Step::Create, 0, "{copy}", true, "warned"},
          {Step::Create, 0, "{copy}", true, "warned"},
          {Step::Create, 0, "{bare}", true, "warned"}},
         2.0},
        {"files that ask no change",
         {{Step::Create, 0, "{shipped}", true, ""}, {Step::Create, 0, "{bare}", true, ""}},
         1.682},
        {"a radius set by the call is not replaced by a file",
         {{Step::Reset, 2.0, "", true, ""},
          {Step::Create, 0, "{shipped}", false, refused + "set by ResetAtomRadius, which a parameter file does not replace\n"},
          {Step::Create, 0, "{copy}", true, "warned"}},
         2.0},
        {"a radius out of range is refused by the call",
         {{Step::Reset, 100, "", false,
           "\nWarning! ResetAtomRadius: the radius 100 of Carbon is refused, as an atom radius takes a number above 0 "
           "and below 2.54; Carbon keeps the radius 1.682, the built-in one.\n"},
          {Step::Reset, 2.54, "", false,
           "\nWarning! ResetAtomRadius: the radius 2.54 of Carbon is refused, as an atom radius takes a number above 0 "
           "and below 2.54; Carbon keeps the radius 1.682, the built-in one.\n"},
          {Step::Create, 0, "{bare}", true, ""}},
         1.682},
        {"a radius of more digits than a parameter file keeps",
         {{Step::Reset, 2.5399999, "", true, ""}, {Step::Create, 0, "{bare}", true, "warned"}},
         2.5399999},
        {"no change once a workspace exists",
         {{Step::Create, 0, "{bare}", true, ""},
          {Step::Reset, 2.0, "", false,
           "\nWarning! ResetAtomRadius: the radius 2 of Carbon cannot take effect, as atom radii are process-wide and "
           "cannot change once a workspace exists; Carbon keeps the radius 1.682, the built-in one.\n"}},
         1.682},
        {"a workspace file is not restored under other radii",
         {{Step::Reset, 2.0, "", true, ""},
          {Step::Restore, 0, "{saved}", false,
           "\nFailed to load workspace from {saved}\n\n\nError: The workspace file was computed with the built-in atom "
           "radii, which cannot take effect in this process (atom radii are process-wide): Carbon's radius is 2 "
           "(built-in 1.682), set by ResetAtomRadius\n"},
          {Step::Reset, 1.682, "", true, ""},
          {Step::Restore, 0, "{saved}", true, ""}},
         1.682},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The child runs this test afresh, making a scratch folder of its own, and ends
        // through std::exit, which destroys no local object: it removes its folder itself.
        EXPECT_EXIT(
            {
                std::string const differences = RunRow(row, names);
                std::fprintf(stderr, "%s", differences.c_str());
                std::filesystem::remove_all(folder / "");
                std::exit(differences.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
