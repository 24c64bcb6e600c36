// The optimizer's problem title and memory-report name taken from the workspace name.
#include "ProblemTitle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The folder goes first, so the dot in "a.b/model" is not taken for an extension; then only the
// last extension is cut. Titles stop at 199 characters: 250 letters come back as 199.
TEST(ProblemTitle, FileNameWithoutItsLastExtension) {
    struct Case {
        std::string name;
        std::string title;
    };
    Case const cases[] = {
        {"dir/sample.final.pdb", "sample.final"},
        {"sample", "sample"},
        {"a.b/model", "model"},
        {"/abs/path/x.pdb", "x"},
        {"", ""},
        {"dir/" + std::string(250, 'q') + ".pdb", std::string(199, 'q')},
    };
    for (Case const& c : cases) EXPECT_EQ(TUPEX::ProblemTitle(c.name), c.title) << c.name;
    EXPECT_EQ(TUPEX::LeakReportName(TUPEX::ProblemTitle("dir/sample.final.pdb")), "MemoryLeaks_Vumi.dll_Release_sample.final.txt");
}

}  // namespace
