/*
 * Tests the text form of the rotamer library from small files composed in memory: what the loader
 * accepts, how it groups and sorts records, which message each bad file gets, and what a written
 * library reads back as. The last tests cover lookup by backbone angles. Good texts go through
 * LoadText; bad ones go through LoadError, which also checks that a failed load leaves no
 * descriptor open.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <string>

#include "RotLib.h"
#include "RotLibTestSupport.h"
#include "ScratchFolder.h"

namespace {

using Chemistry::ResidueType;

ResidueType const kLeu(ResidueType::LEU, 0);
ResidueType const kAsn(ResidueType::ASN, 0);

// LEU with three rotamers, listed out of order, and ASN with two, in a few bins.
std::string const kSmallLibrary =
    "# Identification code   4711\n"
    "# Date  2026-12-14\n"
    "#\n" +
    RecordLine("LEU", -60, -40, 2, 1, 0.3, -178.6, 60.7) +
    RecordLine("LEU", -60, -40, 3, 2, 0.6, -69.4, 172.3) +
    RecordLine("LEU", -60, -40, 1, 1, 0.1, 73.8, 84.6) +
    RecordLine("LEU", -60, -30, 3, 2, 0.5, -70.0, 170.0) +
    RecordLine("LEU", -60, -30, 2, 1, 0.25, -178.0, 61.0) +
    RecordLine("LEU", -60, -30, 1, 1, 0.25, 73.0, 84.0) +
    RecordLine("ASN", 60, 30, 1, 1, 0.75, 62.0, 10.0) +
    RecordLine("ASN", 60, 30, 3, 1, 0.25, -60.0, -20.0);

// Open file descriptors of the process, to see that a failed load closed its file.
int OpenDescriptors() {
    int count = 0;
    // The count includes the two dot entries and the descriptor of this listing itself, so only
    // the difference between two calls means something. Without /proc both calls give 0 and the
    // comparison passes.
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

// Loads the text and gives the error text, checking that the file was closed.
std::string LoadError(std::string const& text) {
    int const before = OpenDescriptors();
    // The text is empty when the load succeeds, which the tests below use to show that a file is
    // accepted.
    std::string const error = CaughtErrorText([&] { LoadText(text); });
    EXPECT_EQ(OpenDescriptors(), before) << "the library file stayed open";
    return error;
}

TEST(TextRotamerLibrary, LoadsTypesBinsAndHeader) {
    auto const library = LoadText(kSmallLibrary);
    EXPECT_EQ(library->Id(), 4711u);
    // One of the two blanks after the keyword is taken as a separator; the other stays in the
    // date.
    EXPECT_STREQ(library->GenDate(), " 2026-12-14");
    EXPECT_EQ(library->NumberOfRotamers(kLeu), 3);
    EXPECT_EQ(library->NumberOfRotamers(kAsn), 2);
    // A type the file does not mention counts 0, with no error.
    EXPECT_EQ(library->NumberOfRotamers(ResidueType(ResidueType::ARG, 0)), 0);

    std::int16_t count = 0;
    RotamerInfo const* bin = library->GetRotamers(kLeu, -60, -40, &count, -1);
    ASSERT_EQ(count, 3);
    // The file lists 0.3, 0.6 and 0.1; loading sorts the bin by falling probability, which lookups
    // with a probability cut rely on.
    EXPECT_FLOAT_EQ(bin[0].probability, 0.6f);
    EXPECT_FLOAT_EQ(bin[1].probability, 0.3f);
    EXPECT_FLOAT_EQ(bin[2].probability, 0.1f);
    EXPECT_EQ(bin[0].chi[0], -694);
    EXPECT_EQ(bin[0].Phi(), -60);
    EXPECT_EQ(bin[0].Psi(), -40);

    // A bin the file does not mention holds records of probability 0.
    bin = library->GetRotamers(kLeu, 100, 100, &count, -1);
    // The count belongs to the type, not the bin: LEU has three records in its filled bins, so an
    // empty bin also gives three, with id 0.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(bin[0].probability, 0.0f);
    EXPECT_EQ(bin[2].Id(), 0u);
}

TEST(TextRotamerLibrary, ProbabilitySumToleranceGrowsWithTheBin) {
    auto bin = [](double last) {
        return RecordLine("VAL", 0, 0, 1, 0, 0.5, 60) + RecordLine("VAL", 0, 0, 2, 0, 0.3, 180) +
               RecordLine("VAL", 0, 0, 3, 0, last, -60);
    };
    // The sum 1.000001 is still taken for three rotamers and 1.000002 is not. Lines carry six
    // decimals, so this is the smallest step a file can express.
    EXPECT_EQ(LoadError(bin(0.200001)), "");
    std::string const error = LoadError(bin(0.200002));
    EXPECT_NE(error.find("\" lines 1 to 3: the probabilities of the rotamers of VAL at phi 0, psi 0 sum to 1.000002"),
              std::string::npos)
        << error;
    // The message is meant for whoever supplied the file, so it must not be the text of a failed
    // internal check.
    EXPECT_EQ(error.find("Assertion of"), std::string::npos) << error;
}

TEST(TextRotamerLibrary, GroupsAreClosedByTypeAndBin) {
    // Header and skipped lines between records of one bin leave them in one group.
    auto const library = LoadText(RecordLine("VAL", 0, 0, 1, 0, 0.5, 60) + "# comment\n" +
                                  "MSE    0    0 anything\n" +
                                  RecordLine("VAL", 0, 0, 2, 0, 0.5, 180));
    // The MSE line would not parse as a record, so it must be skipped by its name before its
    // fields are read.
    EXPECT_EQ(library->NumberOfRotamers(ResidueType(ResidueType::VAL, 0)), 2);

    // A later group of the same bin replaces the earlier one.
    auto const replaced =
        LoadText(RecordLine("VAL", 0, 0, 1, 0, 1.0, 60) + RecordLine("VAL", 10, 0, 1, 0, 1.0, 60) +
                 RecordLine("VAL", 0, 0, 2, 0, 1.0, 180));
    std::int16_t count = 0;
    // The record at phi 10 closes the first group, so the bin 0, 0 comes up twice. r1 = 2 shows
    // that the later group won.
    EXPECT_EQ(replaced->GetRotamers(ResidueType(ResidueType::VAL, 0), 0, 0, &count, -1)->r1, 2);
}

TEST(TextRotamerLibrary, RefusesBadFiles) {
    auto arg_bin = [](int psi, int n) {
        std::string lines;
        // Equal shares keep the sum near 1, so a case built from these bins fails for its intended
        // fault and not for its probabilities.
        for (int k = 0; k < n; ++k) lines += RecordLine("ARG", 0, psi, k + 1, 1, 1.0 / n, 60);
        return lines;
    };
    std::string const overfull = [] {
        std::string lines;
        // 256 records are one more than a bin may hold. Their rounded shares sum to 256 * 0.003906
        // = 0.999936, so the expected message also shows that the count is reported before the
        // sum.
        for (int k = 0; k < 256; ++k) lines += RecordLine("ARG", 0, 0, k, 1, 1.0 / 256, 60);
        return lines;
    }();
    // Many messages start at the quote that closes the path, because the temporary file's name
    // changes from run to run. Line numbers count header, skipped and blank lines too. In the last
    // case one line of forty is replaced: 39 * 0.025 + 0.025015 = 1.000015.
    struct Case {
        std::string text;
        char const* message;
    } const cases[] = {
        {"", "Can't load rotamer library from an empty file: the rotamer text library \""},
        {"# header only\nMSE line\n", "\" holds no rotamer line"},
        // Each fault names the file and its line (a file cut short ends in a short bin or
        // in a line cut short).
        {arg_bin(0, 4) + arg_bin(10, 3), "\" lines 5 to 7: Number of rotamers mismatch within the same amino acid "
                                         "type: 3 rotamers of ARG at phi 0, psi 10, where the first bin of ARG has 4"},
        {arg_bin(0, 2) + "\n" + arg_bin(10, 2), "\" line 3 cannot be read: \"\" is not a rotamer line (a residue name, "
                                                "seven whole numbers and nine decimal numbers)"},
        {arg_bin(0, 2) + "ARG    0   10     1   1  1  0  0  0.5000", "\" line 3 cannot be read: \"ARG    0   10     1   "
                                                                    "1  1  0  0  0.5000\" is not a rotamer line"},
        {arg_bin(0, 1) + "XYZ" + arg_bin(10, 1).substr(3), "\" line 2 cannot be read: "},
        {"# Identification code\n" + arg_bin(0, 1), "\" line 1: Identification code is invalid: \"# Identification code\""},
        {arg_bin(0, 1) + "# Identification code", "\" line 2: Identification code is invalid"},
        {overfull, "\" lines 1 to 256: too many rotamers in one bin (at most 255)"},
        // What the binary library refuses when it reads a bin, refused with its line.
        {"# header\n" + RecordLine("VAL", 0, 0, 1, 0, 2.0, 60),
         "\" line 2: a rotamer of VAL at phi 0, psi 0 has probability 2 (out of range)"},
        {arg_bin(0, 1) + RecordLine("VAL", 0, 0, 1, 0, 1.0, 190),
         "\" line 2: a rotamer of VAL at phi 0, psi 0 has chi1 190 degrees (out of range)"},
        {RecordLine("VAL", 0, 10, 1, 0, 1.0, 60, 0, -5),
         "\" line 1: a rotamer of VAL at phi 0, psi 10 has sigma of chi1 -5 degrees (out of range)"},
        {RecordLine("VAL", 0, 0, 1, 0, 1.0, 60, 0, 181),
         "\" line 1: a rotamer of VAL at phi 0, psi 0 has sigma of chi1 181 degrees (out of range)"},
        // Forty rotamers whose sum is 1.5e-5 too large: within the text's own tolerance for
        // a bin of forty, beyond what the binary library takes.
        {RecordLine("ARG", 0, 0, 1, 1, 0.025015, 60) + arg_bin(0, 40).substr(arg_bin(0, 40).find('\n') + 1),
         "\" lines 1 to 40: the probabilities of the rotamers of ARG at phi 0, psi 0 sum to 1.0000"},
    };
    for (Case const& c : cases) {
        std::string const error = LoadError(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.message << "\n" << error;
        EXPECT_EQ(error.find("Assertion of"), std::string::npos) << error;
    }

    // A bin of 255 rotamers is the largest the reader takes (its probabilities, as written
    // with six decimals, sum to 1).
    std::string const largest = RecordLine("ARG", 0, 0, 1, 1, 1 - 254 * 0.00392, 60) + [] {
        std::string lines;
        // The 254 records here carry r1 from 2 to 255, and the first record above takes the
        // remainder, 1 - 254 * 0.00392 = 0.00432. Equal shares of 1/255 would be printed as
        // 0.003922 and sum to 1.00011.
        for (int k = 1; k < 255; ++k) lines += RecordLine("ARG", 0, 0, k + 1, 1, 0.00392, 60);
        return lines;
    }();
    EXPECT_EQ(LoadError(largest), "");
}

TEST(TextRotamerLibrary, HeaderValuesAtTheEndOfTheFile) {
    std::string const record = RecordLine("VAL", 0, 0, 1, 0, 1.0, 60);
    // Header values may follow the records, and the last one wins: 8 replaces 7. The closing line
    // has no newline and nothing after its date keyword, so the date becomes empty instead of
    // keeping the old one.
    auto const library = LoadText("# Identification code   7\n# Date  old\n" + record +
                                  "# Identification code 8 # Date");
    EXPECT_EQ(library->Id(), 8u);
    EXPECT_STREQ(library->GenDate(), "");
}

TEST(TextRotamerLibrary, MissingFileNamesThePathAndTheReason) {
    ScratchFolder const folder;
    // The subfolder is missing as well as the file, so opening fails with the system's reason,
    // which the message must quote.
    std::string const missing = folder / "missing/rotamers.txt";
    std::string const error = CaughtErrorText([&] { RotamerLibrary::FromTextFile(missing.c_str()); });
    EXPECT_NE(error.find("Failed to read text rotamer lirary from \"" + missing + "\" (No such file or directory)"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("Assertion of"), std::string::npos) << error;
}

TEST(TextRotamerLibrary, WrittenTextReadsBackEqual) {
    auto const library = LoadText("# Identification code   4711\n# Date  2026-12-14\n" +
                                  FullTypeLines("VAL", {0.5, 0.3, 0.2}) +
                                  FullTypeLines("ASN", {0.7, 0.3}) +
                                  RecordLine("ALA", 0, 0, 1, 0, 1.0, 0));
    TempFile const file;
    library->WriteAsText(file.path());
    std::string const text = file.Read();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // ASN comes before VAL although the text listed VAL first: types are written in code order.
    EXPECT_EQ(text.rfind("# Identification code   4711\n# Date   2026-12-14\n#\nASN -180 -180 ", 0),
              0u);
    // ALA has no chi angles, and its record is left out of the written text.
    EXPECT_EQ(text.find("ALA"), std::string::npos);

    auto const again = std::unique_ptr<RotamerLibrary>(RotamerLibrary::FromTextFile(file.path()));
    EXPECT_EQ(again->Id(), 4711u);
    // Writing puts two blanks before the date and reading removes one, so the date gains a blank
    // with each round trip: one at first, two now.
    EXPECT_STREQ(again->GenDate(), "  2026-12-14");
    for (int code : {ResidueType::VAL, ResidueType::ASN}) {
        ResidueType const type(code, 0);
        ASSERT_EQ(again->NumberOfRotamers(type), library->NumberOfRotamers(type));
        for (int b = 0; b < 1296; ++b) {
            std::int16_t n1 = 0;
            std::int16_t n2 = 0;
            RotamerInfo const* x = library->GetRotamers(type, BinAngle(b / 36), BinAngle(b % 36), &n1, -1);
            RotamerInfo const* y = again->GetRotamers(type, BinAngle(b / 36), BinAngle(b % 36), &n2, -1);
            ASSERT_EQ(n1, n2);
            // Byte equality is possible because the composed values have at most six decimals for
            // probabilities and one for angles, which is what the text keeps.
            ASSERT_EQ(std::memcmp(x, y, n1 * sizeof(RotamerInfo)), 0) << code << " bin " << b;
        }
    }
}

TEST(RotamerLookup, NearestBinOfBothAngles) {
    auto const library = LoadText(kSmallLibrary);
    std::int16_t count = 0;
    RotamerInfo const* const bin = library->GetRotamers(kLeu, -60, -40, &count, -1);
    // Comparing addresses shows that lookups return a pointer into the library's own storage:
    // angles up to just under 5 degrees away give the very same bin.
    EXPECT_EQ(library->GetRotamers(kLeu, -64.99, -44.99, &count, -1), bin);
    EXPECT_EQ(library->GetRotamers(kLeu, -55.01, -35.01, &count, -1), bin);
    // Halfway between -40 and -30 the higher bin is taken. Bins lie next to each other with psi
    // running fastest, so the next one starts three records on, LEU's count.
    EXPECT_EQ(library->GetRotamers(kLeu, -60, -35, &count, -1), bin + 3);
}

TEST(RotamerLookup, ProbabilityCut) {
    auto const library = LoadText(kSmallLibrary);
    // A cut of 0, 1, below 0 or NaN means no cut and gives the whole bin, whereas count_rotamers
    // itself answers 0 for 0 and NaN. Between those limits records are taken until the sum reaches
    // the cut: 0.5 needs one, the exact sum of the first two needs two, and 0.95 needs all three.
    struct Case {
        double maxProbSum;
        int count;
    } const cases[] = {{0.0, 3},  {1.0, 3},           {-1.0, 3}, {NAN, 3},
                       {0.5, 1},  {double{0.6f} + double{0.3f}, 2}, {0.95, 3}, {0.99999, 3}};
    for (Case const& c : cases) {
        std::int16_t count = -1;
        library->GetRotamers(kLeu, -60, -40, &count, c.maxProbSum);
        EXPECT_EQ(count, c.count) << c.maxProbSum;
    }
    // Whole bins need no count.
    EXPECT_NE(library->GetRotamers(kLeu, -60, -40, nullptr, 1.0), nullptr);
    // With a real cut the caller could not tell how many records are valid, so a null count is
    // refused.
    std::string const error =
        CaughtErrorText([&] { library->GetRotamers(kLeu, -60, -40, nullptr, 0.5); });
    EXPECT_NE(error.find("Rotamers should be counted withing 'max probability sum' constraint"),
              std::string::npos);
    EXPECT_NE(error.find("pCount != NULL"), std::string::npos);
}

TEST(RotamerLookup, TypeWithoutRotamersGivesNothing) {
    auto const library = LoadText(kSmallLibrary);
    for (int code : {ResidueType::ARG, ResidueType::ALA, ResidueType::GLY}) {
        // Starting from -1 shows that the lookup itself writes the 0.
        std::int16_t count = -1;
        EXPECT_EQ(library->GetRotamers(ResidueType(code, 0), 0, 0, &count, 0.5), nullptr);
        EXPECT_EQ(count, 0);
        // The missing type is noticed before the null count, so this gives null where a type with
        // rotamers would raise the error tested above.
        EXPECT_EQ(library->GetRotamers(ResidueType(code, 0), 0, 0, nullptr, 0.5), nullptr);
    }
}

}  // namespace
