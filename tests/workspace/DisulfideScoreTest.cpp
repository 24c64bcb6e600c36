// The geometric score of two sulfur frames and the bond energy of a score.
#include "Disulfides.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orv::ChainBuilder;
using orv::TrigInfo;
using orv::Math::Vector3D;

// The cosine comes first and the sine second; the multiplier is pi / 180.
TrigInfo Degrees(double value) {
    double const r = value * 0.017453292519943295;
    return {std::cos(r), std::sin(r)};
}

// Two cysteines built along CA1-CB1-SG1-SG2-CB2-CA2 from the given internal coordinates.
struct Pair {
    // Both frames list CA, CB and SG of their own cysteine, with the sulfur last.
    ChainBuilder sg1;
    ChainBuilder sg2;
};

// Every atom is placed from the three before it by a distance, an angle and a torsion. So torsion1
// turns about CB1-SG1, chi3 about the SG1-SG2 bond and torsion2 about SG2-CB2.
Pair BuildPair(double ss_distance, double angle1, double torsion1, double chi3, double angle2, double torsion2) {
    // The seed only gives the first torsion something to be measured from. It is in neither
    // returned frame, so its position does not enter the score.
    Vector3D const seed{3.0, -1.0, 0.5};
    Vector3D const ca1{0.2, 0.1, -0.3};
    Vector3D const cb1{1.0, 0.9, 0.7};
    Vector3D const sg1 = ChainBuilder(seed, ca1, cb1).BuildNextPoint(1.808, Degrees(114), Degrees(-60));
    Vector3D const sg2 = ChainBuilder(ca1, cb1, sg1).BuildNextPoint(ss_distance, Degrees(angle1), Degrees(torsion1));
    Vector3D const cb2 = ChainBuilder(cb1, sg1, sg2).BuildNextPoint(1.808, Degrees(angle2), Degrees(chi3));
    Vector3D const ca2 = ChainBuilder(sg1, sg2, cb2).BuildNextPoint(1.53, Degrees(114), Degrees(torsion2));
    return {ChainBuilder(ca1, cb1, sg1), ChainBuilder(ca2, cb2, sg2)};
}

TEST(DisulfideScore, IdealGeometriesScoreTheBestValue) {
    struct Case {
        double torsion1, chi3, torsion2;
    };
    // The cases combine side torsions of 180, 80 and -80 with chi3 of 90 or -90. The last one uses
    // -180, which must score like 180 although the numbers are 360 apart.
    Case const cases[] = {{180, 90, 180}, {80, 90, 180}, {-80, -90, 80}, {-180, 90, -80}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.torsion1 << " " << c.chi3 << " " << c.torsion2);
        Pair const pair = BuildPair(2.0, 104, c.torsion1, c.chi3, 104, c.torsion2);
        EXPECT_NEAR(Chemistry::ScoreDisulfideBond(pair.sg1, pair.sg2, 37.5), 37.5, 1e-9);
        // The score may not depend on which cysteine is named first.
        EXPECT_NEAR(Chemistry::ScoreDisulfideBond(pair.sg2, pair.sg1, 37.5), 37.5, 1e-9);
        EXPECT_TRUE(Chemistry::DisulfideBondPossible(pair.sg1, pair.sg2, 37.5));
    }
}

TEST(DisulfideScore, DeviationsCostTheirWeights) {
    struct Case {
        char const* name;
        double distance, angle1, torsion1, chi3, angle2, torsion2;
        double best;
        double expected;
    };
    // The first four rows move one coordinate away from the ideal, so the loss from 50 is the cost
    // of that coordinate alone. The torsion of 160 is measured from its nearest ideal, 180, and is
    // 20 off. The last two rows end at exactly 0: neither a distance out of reach nor a negative
    // best value may yield a negative score.
    Case const cases[] = {
        {"distance 2.5 costs 10", 2.5, 104, 180, 90, 104, 180, 50, 40},
        {"an angle off by 10 costs 2", 2.0, 114, 180, 90, 104, 180, 50, 48},
        {"a torsion off by 20 costs 1", 2.0, 104, 160, 90, 104, 180, 50, 49},
        {"a bond torsion off by 30 costs 3", 2.0, 104, 180, 60, 104, 180, 50, 47},
        {"too far apart", 4.6, 104, 180, 90, 104, 180, 50, 0},
        {"a negative best value", 2.0, 104, 180, 90, 104, 180, -0.5, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Pair const pair = BuildPair(c.distance, c.angle1, c.torsion1, c.chi3, c.angle2, c.torsion2);
        EXPECT_NEAR(Chemistry::ScoreDisulfideBond(pair.sg1, pair.sg2, c.best), c.expected, 1e-5);
    }
    Pair const far = BuildPair(4.6, 104, 180, 90, 104, 180);
    EXPECT_FALSE(Chemistry::DisulfideBondPossible(far.sg1, far.sg2, 50));
}

TEST(DisulfideScore, BondEnergyOfAScore) {
    EXPECT_EQ(Chemistry::DisulfideBondEnergy(40.0), -25.0f);
    // The closest double below 40 must give the same float as 40 itself, so the energy has no jump
    // there.
    EXPECT_EQ(Chemistry::DisulfideBondEnergy(std::nextafter(40.0, 0.0)), -25.0f);
    EXPECT_FLOAT_EQ(Chemistry::DisulfideBondEnergy(20.0), -12.5f);
    float const small = Chemistry::DisulfideBondEnergy(1e-6);
    EXPECT_LT(small, 0.0f);
    EXPECT_GT(small, -1e-4f);
    EXPECT_NEAR(Chemistry::DisulfideBondEnergy(49.999999), -50.0f, 0.5f);
    // At 50 and beyond the formula has no value; its limit stands in.
    for (double const score : {50.0, 50.5, 75.0}) {
        SCOPED_TRACE(score);
        EXPECT_EQ(Chemistry::DisulfideBondEnergy(score), -50.0f);
    }
    // The energy falls as the score rises.
    float previous = 0.0f;
    // Starting from 0 means that a score of 1 must already give a negative energy. The loop ends
    // at 49 because the energy stays at -50 from 50 on, where a strict comparison would fail.
    for (double score = 1.0; score < 50.0; score += 1.0) {
        float const energy = Chemistry::DisulfideBondEnergy(score);
        EXPECT_LT(energy, previous) << score;
        previous = energy;
    }
}

}  // namespace
