// Waters: a fixed oxygen whose rotamers are orientations of its two hydrogens, plus at
// most one orientation in which the water is absent. Each orientation keeps its three
// atoms in a small k-DOP hierarchy and collects its energy with the static frames.
#pragma once

#include "Atoms.h"
#include "Rotameric.h"
#include "ShapesContainer.h"

#include <cstdint>

// The unit name that the error texts of waters carry.
constexpr char kWaterUnit[] = "Water";

class CWater : public TRotameric, public virtual TUPEX::IWater {
public:
    // The oxygen at the position and the six default orientations.
    explicit CWater(orv::Math::Vector3D const& oxygenPosition);
    // Water records are not supported: refuses without reading.
    explicit CWater(orv::deserlztn_stream& ds);
    ~CWater() override = default;

    CWater* AsWater() override { return this; }
    CResidue* AsResidue() override { return nullptr; }
    TRotameric* CreateSpatialClone(orv::Math::SpatialMovement3D const& m) const override;
    void ShallowMove(orv::Math::SpatialMovement3D const& m) override;

    void Serialize(orv::serialztn_stream& ss) const override;
    int ObjectType() const override { return 4; }
    void DeleteObject() override;
    std::uint16_t FixHydrogen(double const (&h)[3]) override;
    TUPEX::IRotamer* CreateRotamer(double const (&h1)[3], double const (&h2)[3]) override;
    TUPEX::IRotamer* CreateEmptyRotamer() override;

    Chemistry::Atom oxygen;
};

class CWaterRotamer : public TRotamer {
public:
    using Shapes = orv::kDOPs::ShapesContainer<orv::kDOPs::Geometry::Tetrahedral, Chemistry::Atom*, 3>;

    // A null oxygen makes the orientation in which the water is absent.
    CWaterRotamer(Chemistry::Atom* oxygenAtom, orv::Math::Vector3D const& h1, orv::Math::Vector3D const& h2);
    // Orientation records are not supported: refuses without reading.
    explicit CWaterRotamer(orv::deserlztn_stream& ds);
    ~CWaterRotamer() override = default;

    void Serialize(orv::serialztn_stream& ss) const override;
    void AddFrame(Hierarchy& frame) override;
    void RemoveFrame(Hierarchy& frame) override;
    double GetSelfEnergy() const override;
    Box& ExtendBoundingBox(Box& box) const override;
    void ShallowMove(orv::Math::SpatialMovement3D const& m) override;
    CWaterRotamer* AsWater() override { return this; }
    CResidueRotamer* AsResidue() override { return nullptr; }

    TUPEX::ResidueType AcidType() const override;
    std::uint16_t GetAtoms(TUPEX::AtomInfo* out) const override;
    std::uint8_t GetAngles(float* chi, float* sigma) const override;
    void AppendToFile(char const* path, bool append) const;

    Chemistry::Atom* oxygen = nullptr;
    Chemistry::Atom H1;
    Chemistry::Atom H2;
    mutable Shapes shapes{3};
    double frameEnergy = 0.0;
};
