#include "InputWarning.h"

#include "ConsoleCapture.h"
#include "pdbIO.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An ATOM line whose occupancy is no number: the record is kept with a warning.
std::string const kBadOccupancy =
    "ATOM      1  CA  ALA A   7       1.450   0.000   0.000  x.xx 10.00           C  ";

}  // namespace

// The program's own console (printf) keeps input warnings on the standard error stream;
// a print function of a client's own receives them instead, and nothing reaches stderr.
TEST(InputWarning, FollowsARoutedConsole) {
    std::string const expected =
        "\nWarning: input: The following PDB ATOM record is malformed in the supplementry section:\n" + kBadOccupancy +
        "\nIts occupancy (columns 55-60) is not a number: the atom is kept, without an occupancy and a temperature "
        "factor\n";
    {
        testing::internal::CaptureStderr();
        Chemistry::pdbData::ATOM record;
        EXPECT_TRUE(record.Read(kBadOccupancy.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
    {
        ConsoleCapture console;
        testing::internal::CaptureStderr();
        Chemistry::pdbData::ATOM record;
        EXPECT_TRUE(record.Read(kBadOccupancy.c_str()));
        Chemistry::PrintInputWarning("\n'XYZ' is unknown residue type\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(console.text(), expected + "\n'XYZ' is unknown residue type\n");
    }
}
