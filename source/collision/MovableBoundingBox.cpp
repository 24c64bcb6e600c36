/*
 * Turns a k-DOP box into the corner points of its polytope and carries those points through rigid
 * movements. Inverse matrices for triples of axes are built once and shared by the whole process;
 * each box then multiplies them by its own bounds to get candidate corners, which are filtered and
 * stored. Assigning a box computes the corners, while assigning another movable box copies them.
 * Move relies on corners stored by an earlier assignment.
 */
#include "MovableBoundingBox.h"

#include "AtomDOPs.h"
#include "MaxValue.h"

#include <cmath>

using orv::kDOPs::Box;
using orv::kDOPs::kAtomDOPsUnit;
using orv::Math::Vector3D;
using Tetrahedral = orv::kDOPs::Geometry::Tetrahedral;

std::vector<kDOPsResolvent>& kDOPs_Resolvents() {
    static std::vector<kDOPsResolvent> resolvents;
    return resolvents;
}

int Count_kDOPs_Resolvents() {
    std::vector<kDOPsResolvent>& resolvents = kDOPs_Resolvents();
    if (resolvents.empty()) {
        Vector3D axes[Tetrahedral::axes];
        for (unsigned a = 0; a < Tetrahedral::axes; ++a) {
            axes[a] = Tetrahedral::Axis(a);
            double const v_norm = axes[a].Length();
            ORV_ASSERT_AS(std::fabs(v_norm - 1.0) < 1e-9, "fabs( v_norm - 1.0 ) < 1e-9", kAtomDOPsUnit,
                          "Failed to compute normal axes of kDOPs planes");
        }
        // With four axes this visits (0,1,2), (0,1,3), (0,2,3) and (1,2,3), at most the four
        // resolvents that kMaxPolytopeCandidates allows for.
        for (unsigned k = 0; k < Tetrahedral::axes; ++k)
            for (unsigned j = 0; j < k; ++j)
                for (unsigned i = 0; i < j; ++i) {
                    double const det = Dot(axes[i], Cross(axes[j], axes[k]));
                    // Near-zero determinants mean the three planes have no well-defined common
                    // point; the negated test also drops NaN.
                    if (!(std::fabs(det) > 0.001)) continue;
                    orv::Math::Matrix3x3 rows;
                    for (unsigned c = 0; c < 3; ++c) {
                        rows(0, c) = axes[i][c];
                        rows(1, c) = axes[j][c];
                        rows(2, c) = axes[k][c];
                    }
                    resolvents.push_back({orv::Math::InverseMatrix(rows),
                                          {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j),
                                           static_cast<std::uint8_t>(k)}});
                }
    }
    return static_cast<int>(resolvents.size());
}

namespace {

// The negated comparison rejects a point with a NaN projection, so such candidates never reach
// NearAny.
bool InsideWithin(Box const& box, Vector3D const& point, double tolerance) {
    double p[Tetrahedral::axes];
    Tetrahedral::project_in(point, p);
    for (unsigned a = 0; a < Tetrahedral::axes; ++a)
        if (!(box.min[a] - tolerance <= p[a] && p[a] <= box.max[a] + tolerance)) return false;
    return true;
}

bool NearAny(Vector3D const* begin, Vector3D const* end, Vector3D const& point, double tolerance) {
    for (Vector3D const* v = begin; v != end; ++v) {
        double const largest =
            std::fmax(std::fabs(v->x - point.x), std::fmax(std::fabs(v->y - point.y), std::fabs(v->z - point.z)));
        if (largest < tolerance) return true;
    }
    return false;
}

}  // namespace

std::uint16_t ComputeVertices(Box const& box, Vector3D* out, double dup_tol, double in_tol) {
    for (unsigned a = 0; a < Tetrahedral::axes; ++a)
        if (box.min[a] > box.max[a]) return 0;
    // Must precede the loop: kDOPs_Resolvents alone does not fill the list, and an empty one would
    // yield no corners.
    Count_kDOPs_Resolvents();

    unsigned v_count = 0;
    for (kDOPsResolvent const& r : kDOPs_Resolvents())
        for (unsigned corner = 0; corner < 8; ++corner) {
            Vector3D d;
            for (unsigned c = 0; c < 3; ++c) {
                unsigned const axis = r.axes[c];
                // Bit c of corner picks the maximum or minimum of the c-th axis: corner 5 (binary
                // 101) takes max, min, max.
                d[c] = (corner >> c & 1u) != 0 ? box.max[axis] : box.min[axis];
            }
            Vector3D const v = r.inverse * d;
            // The tolerance keeps corners that rounding puts just outside their own planes; where
            // more than three planes meet, several triples give the same point and only the first
            // stays.
            if (!InsideWithin(box, v, in_tol) || NearAny(out, out + v_count, v, dup_tol)) continue;
            out[v_count++] = v;
        }
    ORV_ASSERT_AS(v_count < orv::max_value<unsigned short>(), "v_count < orv::max_value<unsigned short>()",
                  kAtomDOPsUnit, "Too many vertices were found");
    return static_cast<std::uint16_t>(v_count);
}

MovableBoundingBox& MovableBoundingBox::operator=(Box const& box) {
    static_cast<Box&>(*this) = box;
    Vector3D corners[kMaxPolytopeCandidates];
    std::uint16_t const count = ComputeVertices(box, corners, 1e-5, 1e-8);
    CopyVertices(corners, count);
    return *this;
}

MovableBoundingBox& MovableBoundingBox::operator=(MovableBoundingBox const& other) {
    if (this == &other) return *this;
    static_cast<Box&>(*this) = other;
    CopyVertices(other.vertices.begin(), static_cast<std::uint32_t>(other.vertices.size()));
    return *this;
}

// The source must not lie inside vertices, which may be resized before it is read; the
// self-assignment check above ensures this.
void MovableBoundingBox::CopyVertices(Vector3D const* begin, std::uint32_t count) {
    if (vertices.max_size() < count) vertices.reset_capacity(count, nullptr);
    vertices.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) vertices[i] = begin[i];
}

// The bounds are reset first because growth never shrinks them. The stored corners remain those of
// the assigned polytope, not of the new box, so repeated moves don't inflate the box step by step.
// Without corners the result is the empty box.
void MovableBoundingBox::Move(orv::Math::SpatialMovement3D const& movement) {
    init_by_reversed_bounds();
    for (Vector3D& v : vertices) {
        v = movement.Apply(v);
        *this << v;
    }
}
