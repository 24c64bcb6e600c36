/*
 * Keeps a moving frame of origin and three axes, where the third axis is the first crossed with
 * the second. The Init methods go through SetFrame, which accepts or refuses the axes; building
 * turns angle and torsion into a direction in that frame, and measuring projects a point back onto
 * the same axes. Both moving methods derive the new axes from the old second axis, so their
 * statement order matters. Angles for building arrive as cosine and sine pairs, some of them from
 * a table filled at start-up.
 */
#include "ChainBuilder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "CmnDef.h"
#include "Random.h"

namespace orv {

TrigInfo TrigInfo_chunk[2 * kTrigTableHalfSize + 1];

// Runs as the initializer of `table`, which static zero-initialization has left null until then; a
// later call fails the assertion. The returned pointer is to the middle entry, so negative indices
// are valid.
TrigInfo const* TrigInfo::get_initialized_chunk() {
    TrigInfo const* const t = table;
    ORV_ASSERT(t == NULL, "ChainBuilder", "Redundant call detected");
    TrigInfo* const middle = TrigInfo_chunk + kTrigTableHalfSize;
    for (int k = -kTrigTableHalfSize + 1; k <= kTrigTableHalfSize; ++k) {
        // The factor is pi / 180, so index k stands for k degrees: k = 60 stores cosine 0.5 and
        // sine 0.866.
        double const radians = k * 0.0017453292519943296;
        middle[k] = {std::cos(radians), std::sin(radians)};
    }
    // The loop starts one above the lowest index, so this entry has to be filled separately.
    double const full_turn_back = -6.283185307179586;
    middle[-kTrigTableHalfSize] = {std::cos(full_turn_back), std::sin(full_turn_back)};
    return middle;
}

// Start-up order matters: the table and the constants before the seed frame.
TrigInfo const* TrigInfo::table = TrigInfo::get_initialized_chunk();
TrigInfo const TrigInfo::Zero = {1.0, 0.0};
// The sine is an exact zero, which std::sin of a rounded pi would not give; BuildDirection tests
// for that zero to leave out the first-axis term.
TrigInfo const TrigInfo::Pi = {-1.0, -0.0};
TrigInfo const TrigInfo::Deg_120 = {std::cos(2.0943951023931953), std::sin(2.0943951023931953)};
TrigInfo const TrigInfo::Tetra = {std::cos(1.9093902016817965), std::sin(1.9093902016817965)};
// This puts the origin at (0, 0, 1), the first axis on y, the second on z and the third on x.
ChainBuilder const ChainBuilder::StdSeed({1, 0, 0}, {0, 0, 0}, {0, 0, 1});

namespace {
bool IsUnit(Math::Vector3D const& axis) {
    return std::fabs(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z - 1) <= 1e-5;
}
}  // namespace

bool ChainBuilder::isValid() const {
    Vector3D const* const vectors[] = {&origin_, &first_, &second_, &third_};
    for (unsigned component = 0; component < 3; ++component)
        for (Vector3D const* v : vectors)
            if (!is_valid((*v)[component])) return false;
    if (!IsUnit(first_) || !IsUnit(second_) || !IsUnit(third_)) return false;
    // Also covers perpendicularity: the cross product of two unit vectors has unit length only
    // when they are at right angles.
    return (third_ - Cross(first_, second_)).SquaredLength() <= 1e-5;
}

// Crossing in this order puts p1 on the positive side of the third axis, which makes torsion 0
// point to p1's side.
void ChainBuilder::InitByPoints(Vector3D const& p1, Vector3D const& p2, Vector3D const& p3) {
    Vector3D const second = (p3 - p2).Unit();
    SetFrame(p3, second, Cross(second, p1 - p2).Unit());
}

// Removes from r its part along the bond: d = (0, 0, 2) and r = (1, 0, 1) give the first axis (1,
// 0, 0).
void ChainBuilder::InitByOrientation(Vector3D const& o, Vector3D const& d, Vector3D const& r) {
    Vector3D const second = d.Unit();
    SetFrame(o, second, (r - second * Dot(r, second)).Unit());
}

void ChainBuilder::SetFrame(Vector3D const& origin, Vector3D const& second, Vector3D const& first) {
    // A zero axis comes from coincident or collinear input, which fixes no frame.
    if (second == Vector3D::Nill || first == Vector3D::Nill) {
        initialized_ = false;
        return;
    }
    origin_ = origin;
    second_ = second;
    first_ = first;
    third_ = Cross(first_, second_);
    initialized_ = true;
}

// The bond angle is measured from the way back to the previous atom, hence the minus on the second
// axis. In StdSeed, 90 degrees with torsion 0 gives (1, 0, 0), and 180 degrees goes straight on
// along z.
ChainBuilder::Vector3D ChainBuilder::BuildDirection(TrigInfo const& angle,
                                                    TrigInfo const& torsion) const {
    Vector3D direction = third_ * (angle.sine * torsion.cosine);
    if (torsion.sine != 0) direction += first_ * (angle.sine * torsion.sine);
    direction -= second_ * angle.cosine;
    return direction;
}

ChainBuilder::Vector3D ChainBuilder::BuildNextPoint(double distance, TrigInfo const& angle,
                                                    TrigInfo const& torsion,
                                                    Vector3D* direction) const {
    Vector3D const d = BuildDirection(angle, torsion);
    if (direction != nullptr) *direction = d;
    return origin_ + d * distance;
}

ChainBuilder::Vector3D ChainBuilder::MoveToNextPoint(double distance, TrigInfo const& angle,
                                                     TrigInfo const& torsion) {
    Vector3D const d = BuildDirection(angle, torsion);
    Vector3D const point = origin_ + d * distance;
    // Needs the old second axis, so it comes before the assignment below. The cross product's
    // length is the sine of the bond angle, which the division takes out again.
    first_ = Cross(second_, d);
    if (angle.sine != 0) first_ /= angle.sine;
    second_ = d;
    third_ = Cross(first_, second_);
    origin_ = point;
    return point;
}

double ChainBuilder::GetTorsion(Vector3D const& p, double* distance, double* angle,
                                bool distance_known) const {
    Vector3D const v = p - origin_;
    double const g = Dot(v, third_);
    double const h = Dot(v, first_);
    double torsion = 0;
    // std::atan covers only the half with g > 0, so the other half is shifted by pi: g = -1, h = 1
    // gives -pi/4 + pi = 3pi/4. A common scale of the first and third axes cancels in h / g, so
    // unnormalised frames measure correctly.
    if (g != 0) {
        torsion = std::atan(h / g);
        if (g < 0) torsion += h >= 0 ? std::numbers::pi : -std::numbers::pi;
    }
    if (distance != nullptr && !distance_known) *distance = v.Length();
    if (angle != nullptr) {
        double const along = Dot(v, second_);
        // Also catches p equal to the origin, where the formula below would divide by zero.
        if (along == 0) {
            *angle = 1.5707963267948966;
        } else {
            // The comparisons that follow keep a cosine rounded just past 1 or -1 away from
            // std::acos, which would return NaN.
            double const c = along / std::sqrt(second_.SquaredLength() * v.SquaredLength());
            *angle = c >= 1 ? std::numbers::pi : c <= -1 ? 0.0 : std::numbers::pi - std::acos(c);
        }
    }
    return torsion;
}

double ChainBuilder::GetTorsionAndMove(Vector3D const& p, double* distance, double* angle) {
    double own_distance = 0;
    // The distance is needed for the move even when the caller does not ask for it.
    double* const d = distance != nullptr ? distance : &own_distance;
    double const torsion = GetTorsion(p, d, angle, false);
    if (*d == 0) {
        initialized_ = false;
        return torsion;
    }
    Vector3D const u = (p - origin_) / *d;
    first_ = Cross(second_, u);
    second_ = u;
    third_ = Cross(first_, second_);
    origin_ = p;
    return torsion;
}

// Expects a proper rotation; a reflection would break the rule that the third axis is the first
// crossed with the second.
void ChainBuilder::Rotate(Math::Matrix3x3 const& r) {
    origin_ = r * origin_;
    first_ = r * first_;
    second_ = r * second_;
    third_ = r * third_;
}

void ChainBuilder::Move(Math::SpatialMovement3D const& m) {
    Rotate(m.rotation);
    // Only the origin shifts, after the rotation, because the axes are directions.
    origin_ += m.translation;
}

namespace {
constexpr std::size_t kFlagBytes = 4;
static_assert(kFlagBytes + 4 * sizeof(Math::Vector3D) == ChainBuilder::kRecordSize);
}  // namespace

serialztn_stream& operator<<(serialztn_stream& ss, ChainBuilder const& chn_bldr) {
    ORV_ASSERT(chn_bldr.isInitialized(), "ChainBuilder",
               "Serialization of uninitialized chain builder might cause errors");
    ORV_ASSERT(chn_bldr.isValid(), "ChainBuilder",
               "Serialization of invalid chain builder might cause errors");
    unsigned char record[ChainBuilder::kRecordSize] = {1, 0, 0, 0};
    unsigned char* at = record + kFlagBytes;
    for (Math::Vector3D const* v :
         {&chn_bldr.origin_, &chn_bldr.first_, &chn_bldr.second_, &chn_bldr.third_}) {
        // Copies bytes in the host's representation; the doubles start at offset 4, where direct
        // access could be misaligned.
        std::memcpy(at, v, sizeof *v);
        at += sizeof *v;
    }
    ss.write(record, sizeof record);
    return ss;
}

// The vectors must be read in the order they are written. The frame is overwritten before the
// checks run, so its former value is gone if one fails.
deserlztn_stream& operator>>(deserlztn_stream& ds, ChainBuilder& chn_bldr) {
    unsigned char record[ChainBuilder::kRecordSize];
    ds.read(record, sizeof record);
    chn_bldr.initialized_ = record[0] != 0;
    unsigned char const* at = record + kFlagBytes;
    for (Math::Vector3D* v : {&chn_bldr.origin_, &chn_bldr.first_, &chn_bldr.second_, &chn_bldr.third_}) {
        std::memcpy(v, at, sizeof *v);
        at += sizeof *v;
    }
    ORV_ASSERT(chn_bldr.isInitialized(), "ChainBuilder",
               "Deserialization produced an uninitialized chain builder");
    ORV_ASSERT(chn_bldr.isValid(), "ChainBuilder",
               "Deserialization produced an invalid chain builder");
    return ds;
}

}  // namespace orv
