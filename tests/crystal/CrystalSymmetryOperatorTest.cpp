/*
 * Checks the text form and the ordering of one CrystalSymmetryOperator. Read takes a tag
 * character, six numbers, an optional bracket with lattice shifts and optional error figures;
 * Write produces the same line without the tag, so a caller has to put one in front before reading
 * it back. Reading starts from an object filled with junk, which shows that old contents are
 * cleared even when the line is refused. The last test fixes which fields decide equality in a
 * set.
 */
#include "CrystalSymmetryOperator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using Chemistry::CrystalSymmetryOperator;

// Fills the object with a non-zero byte pattern, so a field that Read forgets to set does not pass
// for zero.
CrystalSymmetryOperator Garbage() {
    CrystalSymmetryOperator op;
    std::memset(&op, 0x5A, sizeof op);
    return op;
}

// Compares field by field, since a memcmp of the whole object would also look at any padding
// bytes.
bool IsAllZero(CrystalSymmetryOperator const& op) {
    CrystalSymmetryOperator const zero{};
    return op.angles[0] == 0 && op.angles[1] == 0 && op.angles[2] == 0 && op.translation[0] == 0 &&
           op.translation[1] == 0 && op.translation[2] == 0 && op.error.ortho == 0 && op.error.pack == 0 &&
           std::memcmp(op.shift, zero.shift, sizeof op.shift) == 0 && op.tag == 0;
}

std::string Write(CrystalSymmetryOperator const& op) {
    char line[CrystalSymmetryOperator::kLineCapacity];
    int const length = op.Write(line);
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(length, static_cast<int>(std::strlen(line)));
    return line;
}

TEST(CrystalSymmetryOperator, ReadsTagNumbersShiftsAndFigures) {
    CrystalSymmetryOperator op = Garbage();
    EXPECT_EQ(op.Read(nullptr), 0);
    EXPECT_TRUE(IsAllZero(op));

    struct Case {
        char const* line;
        char tag;
        int shift[3];
        double ortho, pack;
    };
    // In the bracket "-", "0" and "+" stand for -1, 0 and 1, another character reads as 2, and the
    // last two of the five places do not affect the shift. A bracket that is cut short leaves all
    // shifts at 0. The error figures may come in either order, the first of a repeated name
    // counts, and one without a number stays 0.
    Case const cases[] = {
        {"#1 2 3 4 5 6", '#', {0, 0, 0}, 0, 0},
        {" 1 2 3 4 5 6\n", ' ', {0, 0, 0}, 0, 0},
        {"#1 2 3 4 5 6    [0:-:+:0:-]", '#', {0, -1, 1}, 0, 0},
        {"#1 2 3 4 5 6[a:0:0]", '#', {2, 0, 0}, 0, 0},
        {"#1 2 3 4 5 6 [0:-", '#', {0, 0, 0}, 0, 0},
        {"x1 2 3 4 5 6 [+:+:+]   ortho = 3e-05 packing = 2e-06", 'x', {1, 1, 1}, 3e-5, 2e-6},
        {"%1 2 3 4 5 6 packing =7e-9 and then ortho =  0.25 ortho = 9", '%', {0, 0, 0}, 0.25, 7e-9},
        {"#1 2 3 4 5 6 ortho = junk", '#', {0, 0, 0}, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        op = Garbage();
        EXPECT_EQ(op.Read(c.line), 1);
        EXPECT_EQ(op.tag, c.tag);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(op.angles[i], i + 1);
            EXPECT_EQ(op.translation[i], i + 4);
            EXPECT_EQ(op.shift[i], c.shift[i]);
        }
        EXPECT_EQ(op.error.ortho, c.ortho);
        EXPECT_EQ(op.error.pack, c.pack);
    }
}

TEST(CrystalSymmetryOperator, RefusesMissingAndNonFiniteNumbers) {
    struct Case {
        char const* line;
        char const* rest;     // the text from where the refused number was expected
        int numbers_kept;     // numbers stored before the refusal
    };
    // The first character is taken as the tag whatever it is: "1 2 3 4 5 6" loses its 1 and has
    // only five numbers left. The quoted rest begins right after the last accepted number, blank
    // included, and "4,5" is refused as a whole and not read as 4.
    Case const cases[] = {
        {"", "", 0},
        {"1 2 3 4 5 6", "", 5},
        {"1 2 3 4 5 6\n", "\n", 5},
        {"#1 2 x 4 5 6", " x 4 5 6", 2},
        {"#nan 2 3 4 5 6", "nan 2 3 4 5 6", 0},
        {"#1 2 3 4 5 -inf\n", " -inf\n", 5},
        {"#1 2 3 INFINITY 5 6", " INFINITY 5 6", 3},
        {"#1 2 3 4,5 6 7", " 4,5 6 7", 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        CrystalSymmetryOperator op = Garbage();
        std::string text;
        try {
            op.Read(c.line);
        } catch (char const* raised) {
            text = raised;
        }
        std::string const expected = "\n\nError: Number " + std::to_string(c.numbers_kept + 1) +
                                     " of the operator is missing, not finite or not a number where \"" + c.rest +
                                     "\" stands\nfile \"CrystalSymmetryOperator\" line ";
        EXPECT_EQ(text.substr(0, expected.size()), expected);
        EXPECT_EQ(op.tag, c.line[0]);
        // The numbers of every line count up by one from the first after the tag.
        double const first = c.line[0] == '1' ? 2 : 1;
        double const* numbers[6] = {&op.angles[0], &op.angles[1], &op.angles[2],
                                    &op.translation[0], &op.translation[1], &op.translation[2]};
        // Numbers read before the refusal are kept and the rest are 0: "#1 2 x 4 5 6" leaves 1, 2,
        // 0, 0, 0, 0.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(*numbers[i], i < c.numbers_kept ? first + i : 0) << i;
        EXPECT_EQ(op.error.ortho, 0);
        EXPECT_EQ(op.shift[0], 0);
    }
}

TEST(CrystalSymmetryOperator, WritesItsLineAndReadsItBackWithATag) {
    CrystalSymmetryOperator op{};
    op.angles[0] = 5e-7;
    op.angles[1] = 90;
    op.translation[0] = 5e-8;
    op.translation[1] = 1.5;
    op.shift[1] = -1;
    op.shift[2] = 1;
    std::string const line = Write(op);
    // The tiny 5e-7 and 5e-8 are written as a plain 0, and error figures that are zero are left
    // out of the line.
    EXPECT_EQ(line,
              "           0           90            0               0          1.5            0    [0:-:+:0:-]");
    EXPECT_EQ(line.size(), 95u);

    CrystalSymmetryOperator full{};
    double const angles[3] = {179.99, 54.73561, -135};
    double const translation[3] = {-61.25, 1234.567, 0.001};
    for (int i = 0; i < 3; ++i) {
        full.angles[i] = angles[i];
        full.translation[i] = translation[i];
    }
    full.shift[0] = 1;
    full.shift[1] = 7;
    full.error.ortho = 3e-5;
    full.error.pack = 2e-12;
    std::string const written = Write(full);
    // The shift part takes the last 15 of the 95 characters, four blanks and an 11-character
    // bracket, so this compares everything from there on.
    EXPECT_EQ(written.substr(95 - 15), "    [+:?:0:+:?]   ortho = 3e-05    packing = 2e-12   ");

    CrystalSymmetryOperator back = Garbage();
    // Without the added tag, Read would take the line's first character as the tag.
    ASSERT_EQ(back.Read(("#" + written).c_str()), 1);
    EXPECT_EQ(back.tag, '#');
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.angles[i], angles[i]);
        EXPECT_EQ(back.translation[i], translation[i]);
    }
    EXPECT_EQ(back.shift[0], 1);
    // The shift of 7 was written as "?", which reads back as 2: shifts outside -1 to 1 do not
    // survive the round trip.
    EXPECT_EQ(back.shift[1], 2);
    EXPECT_EQ(back.shift[2], 0);
    EXPECT_EQ(back.error.ortho, 3e-5);
    EXPECT_EQ(back.error.pack, 2e-12);
}

TEST(CrystalSymmetryOperator, SetsKeepTheFirstOfEqualMovements) {
    CrystalSymmetryOperator first{}, second{}, larger_angle{}, larger_translation{};
    first.tag = 'a';
    first.translation[2] = 3;
    second = first;
    second.tag = 'b';
    second.shift[0] = 1;
    // Even so small a difference makes a separate movement, so the ordering compares exactly and
    // has no tolerance.
    larger_angle.angles[2] = 1e-300;
    larger_translation.translation[2] = 4;
    std::set<CrystalSymmetryOperator> const set = {first, second, larger_angle, larger_translation};
    ASSERT_EQ(set.size(), 3u);
    auto it = set.begin();
    EXPECT_EQ(it->tag, 'a');
    EXPECT_EQ(it->shift[0], 0);
    // Angles are compared before translations: the movement with translation 4 and zero angles
    // comes before the one whose angle is 1e-300.
    EXPECT_EQ((++it)->translation[2], 4);
    EXPECT_EQ((++it)->angles[2], 1e-300);
}

}  // namespace
