#include "CrystalSymOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CmnDef.h"
#include "RotationPacking.h"
#include "pdbIO.h"

namespace {

using orv::Math::Matrix3x3;
using orv::Math::Vector3D;

// CA atoms hashed into cubes of the contact distance, so that each query looks at the
// 27 cubes around a point only.
class AtomGrid {
public:
    AtomGrid(std::vector<Vector3D> const& atoms, double edge) : edge_(edge) {
        for (Vector3D const& a : atoms) cubes_[Key(a)].push_back(a);
    }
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
        return {std::lround(std::floor(p[0] / edge_)), std::lround(std::floor(p[1] / edge_)),
                std::lround(std::floor(p[2] / edge_))};
    }
    double edge_;
    std::map<CubeKey, std::vector<Vector3D>> cubes_;
};

// Every crystal structure of the development set: the closure movements of its CRYST1 and
// SCALE records put copies of the molecule next to it, at least one within contact
// distance, and none overlapping it.
TEST(CrystalContacts, NeighbourCopiesTouchWithoutOverlap) {
    std::filesystem::path const folder = std::filesystem::path(TUPEX_SHARED_DIR) / "data/bench/dev";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " is missing";
    int structures = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".pdb") continue;
        Chemistry::pdbData const pdb(entry.path().c_str());
        std::string const group = pdb.crystal_info.cryst.group;
        if (group.empty()) continue;
        SCOPED_TRACE(entry.path().filename().string() + " " + group);
        ++structures;

        Chemistry::CrystalSymmetryOperators operators;
        orv::PrintFunction const previous = orv::get_printf_ptr();
        orv::set_printf_ptr(&orv::void_print_func);
        std::string failure;
        try {
            Chemistry::ComputeCrystalSymmetryOperators(operators, pdb, 0.0003, 0.0002);
        } catch (char const* text) {
            failure = text;
        }
        orv::set_printf_ptr(previous);
        ASSERT_EQ(failure, "");

        Vector3D const centre = Chemistry::CarbonCenter(pdb);
        std::vector<Vector3D> alpha_carbons;
        for (Chemistry::pdbData::ATOM const* atom : pdb.records)
            if (std::string(atom->name) == " CA ") alpha_carbons.push_back(Vector3D{{atom->x, atom->y, atom->z}});
        ASSERT_FALSE(alpha_carbons.empty());

        double radius = 0;
        for (Vector3D const& a : alpha_carbons) radius = std::max(radius, (a - centre).Length());
        double constexpr kOverlap = 3.0, kContact = 12.0;
        AtomGrid const grid(alpha_carbons, kContact);
        double closest = kContact;
        for (auto const& op : operators) {
            Matrix3x3 rotation;
            orv::Math::ComputeRotation(rotation, op.angles[0] * orv::Math::kDegreesToRadians,
                                       op.angles[1] * orv::Math::kDegreesToRadians,
                                       op.angles[2] * orv::Math::kDegreesToRadians);
            Vector3D const t{{op.translation[0], op.translation[1], op.translation[2]}};
            if ((rotation * centre + t - centre).Length() > 2 * radius + kContact) continue;
            for (Vector3D const& a : alpha_carbons) closest = std::min(closest, grid.NearestWithin(rotation * a + t));
        }
        EXPECT_GE(closest, kOverlap);
        EXPECT_LT(closest, kContact);
    }
    EXPECT_GT(structures, 40);
}

}  // namespace
