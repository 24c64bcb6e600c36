/*
 * Tests the crystal movements against real structures by looking at distances between molecules.
 * ReadCrystal parses each PDB file by itself, without the library's reader, and the cell it finds
 * is turned into a scale matrix for ComputeCrystalSymmetryOperators. Each movement is then applied
 * to the CA atoms, and an AtomGrid over the unmoved atoms gives the nearest distance. The smallest
 * distance over all copies has to lie between the overlap and the contact limit.
 */
#include "CrystalCell.h"
#include "CrystalSymOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CmnDef.h"
#include "RotationPacking.h"

namespace {

using orv::Math::Matrix3x3;
using orv::Math::Vector3D;

// The crystal cell, the carbon centre and the CA atoms of a PDB file, read from their
// fixed columns.
struct Crystal {
    // Three edges followed by alpha, beta and gamma in degrees, the argument order of
    // ComputeCrystalPeriod.
    double cell[6] = {};
    std::string group;
    Vector3D centre{};
    std::vector<Vector3D> alpha_carbons;
};

Crystal ReadCrystal(std::filesystem::path const& path) {
    Crystal crystal;
    std::ifstream in(path);
    std::string line;
    Vector3D carbon_sum{};
    int carbon_count = 0;
    while (std::getline(in, line)) {
        if (line.starts_with("CRYST1")) {
            int const starts[6] = {6, 15, 24, 33, 40, 47};
            int const widths[6] = {9, 9, 9, 7, 7, 7};
            for (int i = 0; i < 6; ++i) crystal.cell[i] = std::stod(line.substr(starts[i], widths[i]));
            std::string group = line.substr(55, 11);
            // The lookup needs the name without trailing blanks. For a field of blanks
            // find_last_not_of gives npos, and npos + 1 wraps to 0, so the group becomes empty and
            // the test skips the file.
            crystal.group = group.substr(0, group.find_last_not_of(' ') + 1);
        } else if (line.starts_with("ATOM  ")) {
            Vector3D const p{{std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                              std::stod(line.substr(46, 8))}};
            if (line[13] == 'C') {
                carbon_sum += p;
                ++carbon_count;
            }
            // The leading blank matters: it tells an alpha carbon from calcium, whose name starts
            // one column earlier.
            if (line.substr(12, 4) == " CA ") crystal.alpha_carbons.push_back(p);
        }
    }
    // A file without carbons gets a centre that is not finite, but it has no CA atoms either, so
    // the test skips it before the centre is used.
    crystal.centre = carbon_sum * (1.0 / carbon_count);
    return crystal;
}

// CA atoms hashed into cubes of the contact distance, so that each query looks at the
// 27 cubes around a point only.
class AtomGrid {
public:
    AtomGrid(std::vector<Vector3D> const& atoms, double edge) : edge_(edge) {
        for (Vector3D const& a : atoms) cubes_[Key(a)].push_back(a);
    }
    // Returns the cube edge when no atom is nearer, so a result equal to the edge means "none
    // within reach". An atom nearer than one edge differs by at most 1 in each cube index, which
    // is why 27 cubes are enough.
    double NearestWithin(Vector3D const& p) const {
        double best = edge_;
        auto const [x, y, z] = Key(p);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto const found = cubes_.find({x + dx, y + dy, z + dz});
                    if (found == cubes_.end()) continue;
                    for (Vector3D const& a : found->second) best = std::min(best, (a - p).Length());
                }
        return best;
    }

private:
    using CubeKey = std::tuple<long, long, long>;
    CubeKey Key(Vector3D const& p) const {
        // floor keeps cubes the same size across zero: with an edge of 12, x = -5 falls in cube
        // -1, whereas truncation would put it in cube 0 together with x = 5.
        return {std::lround(std::floor(p[0] / edge_)), std::lround(std::floor(p[1] / edge_)),
                std::lround(std::floor(p[2] / edge_))};
    }
    double edge_;
    std::map<CubeKey, std::vector<Vector3D>> cubes_;
};

// Every crystal structure of the development set: its closure movements put copies of the
// molecule next to it, at least one within contact distance, and none overlapping it.
TEST(CrystalContacts, NeighbourCopiesTouchWithoutOverlap) {
    std::filesystem::path const folder = std::filesystem::path(TUPEX_SHARED_DIR) / "data/bench/dev";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " is missing";
    int structures = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".pdb") continue;
        Crystal const crystal = ReadCrystal(entry.path());
        if (crystal.group.empty() || crystal.alpha_carbons.empty()) continue;
        SCOPED_TRACE(entry.path().filename().string() + " " + crystal.group);
        ++structures;

        Matrix3x3 const scale = orv::Math::InverseMatrix(Chemistry::ComputeCrystalPeriod(
            crystal.cell[0], crystal.cell[1], crystal.cell[2], crystal.cell[3], crystal.cell[4], crystal.cell[5]));
        Chemistry::CrystalSymmetryOperators operators;
        ASSERT_GT(Chemistry::ComputeCrystalSymmetryOperators(operators, crystal.group.c_str(), scale,
                                                             crystal.centre, 0.0003, 0.0002),
                  0);

        double radius = 0;
        for (Vector3D const& a : crystal.alpha_carbons) radius = std::max(radius, (a - crystal.centre).Length());
        double constexpr kOverlap = 3.0, kContact = 12.0;
        AtomGrid const grid(crystal.alpha_carbons, kContact);
        // Starts at the contact limit, so a structure with no copy in reach fails the last check.
        double closest = kContact;
        for (auto const& op : operators) {
            Matrix3x3 rotation;
            orv::Math::ComputeRotation(rotation, op.angles[0] * orv::Math::kDegreesToRadians,
                                       op.angles[1] * orv::Math::kDegreesToRadians,
                                       op.angles[2] * orv::Math::kDegreesToRadians);
            Vector3D const t{{op.translation[0], op.translation[1], op.translation[2]}};
            // CA atoms lie within radius of their centre, so copies whose centres are further
            // apart than this cannot have two of them within contact distance. Skipping them saves
            // time and does not change the result.
            if ((rotation * crystal.centre + t - crystal.centre).Length() > 2 * radius + kContact) continue;
            for (Vector3D const& a : crystal.alpha_carbons) closest = std::min(closest, grid.NearestWithin(rotation * a + t));
        }
        EXPECT_GE(closest, kOverlap);
        EXPECT_LT(closest, kContact);
    }
    // Keeps the test from passing on a folder where few or no files were usable.
    EXPECT_GT(structures, 40);
}

}  // namespace
