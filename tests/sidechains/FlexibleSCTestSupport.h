// Test helpers for side chains: an ideal backbone to build on, internal-coordinate
// measurements, and a side chain owned for the length of a test.
#pragma once

#include "FlexibleSC.h"
#include "RotLib.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace sctest {

using Chemistry::ChiVector;
using Chemistry::FlexibleSideChain;
using orv::Math::Vector3D;

// N, CA and C of one residue with ideal bond lengths and angle.
inline Vector3D const kN{-0.525, 1.363, 0.0};
inline Vector3D const kCA{0.0, 0.0, 0.0};
inline Vector3D const kC{1.526, 0.0, 0.0};

inline double Length(Vector3D const& a) { return a.Length(); }
inline double Degrees(double radians) { return radians * 180.0 / M_PI; }

inline double Distance(Vector3D const& a, Vector3D const& b) { return Length(a - b); }
// Angle a-b-c in degrees.
inline double BondAngle(Vector3D const& a, Vector3D const& b, Vector3D const& c) {
    Vector3D const u = a - b;
    Vector3D const v = c - b;
    return Degrees(std::atan2(Length(Cross(u, v)), Dot(u, v)));
}
// Dihedral a-b-c-d in degrees, IUPAC sign (0 cis).
inline double Torsion(Vector3D const& a, Vector3D const& b, Vector3D const& c, Vector3D const& d) {
    Vector3D const b1 = b - a;
    Vector3D const b2 = c - b;
    Vector3D const b3 = d - c;
    Vector3D const n1 = Cross(b1, b2);
    Vector3D const n2 = Cross(b2, b3);
    double const x = Dot(n1, n2);
    double const y = Dot(Cross(n1, n2), b2) / Length(b2);
    return Degrees(std::atan2(y, x));
}
// a - b wrapped into (-180, 180].
inline double AngleDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

inline ChiVector Chi(double c1, double c2, double c3, double c4) {
    ChiVector v;
    v[0] = c1;
    v[1] = c2;
    v[2] = c3;
    v[3] = c4;
    return v;
}

// Bytes of the conformation chunk.
inline std::size_t ChunkBytes(FlexibleSideChain const& sc) { return sc.ConfChunkSize(); }

using SideChainPtr = std::unique_ptr<FlexibleSideChain>;

// A side chain of the type initialised on the ideal backbone, moved by `shift`.
inline SideChainPtr MakeSideChain(Chemistry::ResidueType type, ChiVector const& chi, ChiVector const& sigma,
                                  Vector3D const& shift = Vector3D{0.0, 0.0, 0.0}) {
    SideChainPtr sc(FlexibleSideChain::CreateNew(type));
    sc->Initialize(kN + shift, kCA + shift, kC + shift, chi, sigma, nullptr);
    return sc;
}
inline SideChainPtr MakeSideChain(int code, ChiVector const& chi, ChiVector const& sigma,
                                  Vector3D const& shift = Vector3D{0.0, 0.0, 0.0}) {
    return MakeSideChain(Chemistry::ResidueType(code, 0), chi, sigma, shift);
}

// The first `levels` chi angles and sigmas of a library rotamer, written over `chi` and
// `sigma`; the entries beyond them keep what the caller put there.
inline void TakeRotamerChis(RotamerInfo const& rotamer, int levels, ChiVector& chi, ChiVector& sigma) {
    for (int k = 0; k < levels; ++k) {
        chi[k] = rotamer.Chi(static_cast<std::int8_t>(k));
        sigma[k] = rotamer.Sigma(static_cast<std::int8_t>(k));
    }
}

}  // namespace sctest
