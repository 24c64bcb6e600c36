// Reading the sequence file and the symmetry-operator file of a run.
#include "CaughtErrorText.h"
#include "ConsoleCapture.h"
#include "CrystalMovements.h"
#include "CrystalSymOps.h"
#include "InputLoading.h"
#include "RotationPacking.h"
#include "RunInputs.h"
#include "ScratchFolder.h"
#include "SymmetryClashes.h"
#include "SymmetryOperatorsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

TEST(SequenceFile, OneSequenceOfOneLetterCodesIsReadWithItsCase) {
    ScratchFolder folder;
    struct Case {
        std::string content;
        unsigned residues;
        char const* letters;
        char const* printed;
    };
    Case const cases[] = {
        {"ACd\n  Ef\n", 5, "ACdEf", ""},
        {"ACD EFG\r\nhik*\r\n", 10, "ACDEFGhik", nullptr},  // one letter short: refused below
        // One FASTA header line before the letters, however long.
        {">" + std::string(15000, 'x') + "\nTTC\nCP\n", 5, "TTCCP", ""},
        {"ACDEF*\n\n", 5, "ACDEF", ""},
        {"ACDEFGH", 4, "ACDE",
         "\nWarning! The sequence of <path> has 7 letters, 3 more than the 4 residues of the backbone: the last 3 "
         "are not used\n"},
        {std::string(20000, 'w'), 20000, nullptr, ""},
    };
    for (Case const& c : cases) {
        std::string const path = folder.Write("seq.txt", c.content);
        ConsoleCapture console;
        std::string letters;
        std::string const error = CaughtErrorText([&] { letters = Tupex4::LoadSequence(path, c.residues); });
        if (c.printed == nullptr) {
            EXPECT_NE(error.find("seq.txt has 9 letters, fewer than the 10 residues of the backbone"),
                      std::string::npos)
                << error;
            continue;
        }
        EXPECT_EQ(error, "") << c.content;
        if (c.letters != nullptr) {
            EXPECT_EQ(letters, c.letters);
        }
        EXPECT_EQ(letters.size(), c.residues);
        std::string printed = c.printed;
        if (std::size_t const at = printed.find("<path>"); at != std::string::npos) printed.replace(at, 6, path);
        EXPECT_EQ(console.text(), printed);
    }
}

// What is not one sequence of one-letter codes is refused, naming what was found and where.
TEST(SequenceFile, AnythingButOneSequenceOfOneLetterCodesIsRefused) {
    ScratchFolder folder;
    struct Case {
        std::string content;
        char const* message;
    };
    Case const cases[] = {
        {"", "holds no one-letter residue code"},
        {">header only\n", "holds no one-letter residue code"},
        {">first\nACDE\n>second\nFGHI\n", "holds more than one sequence: a second FASTA record starts on line 3"},
        {"ACDE\n>second\nFGHI\n", "holds more than one sequence: a second FASTA record starts on line 2"},
        {"THR THR CYS CYS PRO\n", "holds three-letter residue names (\"THR THR ...\"): the sequence is read as one-letter codes"},
        {"1 TTCCPSIVAR\n", "holds '1' on line 1, column 1, which is not a one-letter code of the 20 amino acids"},
        {"ACDE\nK-L\n", "holds '-' on line 2, column 2"},
        {"ACDB", "holds 'B' on line 1, column 4"},
        {"AC\x01", "holds the byte 0x01 on line 1, column 3"},
        {"ACDE*\nFG\n", "goes on after the \"*\" that ends its sequence on line 1: 'F' on line 2"},
    };
    for (Case const& c : cases) {
        std::string const path = folder.Write("seq.txt", c.content);
        std::string const error = CaughtErrorText([&] { Tupex4::ReadSequence(path); });
        EXPECT_NE(error.find("The sequence file \"" + path + "\" " + c.message), std::string::npos)
            << c.content << "\n" << error;
    }
    EXPECT_NE(CaughtErrorText([&] { Tupex4::LoadSequence(folder / "missing.txt", 4); }).find("Can not open file"),
              std::string::npos);
    EXPECT_EQ(Tupex4::LoadSequence(folder / "missing.txt", 0), "");
}

// Every operator of a file has an image of its own: one that leaves the structure in place
// or repeats an earlier line's movement is refused naming its line; the very same numbers
// twice are taken once, and an unreadable line is skipped with a warning naming it.
TEST(SymmetryOperatorFile, OperatorsWithoutAnImageOfTheirOwnAreRefusedByLine) {
    ScratchFolder folder;
    struct Case {
        char const* content;
        std::size_t operators;  // when taken
        char const* message;    // the error, or a piece of the warning
    };
    Case const cases[] = {
        {"x 10 20 30 1 2 3\nx 10 20 30 1 2 3\n 0 0 90 4 5 6\n", 2, ""},
        {"x 10 20 30 1 2 3\n 0 0 x 1 2 3\n", 1, "The following movement on line 2 of "},
        {"x 10 20 30 1 2 3\n 0 0 90 1 2 3,5\n", 1, "The following movement on line 2 of "},  // a decimal comma
        {"x 10 20 30 1 2 3\nx   0 0 0   0 0 0\n", 0,
         "ops.txt\" leaves the structure in place (within 0.001)"},
        {"x 10 20 30 1 2 3\n\ny 10 20 30.0000001 1 2 3\n", 0,
         "ops.txt\" repeats the operator of line 1 (within 0.001)"},
        {"12345\n\n", 0, "No symmetry operator could be read from "},
        // Within 0.001 across the border of the cells the operators are filed under (0.003).
        {"x 0 0 0 0.00299 0 500\ny 0 0 0 0.00301 0 500\n", 0,
         "Line 2 of the symmetry-operator file \""},
        // A line within 0.001 of two earlier ones (which lie 0.0011 apart) names the earlier.
        {"x 0 0 0 0 0 500\ny 0 0 0 0.0011 0 500\nz 0 0 0 0.0006 0 500\n", 0,
         "ops.txt\" repeats the operator of line 1 (within 0.001)"},
        {"x 0 0 0 0 0 500\ny 0 0 0 0.0011 0 500\n", 2, ""},
    };
    for (Case const& c : cases) {
        std::string const path = folder.Write("ops.txt", c.content);
        Chemistry::CrystalSymmetryOperators operators;
        ConsoleCapture console;
        std::string const error = CaughtErrorText([&] { Tupex4::ReadSymmetryOperators(path, operators); });
        if (c.operators == 0) {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.content << "\n" << error;
            continue;
        }
        EXPECT_EQ(error, "") << c.content;
        EXPECT_EQ(operators.size(), c.operators) << c.content;
        EXPECT_NE(console.text().find(c.message), std::string::npos) << console.text();
    }
}

// The first movement that repeats an earlier one, and the earliest it repeats, as every
// pair compared in turn finds them: movements in a few tight clusters, rotations and
// translations alike, near the identity and near half turns among them.
std::optional<std::pair<std::size_t, std::size_t>> FirstRepeatOfEveryPair(
    std::vector<crystal_movements::Movement> const& m) {
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (!workspace_detail::isNotIdentity(m[k].Inverse().Then(m[i]), 0.001)) return std::make_pair(i, k);
    return std::nullopt;
}

TEST(SymmetryOperatorFile, RepeatsFoundThroughTheHashAreThoseOfEveryPair) {
    auto const everyPair = FirstRepeatOfEveryPair;
    std::uint64_t seed = 12345;
    auto const uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    int found = 0;
    for (int round = 0; round < 200; ++round) {
        double const spread = 0.0005 + 0.004 * uniform();
        // Near the identity and near half turns the rotation matrix's diagonal hardly moves.
        double const centres[4][6] = {{10, 20, 30, 1, 2, 3},
                                      {-120, 45, 170, 2999.5, -15000, 29999},
                                      {0.02, 0.03, 0.01, 0, 0, 0},
                                      {180, 90, 180, 0, 0, 0}};
        std::vector<crystal_movements::Movement> movements;
        for (int k = 0; k < 8; ++k) {
            double const (&c)[6] = centres[k % 4];
            double angles[3];
            double shift[3];
            for (int a = 0; a < 3; ++a) angles[a] = c[a] + (uniform() - 0.5) * spread * 0.05;
            for (int a = 0; a < 3; ++a) shift[a] = c[3 + a] + (uniform() - 0.5) * spread;
            movements.push_back(crystal_movements::FromPackedAngles(angles, shift));
        }
        auto const expected = everyPair(movements);
        EXPECT_EQ(Tupex4::FirstRepeatedMovement(movements), expected) << round;
        found += expected.has_value();
    }
    // Both outcomes occur among the rounds.
    EXPECT_GT(found, 20);
    EXPECT_LT(found, 180);
    EXPECT_EQ(Tupex4::FirstRepeatedMovement({}), std::nullopt);
}

// Movements whose difference lies just within or just beyond 0.001, as a turn (about axes
// of every direction), a translation or both, after bases near the identity, near and at
// half turns and far away; and movements packed as close together as distinct ones may
// lie (rotation matrices 0.001004 apart, translations 0.0011), with and without one that
// repeats a movement in the middle of the pack.
TEST(SymmetryOperatorFile, RepeatsAtTheEdgeOfTheRuleAndAmongPackedMovements) {
    using crystal_movements::FromPackedAngles;
    using crystal_movements::Movement;
    // A turn whose rotation matrix lies `frobenius` from the identity's, about an axis.
    auto const turn = [](double frobenius, double polar, double azimuth, double const (&shift)[3]) {
        double const angles[3] = {2 * std::asin(frobenius / (2 * std::sqrt(2.0))) / orv::Math::kDegreesToRadians,
                                  polar, azimuth};
        return FromPackedAngles(angles, shift);
    };
    struct Difference {
        double frobenius;
        double shift[3];
        bool repeats;
    };
    Difference const differences[] = {
        {0.000999, {0, 0, 0}, true},           {0.001001, {0, 0, 0}, false},
        {0, {0.000999, 0, 0}, true},           {0, {0, 0, -0.001001}, false},
        {0.0005, {0, 0.000499, 0}, true},      {0.0005, {0.0003, 0.0004, 0.000001}, false},
    };
    double const axes[][2] = {{0, 0}, {90, 0}, {90, 90}, {54.7356, 45}, {180, 0}, {120, -135}};
    double const bases[][6] = {{0.06, 30, 40, 0, 0, 0},   {90, 60, -150, 1, 2, 3},  {180, 90, 0, 0, 0, 0},
                               {179.99, 54.7, 45, 0, 0, 0}, {180, 33, 77, 5, 5, 5}, {-120, 45, 170, 2999.5, -15000, 29999}};
    double const none[3] = {0, 0, 0};
    Movement const filler = FromPackedAngles({40, 50, 60}, {100, 0, 0});
    for (auto const& base : bases) {
        Movement const first = FromPackedAngles({base[0], base[1], base[2]}, {base[3], base[4], base[5]});
        for (Difference const& difference : differences)
            for (auto const& axis : axes) {
                Movement const apart = turn(difference.frobenius, axis[0], axis[1], none);
                Movement const moved{apart.rotation, {difference.shift[0], difference.shift[1], difference.shift[2]}};
                std::vector<Movement> const movements = {first, filler, first.Then(moved)};
                auto const expected = FirstRepeatOfEveryPair(movements);
                EXPECT_EQ(expected.has_value(), difference.repeats) << base[0] << " " << axis[0] << " " << axis[1];
                EXPECT_EQ(Tupex4::FirstRepeatedMovement(movements), expected)
                    << base[0] << " " << difference.frobenius << " " << axis[0] << " " << axis[1];
            }
    }
    // Turns 0.00071 rad apart about three axes (rotation matrices 0.001004 apart), each
    // with eight translations taken back through the turn 0.0011 apart.
    std::vector<Movement> packed;
    for (int turns = 0; turns < 64; ++turns)
        for (int shifts = 0; shifts < 8; ++shifts) {
            double const vector[3] = {0.03 + 0.00071 * (turns / 16), 0.02 + 0.00071 * (turns / 4 % 4),
                                      0.04 + 0.00071 * (turns % 4)};
            double const angle = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
            Movement const rotation = FromPackedAngles(
                {angle / orv::Math::kDegreesToRadians, std::acos(vector[2] / angle) / orv::Math::kDegreesToRadians,
                 std::atan2(vector[1], vector[0]) / orv::Math::kDegreesToRadians},
                {0, 0, 0});
            orv::Math::Vector3D const back{0.0011 * (shifts / 4), 0.0011 * (shifts / 2 % 2), 0.0011 * (shifts % 2)};
            packed.push_back({rotation.rotation, rotation.rotation * back});
        }
    EXPECT_EQ(FirstRepeatOfEveryPair(packed), std::nullopt);
    EXPECT_EQ(Tupex4::FirstRepeatedMovement(packed), std::nullopt);
    packed.push_back(packed[300].Then(turn(0.000999, 70, 20, none)));
    EXPECT_EQ(FirstRepeatOfEveryPair(packed), std::make_pair(std::size_t{512}, std::size_t{300}));
    EXPECT_EQ(Tupex4::FirstRepeatedMovement(packed), std::make_pair(std::size_t{512}, std::size_t{300}));
}

// An operator is six numbers, its shift bracket and figures after them: a seventh number
// is refused, and so is a translation beyond 30000 A along an axis.
TEST(SymmetryOperatorFile, ExtraNumbersAndFarTranslationsAreRefusedByLine) {
    ScratchFolder folder;
    struct Case {
        char const* content;
        char const* message;  // the error, or null when the operator is taken
    };
    Case const cases[] = {
        {"x 0 0 90 1 2 3 [0:-:+:0:-]   ortho = 3e-05    packing = 2e-12\n", nullptr},
        {"x 0 0 90 1 2 3[0:0:0] 7\n", nullptr},
        {"x 0 0 90 1 2 3 tagged 7\n", nullptr},
        {"x 0 0 90 1 2 3\r\n", nullptr},
        {"x 0 0 90 30000 -30000 0\n", nullptr},
        {"x 0 0 90 1 2 3 4\n", "holds more numbers than the six of an operator (three rotation angles and a "
                               "translation): \"4\" follows them"},
        {"x 0 0 90 1 2 3\t-.5e1 [0:0:0]\n", "\"-.5e1\" follows them"},
        {"x 0 0 90 1 2 3 +7,5\n", "\"+7,5\" follows them"},
        {"x 0 0 90 1 2 -30000.001\n", "translates the structure by -30000.001 A along z: a translation must lie "
                                      "from -30000 to 30000 A along each axis"},
        {"x 0 0 90 1e300 2 3\n", "translates the structure by 1e+300 A along x"},
    };
    for (Case const& c : cases) {
        std::string const path = folder.Write("ops.txt", "y 0 0 180 0 0 100\n" + std::string(c.content));
        Chemistry::CrystalSymmetryOperators operators;
        std::string const error = CaughtErrorText([&] { Tupex4::ReadSymmetryOperators(path, operators); });
        if (c.message == nullptr) {
            EXPECT_EQ(error, "") << c.content;
            EXPECT_EQ(operators.size(), 2u) << c.content;
            continue;
        }
        EXPECT_NE(error.find("Line 2 of the symmetry-operator file \"" + path + "\" "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.content << "\n" << error;
    }
}

// Lines end with LF, a lone CR (as old Mac editors write) or CR LF alike.
TEST(SymmetryOperatorFile, ShortLinesAreSkippedBadOnesReportedAndEqualOnesKeptOnce) {
    for (char const* end : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] == '\0' ? "lone CR" : "CR LF");
        ScratchFolder folder;
        std::string const path = folder.Write("ops.txt", std::string(" 0 0 90 1 2 3") + end + "1234" + end +
                                                             " 0 0 90 1 2 3" + end + " 0 0 x 1 2 3" + end + end +
                                                             "#0 0 180 0 0 5");
        std::FILE* file = std::fopen(path.c_str(), "rt");
        ASSERT_NE(file, nullptr);
        Chemistry::CrystalSymmetryOperators operators;
        ConsoleCapture console;
        EXPECT_EQ(Chemistry::ReadCrystalSymmetryOperators(operators, file, nullptr, nullptr), 3);
        std::fclose(file);
        EXPECT_EQ(operators.size(), 2u);
        EXPECT_EQ(console.text(), "\n\nThe following movement is invalid and will be skipped: \n 0 0 x 1 2 3\n\n\n");
    }
    Chemistry::CrystalSymmetryOperators operators;
    EXPECT_NE(CaughtErrorText([&] { Chemistry::ReadCrystalSymmetryOperators(operators, nullptr, nullptr, nullptr); })
                  .find("Error: Invalid argument\nAssertion of \"sym_file != NULL\" faild."),
              std::string::npos);
}

// A long line is one line: its 500th character on was read as a line of its own, here a
// second operator.
TEST(SymmetryOperatorFile, ALongLineIsReadAsOneLine) {
    ScratchFolder folder;
    std::string const path = folder.Write("ops.txt", " 0 0 90 1 2 3" + std::string(486, ' ') + "#0 0 180 4 5 6\n");
    std::FILE* file = std::fopen(path.c_str(), "rt");
    ASSERT_NE(file, nullptr);
    Chemistry::CrystalSymmetryOperators operators;
    ConsoleCapture console;
    EXPECT_EQ(Chemistry::ReadCrystalSymmetryOperators(operators, file, nullptr, nullptr), 1);
    std::fclose(file);
    ASSERT_EQ(operators.size(), 1u);
    EXPECT_EQ(operators.begin()->translation[0], 1.0);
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
