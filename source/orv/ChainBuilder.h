// The chain builder: a local right-handed frame sitting on the last placed atom, which
// places the next atom from bond length, bond angle and torsion, and measures those
// internal coordinates back from given positions.
#pragma once

#include "FastMatrix.h"
#include "Serialization.h"
#include "TrigInfo.h"

namespace orv {

class ChainBuilder {
public:
    using Vector3D = Math::Vector3D;

    // Not initialized; origin and axes are zero.
    ChainBuilder() = default;
    ChainBuilder(Vector3D const& p1, Vector3D const& p2, Vector3D const& p3) {
        InitByPoints(p1, p2, p3);
    }

    bool isInitialized() const { return initialized_; }
    // All components finite, unit axes, and the third axis the cross product of the first
    // two (lengths and difference compared squared, within 1e-5).
    bool isValid() const;

    Vector3D const& Origin() const { return origin_; }
    // Unit normal of the plane of the last three atoms.
    Vector3D const& FirstAxis() const { return first_; }
    // Unit direction of the last bond, towards the origin.
    Vector3D const& SecondAxis() const { return second_; }
    Vector3D const& ThirdAxis() const { return third_; }

    // Sits the frame on p3 with the last bond from p2 to p3; torsions are measured from
    // p1. Coincident or collinear points leave the frame unchanged and not initialized.
    void InitByPoints(Vector3D const& p1, Vector3D const& p2, Vector3D const& p3);
    // Origin o, last bond along d, first axis the part of r perpendicular to d. A zero d
    // or an r parallel to d leaves the frame unchanged and not initialized.
    void InitByOrientation(Vector3D const& o, Vector3D const& d, Vector3D const& r);

    // Unit direction of the next bond for the given bond angle and torsion.
    Vector3D BuildDirection(TrigInfo const& angle, TrigInfo const& torsion) const;
    // The next point at `distance`; the frame stays where it is.
    Vector3D BuildNextPoint(double distance, TrigInfo const& angle, TrigInfo const& torsion,
                            Vector3D* direction = nullptr) const;
    // Places the next point and moves the frame onto it.
    Vector3D MoveToNextPoint(double distance, TrigInfo const& angle, TrigInfo const& torsion);

    // Torsion of p about the last bond, in (-pi, pi] radians (0 when p has no component
    // along the third axis). `distance` receives |p - origin| unless `distance_known`;
    // `angle` receives the bond angle at the origin.
    double GetTorsion(Vector3D const& p, double* distance, double* angle,
                      bool distance_known) const;
    // Measures p as GetTorsion does and moves the frame onto it, with the first and third
    // axes left unnormalised (their length is the sine of the bond angle): a frame for
    // measuring only. p equal to the origin leaves the frame unchanged and not initialized.
    double GetTorsionAndMove(Vector3D const& p, double* distance, double* angle);

    void Translate(Vector3D const& t) { origin_ += t; }
    // Rotates the origin and the axes about the coordinate origin.
    void Rotate(Math::Matrix3x3 const& r);
    void Move(Math::SpatialMovement3D const& m);

    // The frame on (1, 0, 0), (0, 0, 0), (0, 0, 1).
    static ChainBuilder const StdSeed;

    // Record in a binary image: 100 bytes, the flag in byte 0 (bytes 1 to 3 zero), then
    // origin and the three axes as twelve doubles.
    static constexpr std::size_t kRecordSize = 100;
    friend serialztn_stream& operator<<(serialztn_stream& ss, ChainBuilder const& chn_bldr);
    friend deserlztn_stream& operator>>(deserlztn_stream& ds, ChainBuilder& chn_bldr);

private:
    // Sets the frame from unit axes; a zero axis leaves it unchanged and not initialized.
    void SetFrame(Vector3D const& origin, Vector3D const& second, Vector3D const& first);

    bool initialized_ = false;
    Vector3D origin_{};
    Vector3D first_{};
    Vector3D second_{};
    Vector3D third_{};
};

}  // namespace orv
