// Reading the sequence file and the symmetry-operator file of a run.
#include "CaughtErrorText.h"
#include "ConsoleCapture.h"
#include "CrystalSymOps.h"
#include "InputLoading.h"
#include "ScratchFolder.h"
#include "SymmetryOperatorsFile.h"

#include <gtest/gtest.h>

namespace {

TEST(SequenceFile, EveryAsciiLetterOutsideHeaderLinesIsOneResidueInOrderWithItsCase) {
    ScratchFolder folder;
    struct Case {
        std::string content;
        unsigned residues;
        char const* letters;
        char const* printed;
    };
    Case const cases[] = {
        {"ACd\n  Ef\n", 5, "ACdEf", ""},
        {"seq 1\r\nK-L.m 7 n\r\n", 7, "seqKLmn", ""},  // digits, marks and line ends are ignored
        // FASTA header lines count no letter, however long.
        {">sp|P01542|CRAM Crambin\nTTC\n>" + std::string(15000, 'x') + "\nCP\n", 5, "TTCCP", ""},
        {"ACDB", 4, "ACDG",
         "\nChar B at position 3 in sequence file is not a valid residue type. It will be converted to G\n"},
        {"ACDEF", 4, "ACDE", "\nWarning! Length of the provided sequence exceeds the number of residues!\n"
                             "Sequence will be truncated!"},
        {std::string(20000, 'w'), 20000, nullptr, ""},
    };
    for (Case const& c : cases) {
        std::string const path = folder.Write("seq.txt", c.content);
        ConsoleCapture console;
        std::string letters;
        EXPECT_EQ(CaughtErrorText([&] { letters = Tupex4::LoadSequence(path, c.residues); }), "") << c.content;
        if (c.letters != nullptr) {
            EXPECT_EQ(letters, c.letters);
        }
        EXPECT_EQ(letters.size(), c.residues);
        EXPECT_EQ(console.text(), c.printed);
    }
}

TEST(SequenceFile, TooFewLettersOrNoFileRaiseTheirErrorTexts) {
    ScratchFolder folder;
    for (char const* content : {"", "ACD", "\x01\x02\xff\xfe", "1234\n"}) {
        std::string const path = folder.Write("seq.txt", content);
        ConsoleCapture console;
        EXPECT_NE(CaughtErrorText([&] { Tupex4::LoadSequence(path, 4); })
                      .find("Error: Length of the provided sequence is less than the number of residues in the "
                            "backbone.\nAssertion of \"n == number_of_residues\" faild."),
                  std::string::npos)
            << content;
    }
    EXPECT_NE(CaughtErrorText([&] { Tupex4::LoadSequence(folder / "missing.txt", 4); }).find("Can not open file"),
              std::string::npos);
    EXPECT_EQ(Tupex4::LoadSequence(folder / "missing.txt", 0), "");
}

TEST(SymmetryOperatorFile, ShortLinesAreSkippedBadOnesReportedAndEqualOnesKeptOnce) {
    ScratchFolder folder;
    std::string const path = folder.Write("ops.txt",
                                          " 0 0 90 1 2 3\n"
                                          "1234\n"
                                          " 0 0 90 1 2 3\n"
                                          " 0 0 x 1 2 3\n"
                                          "\n"
                                          "#0 0 180 0 0 5");
    std::FILE* file = std::fopen(path.c_str(), "rt");
    ASSERT_NE(file, nullptr);
    Chemistry::CrystalSymmetryOperators operators;
    ConsoleCapture console;
    EXPECT_EQ(Chemistry::ReadCrystalSymmetryOperators(operators, file, nullptr, nullptr), 3);
    std::fclose(file);
    EXPECT_EQ(operators.size(), 2u);
    EXPECT_EQ(console.text(), "\n\nThe following movement is invalid and will be skipped: \n 0 0 x 1 2 3\n\n\n");

    EXPECT_NE(CaughtErrorText([&] { Chemistry::ReadCrystalSymmetryOperators(operators, nullptr, nullptr, nullptr); })
                  .find("Error: Invalid argument\nAssertion of \"sym_file != NULL\" faild."),
              std::string::npos);
}

TEST(SymmetryOperatorFile, IncludeAndExcludeTextsChooseTheLines) {
    ScratchFolder folder;
    std::string const path = folder.Write("ops.txt", "#0 0 90 1 2 3\n 0 0 90 4 5 6\n#0 0 90 7 8 9 ortho = 0\n");
    std::FILE* file = std::fopen(path.c_str(), "rt");
    ASSERT_NE(file, nullptr);
    Chemistry::CrystalSymmetryOperators operators;
    EXPECT_EQ(Chemistry::ReadCrystalSymmetryOperators(operators, file, "#", "ortho"), 1);
    std::fclose(file);
    ASSERT_EQ(operators.size(), 1u);
    EXPECT_EQ(operators.begin()->translation[0], 1.0);
}

}  // namespace
