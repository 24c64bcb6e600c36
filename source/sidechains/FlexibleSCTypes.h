// The side-chain classes of the aliphatic, hydroxyl, sulfur and lysine residues: which
// atoms each residue has, which chi level moves each of them, and the internal coordinates
// from which the chain builder places them.
#pragma once

#include "FlexibleSCLevel.h"

namespace Chemistry::FlexibleSideChain_Types {

using Builder = orv::ChainBuilder;
using Dihedral = orv::TrigInfo;
using Info = FlexibleSideChain::InitializationInfo;

// Gives the atom the type of the element and charge with the element's default radius
// and registers it with the level.
void Enter(FlexibleSideChain::Level& level, AtomId name, Atom& atom, ElementInfo const* element, double charge);

// Every side chain with a CB atom: CB carries a per-type charge and is placed from CA.
class FlexibleSideChain_with_fixed_CB : public FlexibleSideChain {
public:
    FlexibleSideChain_with_fixed_CB(ResidueType const& res_type, double cbCharge);

protected:
    void BuildFixedAtoms(Builder& builder) override;
    // Places CB by one move from the frame on CA, leaving the builder on CB.
    void PlaceCB(Builder& builder, double bond, int angleTenths, int torsionTenths);

    Atom cb_;
};

namespace Group {
// The hydroxyl charges that threonine and tyrosine use as constants.
inline constexpr double kHydroxylOxygenCharge = -0.65;
inline constexpr double kHydroxylHydrogenCharge = 0.4;

// A hydroxyl group: the oxygen placed by the level before and the hydrogen whose torsion
// is the level's own chi.
class Hydroxyl {
public:
    // Places the hydrogen and both acceptor directions of the oxygen from the frame on it.
    void BuildHydroxyl(Builder const& onOxygen, Dihedral const& chi);

    Oxygen oxygen;
    Hydrogen hydrogen;
};
}  // namespace Group

class Glycine : public FlexibleSideChain {
public:
    Glycine();

protected:
    void GetLevels(LevelList&) override {}
    void BuildFixedAtoms(Builder&) override {}
};

class Alanine : public FlexibleSideChain_with_fixed_CB {
public:
    Alanine();

protected:
    void GetLevels(LevelList&) override {}
    void BuildFixedAtoms(Builder& builder) override;
};

class Valine : public FlexibleSideChain_with_fixed_CB {
public:
    Valine();

    class Level_1 : public Level_ATI<2, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg1, cg2;
    };

protected:
    void GetLevels(LevelList& levels) override;
    void BuildFixedAtoms(Builder& builder) override;

    Level_1 level1_;
};

class Leucine : public FlexibleSideChain_with_fixed_CB {
public:
    Leucine();

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    class Level_2 : public Level_ATI<2, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cd1, cd2;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
};

class Isoleucine : public FlexibleSideChain_with_fixed_CB {
public:
    Isoleucine();

    class Level_1 : public Level_ATI<2, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg1, cg2;
    };
    class Level_2 : public Level_ATI<1, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cd1;
    };

protected:
    void GetLevels(LevelList& levels) override;
    void BuildFixedAtoms(Builder& builder) override;

    Level_1 level1_;
    Level_2 level2_;
};

class Proline : public FlexibleSideChain_with_fixed_CB {
public:
    Proline();

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    class Level_2 : public Level_ATI<1, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cd;
    };

protected:
    void GetLevels(LevelList& levels) override;
    void BuildFixedAtoms(Builder& builder) override;

    Level_1 level1_;
    Level_2 level2_;
};

class Methionine : public FlexibleSideChain_with_fixed_CB {
public:
    Methionine();

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    class Level_2 : public Level_ATI<1, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom sd;
    };
    class Level_3 : public Level_ATI<1, 3, 3> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom ce;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
    Level_3 level3_;
};

class Cysteine : public FlexibleSideChain_with_fixed_CB {
public:
    Cysteine();

    bool GetActiveSulfur(Builder& builder) const override;

    class Level_1 : public Level_ATI<2, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom sg;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
};

class Serine : public FlexibleSideChain_with_fixed_CB {
public:
    Serine();

    // Places the hydroxyl oxygen of level 2, which hangs on chi 1.
    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const*) override {}
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Oxygen* og = nullptr;
    };
    class Level_2 : public Level_ATI<2, 3, 2>, public Group::Hydroxyl {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
};

class Threonine : public FlexibleSideChain_with_fixed_CB {
public:
    Threonine();

    // Places CG2 and the hydroxyl oxygen of level 2, which hangs on chi 1.
    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg2;
        Oxygen* og1 = nullptr;
    };
    class Level_2 : public Level_ATI<2, 3, 2>, public Group::Hydroxyl {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
    };

protected:
    void GetLevels(LevelList& levels) override;
    void BuildFixedAtoms(Builder& builder) override;

    Level_1 level1_;
    Level_2 level2_;
};

class Lysine : public FlexibleSideChain_with_fixed_CB {
public:
    Lysine();

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    class Level_2 : public Level_ATI<1, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cd;
    };
    class Level_3 : public Level_ATI<1, 3, 3> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom ce;
    };
    // NZ on chi 4 with the three amine hydrogens at fixed torsions about CE-NZ.
    class Level_4 : public Level_ATI<4, 3, 4> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom nz;
        Hydrogen hz[3];
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
    Level_3 level3_;
    Level_4 level4_;
};

}  // namespace Chemistry::FlexibleSideChain_Types
