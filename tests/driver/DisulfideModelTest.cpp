// The disulfide bonds of a written model, measured from the file itself: every SSBOND
// line joins two cysteines whose written CB and SG atoms have a bond's geometry, also
// where the bond closes only at the edge of the accepted geometry.
#include "ModelText.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace driver_test;
using Point = std::array<double, 3>;

Point Minus(Point const& a, Point const& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

double Length(Point const& a) { return std::hypot(a[0], a[1], a[2]); }

double AngleDegrees(Point const& u, Point const& v) {
    double const dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    return std::acos(dot / (Length(u) * Length(v))) * 180.0 / std::acos(-1.0);
}

struct WrittenBond {
    std::string first, second;  // chain, number and insertion code, as "A  176 "
    double length = 0;          // SG-SG
    double firstAngle = 0;      // CB-SG-SG at the first cysteine
    double secondAngle = 0;     // CB-SG-SG at the second
};

// The bonds of the SSBOND lines, measured on the CB and SG atoms as written.
std::vector<WrittenBond> Bonds(std::string const& model_text) {
    std::map<std::string, std::map<std::string, Point>> atoms;
    for (std::string const& line : Lines(model_text, "ATOM  "))
        atoms[line.substr(21, 6)][line.substr(12, 4)] = {std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                                                         std::stod(line.substr(46, 8))};
    std::vector<WrittenBond> bonds;
    for (std::string line : Lines(model_text, "SSBOND")) {
        line.resize(36, ' ');
        // Chain, then number and insertion code, as in the atom lines' columns 22-27.
        auto const residue = [&line](std::size_t chain) { return std::string(1, line[chain]).append(line, chain + 2, 5); };
        WrittenBond bond{residue(15), residue(29)};
        auto& a = atoms[bond.first];
        auto& b = atoms[bond.second];
        if (a.count(" SG ") == 0 || a.count(" CB ") == 0 || b.count(" SG ") == 0 || b.count(" CB ") == 0) {
            ADD_FAILURE() << "no CB or SG for " << line;
            continue;
        }
        Point const bond_vector = Minus(b[" SG "], a[" SG "]);
        bond.length = Length(bond_vector);
        bond.firstAngle = AngleDegrees(Minus(a[" CB "], a[" SG "]), bond_vector);
        bond.secondAngle = AngleDegrees(Minus(b[" CB "], b[" SG "]), Minus(a[" SG "], b[" SG "]));
        bonds.push_back(bond);
    }
    return bonds;
}

TEST(DisulfideModel, EveryWrittenBondHasABondsGeometryInTheFile) {
    // Structures whose bonds close near the edges of the accepted geometry: in 1VFY both
    // bonds (one with CB-SG-SG angles near 119, one near 89), in 3SGB and 1GDU one angle
    // near 89 and one near 119.
    for (char const* structure : {"1VFY.pdb", "3SGB.pdb", "1GDU.pdb"}) {
        SCOPED_TRACE(structure);
        ScratchFolder folder;
        std::string const model = folder / "model.pdb";
        auto const run = RunProgram({"-i", DevStructure(structure), "-o", model}, folder / "");
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<WrittenBond> const bonds = Bonds(ReadText(model));
        EXPECT_FALSE(bonds.empty());
        for (WrittenBond const& bond : bonds) {
            SCOPED_TRACE(bond.first + "-" + bond.second);
            EXPECT_GE(bond.length, 1.9);
            EXPECT_LE(bond.length, 2.2);
            EXPECT_LE(std::fabs(bond.firstAngle - 104.0), 15.0) << bond.firstAngle;
            EXPECT_LE(std::fabs(bond.secondAngle - 104.0), 15.0) << bond.secondAngle;
        }
    }
}

}  // namespace
