// Closing disulfide bonds by turning the two SG atoms about their chi1: crystal bonds
// opened by a turn close again, cysteines too far apart for a bond do not.
#include "DisulfideClosure.h"
#include "PackingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

using Chemistry::CysteineSulfur;
using orv::Math::Vector3D;

// CA, CB and SG of a chain-A cysteine of a development structure.
CysteineSulfur Cysteine(std::string const& structure, int number) {
    std::ifstream file(kBenchDir + "/" + structure);
    CysteineSulfur cysteine;
    int found = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("ATOM  ", 0) != 0 || line[21] != 'A' || std::stoi(line.substr(22, 4)) != number) continue;
        Vector3D const position{std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))};
        std::string const name = line.substr(12, 4);
        if (name == " CA ") {
            cysteine.ca = position;
            ++found;
        }
        if (name == " CB ") {
            cysteine.cb = position;
            ++found;
        }
        if (name == " SG ") {
            cysteine.sg = position;
            ++found;
        }
    }
    EXPECT_EQ(found, 3) << structure << " " << number;
    return cysteine;
}

// The SG turned about the CA-CB axis by the angle.
void Turn(CysteineSulfur& cysteine, double degrees) {
    Vector3D const axis = (cysteine.cb - cysteine.ca).Unit();
    Vector3D const arm = cysteine.sg - cysteine.cb;
    Vector3D const along = axis * Dot(axis, arm);
    Vector3D const across = arm - along;
    double const angle = degrees * std::acos(-1.0) / 180.0;
    cysteine.sg = cysteine.cb + along + across * std::cos(angle) + Cross(axis, across) * std::sin(angle);
}

double Degrees(Vector3D const& u, Vector3D const& v) {
    return std::acos(Dot(u, v) / (u.Length() * v.Length())) * 180.0 / std::acos(-1.0);
}

TEST(DisulfideClosure, ACrystalBondTurnedOpenClosesAgainWithTheLeastTurns) {
    struct Case {
        double first, second;  // turns that open crambin's bond 3-40
    };
    for (Case const c : {Case{0, 0}, Case{25, -20}, Case{-40, 10}, Case{0, 60}}) {
        CysteineSulfur a = Cysteine("1CRN.pdb", 3);
        CysteineSulfur b = Cysteine("1CRN.pdb", 40);
        Vector3D const crystal_a = a.sg;
        Vector3D const crystal_b = b.sg;
        Turn(a, c.first);
        Turn(b, c.second);
        ASSERT_TRUE(Chemistry::DisulfideClosable(a, b));
        ASSERT_TRUE(Chemistry::CloseDisulfide(a, b));
        double const length = (b.sg - a.sg).Length();
        EXPECT_GE(length, Chemistry::kShortestDisulfide);
        EXPECT_LE(length, Chemistry::kLongestDisulfide);
        EXPECT_NEAR(Degrees(a.cb - a.sg, b.sg - a.sg), 104.0, 15.0);
        EXPECT_NEAR(Degrees(b.cb - b.sg, a.sg - b.sg), 104.0, 15.0);
        // Back near the crystal's sulfurs, not somewhere else on their circles.
        EXPECT_LT((a.sg - crystal_a).Length(), 0.3) << c.first << " " << c.second;
        EXPECT_LT((b.sg - crystal_b).Length(), 0.3) << c.first << " " << c.second;
    }
}

TEST(DisulfideClosure, CysteinesTooFarApartForABondStayAsTheyAre) {
    // 7AZ6 260 and 333: CB atoms 5.1 A apart, sulfurs 4.1 A, no bond in the crystal;
    // crambin 3 and 16 lie farther apart still.
    std::pair<int, int> const pairs[] = {{260, 333}};
    for (auto const& [first, second] : pairs) {
        CysteineSulfur a = Cysteine("7AZ6.pdb", first);
        CysteineSulfur b = Cysteine("7AZ6.pdb", second);
        Vector3D const before = a.sg;
        EXPECT_FALSE(Chemistry::DisulfideClosable(a, b));
        EXPECT_FALSE(Chemistry::CloseDisulfide(a, b));
        EXPECT_EQ((a.sg - before).Length(), 0.0);
    }
    EXPECT_FALSE(Chemistry::DisulfideClosable(Cysteine("1CRN.pdb", 3), Cysteine("1CRN.pdb", 16)));
}

}  // namespace
