/*
 * Checks that atom records become shapes in file order, once as bare points and once as spheres
 * sized by a radius mapping. Both containers are filled from the same three records and compared
 * with projections worked out in the test.
 */
#include "PdbShapes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Chemistry::pdbData;
using orv::Math::Vector3D;

// Three records of one residue: N, CA and C.
void FillResidue(pdbData& file) {
    char const* const names[] = {" N  ", " CA ", " C  "};
    float const xs[] = {-0.525f, 0.0f, 1.526f};
    for (unsigned i = 0; i < 3; ++i) {
        pdbData::ATOM record;
        record.serial = static_cast<std::int32_t>(i + 1);
        // Copies four characters and the terminating zero; the residue name below takes three and
        // its zero.
        std::memcpy(record.name, names[i], 5);
        std::memcpy(record.resName, "ALA", 4);
        record.res_pos = pdbData::ResidueID('A', 7, ' ');
        record.x = xs[i];
        record.y = 1.25f * static_cast<float>(i);
        record.z = -0.5f;
        file.AddATOM(record);
    }
}

// Radii by serial number: 0.5 per serial, the first record none.
class RadiusBySerial : public orv::kDOPs::AtomRadiusMapping {
public:
    // Serials 1, 2 and 3 give 0, 0.5 and 1.0, equal to the 0.5 * i expected for record i below.
    double Map(pdbData::ATOM const* record) const override { return 0.5 * (record->serial - 1); }
};

TEST(PdbShapes, PointsOrMappedSpheresOfTheRecordsInFileOrder) {
    pdbData file;
    FillResidue(file);

    orv::kDOPs::PdbShapes<0> points(3);
    points << file;
    RadiusBySerial const radii;
    orv::kDOPs::PdbShapes<0> spheres(3);
    EXPECT_EQ(AddAtoms(spheres, file, &radii), 3u);

    for (unsigned i = 0; i < 3; ++i) {
        pdbData::ATOM const* record = file.records[i];
        Vector3D const at{record->x, record->y, record->z};
        double p[4];
        orv::kDOPs::Geometry::Tetrahedral::project_in(at, p);
        double const r = 0.5 * i;
        for (auto const* container : {&points, &spheres}) {
            auto const& shape = container->records[i];
            // The payload is the address of the file's own record, so the file must outlive the
            // containers.
            EXPECT_EQ(shape.payload, record);
            EXPECT_EQ(container->shapes[i], &shape);
            double const radius = container == &points ? 0.0 : r;
            for (unsigned a = 0; a < 4; ++a) {
                EXPECT_EQ(shape.center[a], p[a]);
                EXPECT_EQ(shape.min[a], p[a] - radius);
                EXPECT_EQ(shape.max[a], p[a] + radius);
            }
        }
    }
    EXPECT_EQ(spheres.GetBVHRoot()->shapeCount, 3u);
}

}  // namespace
