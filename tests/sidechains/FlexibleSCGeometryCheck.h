// Checks of built side-chain geometry: every atom's bond length, bond angle, torsion and
// charge against a table of internal coordinates, over every conformation, and the box
// against the atoms of every conformation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlexibleSCLevel.h"
#include "FlexibleSCTestSupport.h"
#include "Substance.h"

namespace sctest {

// One placed atom: bonded to `bonded`, bond angle from `angleFrom`, torsion from
// `torsionFrom`. The torsion is `torsion` degrees, added to chi `chi` when chi is not 0.
struct Row {
    char const* atom;
    char const* bonded;
    char const* angleFrom;
    char const* torsionFrom;
    double bond;
    double angle;
    int chi;
    double torsion;
    double charge;
};

struct TypeGeometry {
    int code;
    int levels;
    std::vector<Row> rows;
    unsigned char variant = 0;
};

// CB as most classes place it, with the class's charge.
inline Row CommonCB(double charge) { return {" CB ", " CA ", " N  ", " C  ", 1.53, 110.5, 0, -122.5, charge}; }

// The atom name of a four-character text in PDB column layout.
inline Chemistry::AtomId Name(char const* text) {
    return Chemistry::AtomId::Raw(*reinterpret_cast<char const(*)[5]>(text));
}

inline Vector3D PositionOf(FlexibleSideChain const& sc, char const* name) {
    std::string const n = name;
    if (n == " N  ") return kN;
    if (n == " CA ") return kCA;
    if (n == " C  ") return kC;
    Chemistry::Atom const* atom = sc.FindAtom(Name(name));
    EXPECT_NE(atom, nullptr) << name;
    return atom != nullptr ? atom->position : Vector3D{};
}

// The chi angles (degrees) that conformation `index` takes: the k-th level with a positive
// sigma deviates by +sigma at index 2k and by -sigma at 2k + 1; the last index is the main one.
inline ChiVector ExpectedChis(ChiVector chi, ChiVector const& sigma, int levels, int index) {
    std::vector<int> sampling;
    for (int l = 0; l < levels; ++l)
        if (sigma[l] > 0) sampling.push_back(l);
    if (index < 2 * static_cast<int>(sampling.size())) {
        int const level = sampling[index / 2];
        chi[level] += index % 2 == 0 ? sigma[level] : -sigma[level];
    }
    return chi;
}

// Checks every row of the type in every conformation against the expected chis.
inline void CheckAllConformations(TypeGeometry const& g, ChiVector const& chi, ChiVector const& sigma) {
    Chemistry::ResidueType const type(g.code, static_cast<char>(g.variant));
    SCOPED_TRACE(type.Name());
    SideChainPtr sc = MakeSideChain(type, chi, sigma);
    int sampling = 0;
    for (int l = 0; l < g.levels; ++l) sampling += sigma[l] > 0 ? 1 : 0;
    int const count = sc->GetNumberOfConformations();
    ASSERT_EQ(count, 1 + 2 * sampling);
    EXPECT_EQ(sc->FixedAtoms().size() + sc->LevelAtoms().size(), g.rows.size());
    for (int index = 0; index < count; ++index) {
        SCOPED_TRACE(index);
        sc->BuildConformation(index);
        ChiVector const expected = ExpectedChis(chi, sigma, g.levels, index);
        for (Row const& row : g.rows) {
            SCOPED_TRACE(row.atom);
            Vector3D const p = PositionOf(*sc, row.atom);
            Vector3D const b = PositionOf(*sc, row.bonded);
            Vector3D const a = PositionOf(*sc, row.angleFrom);
            Vector3D const t = PositionOf(*sc, row.torsionFrom);
            EXPECT_NEAR(Distance(p, b), row.bond, 1e-9);
            EXPECT_NEAR(BondAngle(a, b, p), row.angle, 1e-9);
            double const torsion = row.torsion + (row.chi > 0 ? expected[row.chi - 1] : 0.0);
            EXPECT_NEAR(AngleDifference(Torsion(t, a, b, p), torsion), 0.0, 1e-9);
            Chemistry::Atom const* atom = sc->FindAtom(Name(row.atom));
            ASSERT_NE(atom, nullptr);
            ASSERT_NE(atom->type, nullptr);
            EXPECT_NEAR(atom->type->Charge(), row.charge, 1e-12);
        }
    }
}

inline void CheckBoxEnclosesAllConformations(int code) {
    SCOPED_TRACE(Chemistry::ResidueType(code, 0).Name());
    SideChainPtr sc = MakeSideChain(code, Chi(60, -80, 170, 100), Chi(15, 15, 15, 15));
    FlexibleSideChain::Box const box = sc->GetBoundingBox();
    for (int index = 0; index < sc->GetNumberOfConformations(); ++index) {
        sc->BuildConformation(index);
        for (auto const& [name, atom] : sc->LevelAtoms()) {
            orv::kDOPs::Shape shape;
            orv::kDOPs::AssignSphere(shape, atom->position, atom->InteractionRadius());
            EXPECT_TRUE(box.contains(shape, 0.0)) << name.Text() << " in conformation " << index;
        }
    }
}

}  // namespace sctest
