// The side-chain classes of asparagine, glutamine, aspartate and glutamate: a carbon chain
// on chi levels that ends in a planar amide or carboxylate group, whose polar atoms carry
// the hydrogen-bond directions of the group.
#pragma once

#include "FlexibleSCTypes.h"

namespace Chemistry::FlexibleSideChain_Types {

namespace Group {
// The amide nitrogen with its two hydrogens.
class Amine {
public:
    Atom nitrogen;
    Hydrogen hydrogen1, hydrogen2;
};

// The whole amide group: the amine atoms and the carbonyl oxygen.
class AmineOxide : public Amine {
public:
    Oxygen oxygen;
};

// The two oxygens of a carboxylate group.
class Dioxide {
public:
    Oxygen oxygen1, oxygen2;
};
}  // namespace Group

class Asparagine : public FlexibleSideChain_with_fixed_CB {
public:
    Asparagine();

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    // OD1, ND2 and its hydrogens on chi 2; the builder ends on ND2.
    class Level_2 : public Level_ATI<4, 3, 2>, Group::AmineOxide {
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

class Glutamine : public FlexibleSideChain_with_fixed_CB {
public:
    Glutamine();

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
    // OE1, NE2 and its hydrogens on chi 3, registered nitrogen first; the builder ends on NE2.
    class Level_3 : public Level_ATI<4, 3, 3>, Group::AmineOxide {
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

class AsparticAcid : public FlexibleSideChain_with_fixed_CB {
public:
    AsparticAcid();

    class Level_1 : public Level_ATI<1, 3, 1> {
    public:
        using Level_ATI::BuildConformation;
        void InitializeAtoms(Info const* info) override;
        void BuildConformation(Builder& builder, Dihedral const& chi) override;
        Atom cg;
    };
    // OD1 and OD2 on chi 2; the builder stays on CG.
    class Level_2 : public Level_ATI<2, 3, 2>, Group::Dioxide {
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

class GlutamicAcid : public FlexibleSideChain_with_fixed_CB {
public:
    GlutamicAcid();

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
    // OE1 and OE2 on chi 3; the builder stays on CD.
    class Level_3 : public Level_ATI<2, 3, 3>, Group::Dioxide {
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

}  // namespace Chemistry::FlexibleSideChain_Types
