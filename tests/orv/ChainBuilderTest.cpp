/*
 * Checks a local frame built on three atoms, which places a fourth from a distance, an angle and a
 * torsion, and measures the same three values back from a point. Angles come from TrigInfo::table,
 * indexed in tenths of a degree and valid for negative indexes too. A frame can be initialized and
 * yet not valid: GetTorsionAndMove leaves it so, and it can still measure but not be serialized.
 * The record tests cover the byte layout and the frames that the streams refuse.
 */
#include "ChainBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "CaughtErrorText.h"

namespace {

using orv::ChainBuilder;
using orv::TrigInfo;
using orv::Math::Vector3D;

// One index step of the trigonometric table in radians, so index 900 stands for 90 degrees.
constexpr double kTenthOfDegree = std::numbers::pi / 1800;

void ExpectNear(Vector3D const& a, Vector3D const& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Three atoms of a backbone-like fragment.
Vector3D const kP1{1.2, -0.4, 0.3};
Vector3D const kP2{0.1, 0.5, -0.2};
Vector3D const kP3{-0.3, 1.9, 0.4};

TEST(TrigTable, EntriesAndConstants) {
    EXPECT_EQ(TrigInfo::table[0].cosine, 1.0);
    EXPECT_EQ(TrigInfo::table[0].sine, 0.0);
    // Exact equality holds only while the entries are computed as index times this same literal.
    // Another way to form the angle may differ in the last bit.
    EXPECT_EQ(TrigInfo::table[900].cosine, std::cos(900 * 0.0017453292519943296));
    EXPECT_EQ(TrigInfo::table[900].sine, std::sin(900 * 0.0017453292519943296));
    EXPECT_EQ(TrigInfo::table[3600].sine, std::sin(3600 * 0.0017453292519943296));
    // The table pointer refers to the middle of its storage, so indexes run down to -3600 as well
    // as up to 3600.
    EXPECT_EQ(TrigInfo::table[-3600].sine, std::sin(-6.283185307179586));
    EXPECT_NEAR(TrigInfo::table[-3600].cosine, 1.0, 1e-15);
    // The sine of this constant has its sign bit set, whereas std::sin of the double nearest to pi
    // is a tiny positive number. Recomputing the constant with std::sin would therefore break this
    // check.
    EXPECT_TRUE(std::signbit(TrigInfo::Pi.sine));
    // This angle is 109.4 degrees, the value at table index 1094.
    EXPECT_EQ(TrigInfo::Tetra.cosine, std::cos(1.9093902016817965));
    // The table is already filled when the tests run, so one more call must raise the error.
    std::string const text = CaughtErrorText([] { TrigInfo::get_initialized_chunk(); });
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The line number that follows stays open.
    EXPECT_EQ(text.rfind("\n\nError: Redundant call detected\nAssertion of \"t == NULL\" faild.\n"
                         "file \"ChainBuilder\" line ",
                         0),
              0u);
}

TEST(ChainBuilder, SeedPlacesAlongTheThirdAxis) {
    EXPECT_TRUE(ChainBuilder::StdSeed.isValid());
    // At 90 degrees nothing of the step falls on the first axis, and a torsion of 0 puts all of it
    // on the third, so the unit distance appears as z = 1.
    ExpectNear(ChainBuilder::StdSeed.BuildNextPoint(1.0, TrigInfo::table[900], TrigInfo::table[0]),
               {1, 0, 1});
    EXPECT_FALSE(ChainBuilder().isInitialized());
    EXPECT_FALSE(ChainBuilder().isValid());
}

TEST(ChainBuilder, PlacedPointMeasuresBackItsCoordinates) {
    struct Case {
        double distance;
        int angle;    // tenths of a degree
        int torsion;  // tenths of a degree
    };
    // The torsions take in both signs, zero, exactly 180 degrees and values half a degree from the
    // wrap on either side, where a sign error would show as a jump of nearly two pi.
    Case const cases[] = {{1.53, 1110, -600}, {1.33, 1164, 1800}, {1.0, 900, 0},
                          {2.5, 1200, 1795}, {1.2, 1094, -1795}, {0.9, 450, 300}};
    ChainBuilder const frame(kP1, kP2, kP3);
    ASSERT_TRUE(frame.isValid());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.torsion);
        Vector3D direction{};
        Vector3D const p4 = frame.BuildNextPoint(c.distance, TrigInfo::table[c.angle],
                                                 TrigInfo::table[c.torsion], &direction);
        EXPECT_NEAR(direction.Length(), 1.0, 1e-14);
        double distance = 0, angle = 0;
        // The last argument says whether the distance is already known. With false it is measured
        // and stored through the pointer.
        double const torsion = frame.GetTorsion(p4, &distance, &angle, false);
        // A half turn must come back as plus pi. Minus pi describes the same point but would miss
        // the expected value by two pi.
        double const expected = c.torsion == 1800 ? std::numbers::pi : c.torsion * kTenthOfDegree;
        EXPECT_NEAR(torsion, expected, 1e-12);
        EXPECT_NEAR(distance, c.distance, 1e-12);
        EXPECT_NEAR(angle, c.angle * kTenthOfDegree, 1e-12);

        // Moving onto the point gives the same point and a frame on the last three atoms.
        ChainBuilder moved = frame;
        ExpectNear(moved.MoveToNextPoint(c.distance, TrigInfo::table[c.angle],
                                         TrigInfo::table[c.torsion]),
                   p4);
        EXPECT_TRUE(moved.isValid());
        // Moving drops the oldest atom, so the frame to compare with is built on kP2, kP3 and the
        // new point.
        ChainBuilder const rebuilt(kP2, kP3, p4);
        ExpectNear(moved.FirstAxis(), rebuilt.FirstAxis(), 1e-12);
        ExpectNear(moved.ThirdAxis(), rebuilt.ThirdAxis(), 1e-12);
    }
}

TEST(ChainBuilder, TorsionIsZeroWithoutAThirdAxisComponent) {
    // The exact torsion of this point is +90 degrees; the measurement reports 0.
    ChainBuilder const& seed = ChainBuilder::StdSeed;
    Vector3D const p = seed.Origin() + Vector3D{0, 5, 0};
    // A value no measurement can give, so any write to it would be noticed.
    double distance = -7;
    EXPECT_EQ(seed.GetTorsion(p, &distance, nullptr, true), 0.0);
    EXPECT_EQ(distance, -7.0);  // known distance: neither read nor written
    double angle = 0;
    // A null distance pointer is accepted even when the distance is not known, and the angle is
    // still measured correctly at 90 degrees.
    seed.GetTorsion(p, nullptr, &angle, false);
    EXPECT_EQ(angle, 1.5707963267948966);
}

TEST(ChainBuilder, MeasuringFrameAgreesWithARebuiltOne) {
    Vector3D const p4{-1.6, 2.3, 1.5};
    Vector3D const p5{-2.0, 3.6, 0.7};
    ChainBuilder measuring(kP1, kP2, kP3);
    double distance = 0;
    // This move leaves the frame fit for measuring only: isValid() turns false, yet the next
    // torsion, distance and angle must match those of a frame rebuilt from the last three atoms.
    measuring.GetTorsionAndMove(p4, &distance, nullptr);
    EXPECT_FALSE(measuring.isValid());
    double d1 = 0, a1 = 0, d2 = 0, a2 = 0;
    double const t1 = measuring.GetTorsion(p5, &d1, &a1, false);
    double const t2 = ChainBuilder(kP2, kP3, p4).GetTorsion(p5, &d2, &a2, false);
    EXPECT_NEAR(t1, t2, 1e-12);
    EXPECT_NEAR(d1, d2, 1e-12);
    EXPECT_NEAR(a1, a2, 1e-12);
}

TEST(ChainBuilder, MoveRotatesFrameAndOrigin) {
    // A quarter turn about z with a shift by one along each axis. A Move that changed only the
    // axes or only the origin would fail.
    orv::Math::SpatialMovement3D const quarter_turn{{{0, -1, 0, 1, 0, 0, 0, 0, 1}}, {1, 1, 1}};
    ChainBuilder builder(kP1, kP2, kP3);
    Vector3D const before = builder.BuildNextPoint(1.5, TrigInfo::Tetra, TrigInfo::Deg_120);
    builder.Move(quarter_turn);
    // Placing a point after the move must give the same result as moving the point placed before
    // it.
    ExpectNear(builder.BuildNextPoint(1.5, TrigInfo::Tetra, TrigInfo::Deg_120),
               quarter_turn.Apply(before));
}

TEST(ChainBuilder, DegeneratePointsLeaveItUninitialized) {
    // Three points on one line span no plane, so there is no direction from which to count a
    // torsion.
    ChainBuilder collinear({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    EXPECT_FALSE(collinear.isInitialized());
    ChainBuilder builder(kP1, kP2, kP3);
    // The frame already ends at kP3, so this step has zero length and gives no new first axis.
    builder.GetTorsionAndMove(kP3, nullptr, nullptr);
    EXPECT_FALSE(builder.isInitialized());
}

// Serializes in two passes with the same operator: a stream without a buffer only counts the
// bytes, then a second one writes them. The writing stream is given no end pointer, so the image
// must already have the full record size.
std::vector<char> Record(ChainBuilder const& builder) {
    std::vector<char> image(ChainBuilder::kRecordSize);
    orv::serialztn_stream counting;
    counting << builder;
    EXPECT_EQ(counting.size(), ChainBuilder::kRecordSize);
    orv::serialztn_stream writing(image.data());
    writing << builder;
    return image;
}

TEST(ChainBuilderRecord, HundredBytesReadBack) {
    ChainBuilder const builder(kP1, kP2, kP3);
    std::vector<char> image = Record(builder);
    // The record opens with a four-byte flag, low byte first, and the origin follows directly.
    EXPECT_EQ(std::string(image.data(), 4), std::string("\1\0\0\0", 4));
    double origin_x = 0;
    // Copied bytewise because offset 4 is not aligned for a double.
    std::memcpy(&origin_x, image.data() + 4, sizeof origin_x);
    EXPECT_EQ(origin_x, kP3.x);

    image[0] = 7;  // any non-zero flag reads as initialized
    ChainBuilder back;
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    ds >> back;
    EXPECT_EQ(ds.remaining(), 0u);
    EXPECT_TRUE(back.isInitialized());
    EXPECT_EQ(back.Origin(), builder.Origin());
    EXPECT_EQ(back.ThirdAxis(), builder.ThirdAxis());
}

TEST(ChainBuilderRecord, RefusesUninitializedAndInvalidFrames) {
    // The refusal comes already in the counting pass, before any buffer is involved.
    std::string const unwritten = CaughtErrorText([] {
        orv::serialztn_stream counting;
        counting << ChainBuilder();
    });
    EXPECT_EQ(unwritten.rfind("\n\nError: Serialization of uninitialized chain builder might cause "
                              "errors\nAssertion of \"chn_bldr.isInitialized()\" faild.\n",
                              0),
              0u);

    ChainBuilder measuring(kP1, kP2, kP3);
    measuring.GetTorsionAndMove({-1.6, 2.3, 1.5}, nullptr, nullptr);
    EXPECT_NE(CaughtErrorText([&] {
                  orv::serialztn_stream counting;
                  counting << measuring;
              }).find("Serialization of invalid chain builder might cause errors"),
              std::string::npos);

    std::vector<char> image = Record(ChainBuilder(kP1, kP2, kP3));
    struct Case {
        std::size_t byte;
        char value;
        char const* text;
    };
    // Clearing byte 0 turns the flag from 1 to 0. Byte 4 + 24 + 7 = 35 is the top byte of the
    // first number after the origin, and 0x7f there gives it a huge exponent, so the frame no
    // longer passes isValid() although its flag is set.
    Case const cases[] = {
        {0, 0, "\n\nError: Deserialization produced an uninitialized chain builder\nAssertion of "
               "\"chn_bldr.isInitialized()\" faild.\n"},
        {4 + 3 * 8 + 7, 0x7f, "\n\nError: Deserialization produced an invalid chain builder\n"
                              "Assertion of \"chn_bldr.isValid()\" faild.\n"},
    };
    for (Case const& c : cases) {
        std::vector<char> broken = image;
        broken[c.byte] = c.value;
        ChainBuilder back;
        orv::deserlztn_stream ds(broken.data(), broken.data() + broken.size());
        EXPECT_EQ(CaughtErrorText([&] { ds >> back; }).rfind(c.text, 0), 0u) << c.byte;
    }
}

}  // namespace
