// The side-chain classes of the aromatic residues, histidine and arginine: the ring atoms
// walked from internal coordinates, the polar hydrogens with their donor directions, and
// histidine's protonation state taken from the variant byte of its residue type.
#pragma once

#include "FlexibleSCTypes.h"

namespace Chemistry::FlexibleSideChain_Types {

// The imidazole ring; the variant byte decides which ring nitrogens carry a hydrogen and
// the charges of the ring and of CB.
class Histidine : public FlexibleSideChain_with_fixed_CB {
public:
    explicit Histidine(ResidueType const& type);

    using FlexibleSideChain::Initialize;
    void Initialize(orv::ChainBuilder const& seed, ChiVector const& chi, ChiVector const& sigma,
                    InitializationInfo const* info) override;

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    // The ring walked ND1, CE1, NE2, with CD2 closing it from NE2.
    class Level_2 : public Level_ATI<6, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom nd1, ce1, cd2, ne2;
        Hydrogen hd1, he2;

    private:
        bool placeHD1_ = false;
        bool placeHE2_ = false;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
};

class Phenylalanine : public FlexibleSideChain_with_fixed_CB {
public:
    Phenylalanine();

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    // The ring walked from CD1 round to CE2, with CD2 placed from CE2.
    class Level_2 : public Level_ATI<5, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cd1, cd2, ce1, ce2, cz;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
};

class Tyrosine : public FlexibleSideChain_with_fixed_CB {
public:
    Tyrosine();

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    // The ring in two branches, then the hydroxyl oxygen of level 3, which hangs on chi 2.
    class Level_2 : public Level_ATI<5, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cd1, cd2, ce1, ce2, cz;
        Oxygen* oh = nullptr;
    };
    class Level_3 : public Level_ATI<2, 3, 3>, public Group::Hydroxyl {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
    Level_3 level3_;
};

class Tryptophan : public FlexibleSideChain_with_fixed_CB {
public:
    Tryptophan();

    // CG and the two CB hydrogens, which follow chi 1.
    class Level_1 : public Level_ATI<3, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg, hb1, hb2;
    };
    // The five-membered ring on the builder, the six-membered ring on a copy.
    class Level_2 : public Level_ATI<9, 3, 2> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cd1, cd2, ne1, ce2, ce3, cz2, cz3, ch2;
        Hydrogen he1;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
};

class Arginine : public FlexibleSideChain_with_fixed_CB {
public:
    Arginine();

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
        Atom ne;
    };
    // The guanidinium group on chi 4: HE, CZ and both amino groups in its plane.
    class Level_4 : public Level_ATI<8, 3, 4> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cz, nh1, nh2;
        Hydrogen he, hh11, hh12, hh21, hh22;
    };

protected:
    void GetLevels(LevelList& levels) override;

    Level_1 level1_;
    Level_2 level2_;
    Level_3 level3_;
    Level_4 level4_;
};

}  // namespace Chemistry::FlexibleSideChain_Types
