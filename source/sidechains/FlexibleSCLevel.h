// One chi level of a flexible side chain: the atoms its chi angle moves with the box
// around them in all its conformations, its dihedral samples (chi, chi - sigma,
// chi + sigma) with their penalties, and the walks that enumerate conformations level
// by level.
#pragma once

#include "FlexibleSC.h"
#include "TrigInfo.h"

#include <cstddef>
#include <cstdint>

namespace Chemistry {

// Every rotamer has its levels, most of them of one or two atoms, and the workspace holds
// tens of thousands of rotamers at once: a level keeps only its atoms, in registration
// order, in room of exactly its atom count that the concrete level holds. The pair
// energies read the atoms and one box around them in all conformations, so no per-atom
// shapes or tree are kept, and the box lives with the conformation chunk.
class FlexibleSideChain::Level {
public:
    // Room for `capacity` atom pointers, which the caller owns.
    Level(Atom** atomRoom, std::uint8_t capacity);
    Level(Level const&) = delete;
    Level& operator=(Level const&) = delete;

    // Registers the atoms and computes the samples; returns the sample count.
    virtual std::int16_t Initialize(ChiVector const& chi, ChiVector const& sigma,
                                    InitializationInfo const* info) = 0;
    virtual std::uint8_t Penalty(std::int16_t sample) const = 0;
    virtual void BuildConformation(orv::ChainBuilder& builder, std::int16_t sample) = 0;
    virtual void BuildMainConformation(orv::ChainBuilder& builder) { BuildConformation(builder, 0); }

    // Lists the atom as one of this level's and enters it in the owner's level-atom map.
    void RegisterAtom(AtomId name, Atom& atom);
    Atom* GetAtom(std::uint8_t i) const { return atoms_[i]; }
    std::uint8_t GetAtomsNumber() const { return count_; }
    // The atoms in registration order.
    Atom* const* begin() const { return atoms_; }
    Atom* const* end() const { return atoms_ + count_; }
    std::uint8_t Capacity() const { return capacity_; }
    // Forgets the atoms.
    void Clear();

    // Spatial states of the level atoms in registration order.
    void SaveConformation(orv::Memory::MStream& ms) const;
    void LoadConformation(orv::Memory::MStream& ms);
    // The bytes ContinueConformationsSaving writes with this budget.
    std::size_t ConformationsSavingSize(std::uint8_t budget) const;
    // Writes the level's states for each accepted sample, each followed by the deeper levels',
    // and grows each level's box in `boxes` (by position) to enclose its atoms there.
    void ContinueConformationsSaving(orv::ChainBuilder const& builder, orv::Memory::MStream& ms,
                                     std::uint8_t budget, Box* boxes);

    // Encloses the atom spheres (interaction radius) of the level in every conformation of
    // the side chain; empty without atoms. Only the pair energies read it, so it is kept
    // with the conformation chunk, which must be held.
    Box const& BoundingBox() const { return owner->LevelBoxes()[index]; }
    // Grows the box to enclose the atom spheres as the atoms stand.
    void extend_bounds(Box& box) const;
    // Grows the box to enclose the level's atoms and the deeper levels' in every
    // conformation built from the builder within the budget.
    void extend_bounding_box(orv::ChainBuilder const& builder, Box& box, std::uint8_t budget);

    FlexibleSideChain* owner = nullptr;
    Level* next = nullptr;
    // Position among the side chain's levels.
    std::uint8_t index = 0;
    std::uint8_t sampleCount = 0;
    // Conformations of the chain from this level on within a budget of 0 and of 1,
    // counted once when the side chain is initialised, deepest level first.
    std::int16_t conformationsWithin[2] = {1, 1};

protected:
    ~Level() = default;

    // The side chain's chi angle and sigma at the index, in radians.
    double OwnerChi(int i) const { return owner->chi_[i]; }
    double OwnerSigma(int i) const { return owner->sigma_[i]; }

    // Whether the level also takes the deviations to either side of its chi.
    bool spread_ = false;

private:
    std::uint8_t count_ = 0;
    std::uint8_t capacity_;
    Atom** atoms_;
};

// Conformations of the chain of levels from this one on within the budget (0 or 1,
// the most a side chain starts with); reads the deeper levels' stored counts.
std::int16_t CountConformations(FlexibleSideChain::Level const* level, std::uint8_t budget);
// Writes the sample of each level for the index (relative to this level) and returns
// the number of conformations of the chain within the budget.
std::int16_t DecodeConformation(FlexibleSideChain::Level const* level, std::uint8_t budget,
                                std::int16_t index, std::uint8_t* samples);

// Angle sums on cosine-sine pairs, used as they come out, without normalising.
inline orv::TrigInfo AnglePlus(orv::TrigInfo const& x, orv::TrigInfo const& a) {
    return {x.cosine * a.cosine - x.sine * a.sine, x.sine * a.cosine + x.cosine * a.sine};
}
inline orv::TrigInfo AngleMinus(orv::TrigInfo const& x, orv::TrigInfo const& a) {
    return {x.cosine * a.cosine + x.sine * a.sine, x.sine * a.cosine - x.cosine * a.sine};
}
inline orv::TrigInfo AngleOpposite(orv::TrigInfo const& x) { return {-x.cosine, -x.sine}; }
// The table entry of an angle given in tenths of a degree.
inline orv::TrigInfo const& Deci(int tenths) { return orv::TrigInfo::table[tenths]; }

// The base of every per-residue level: `atoms` is the atom capacity, `chi` the 1-based chi
// index whose angle and sigma the level takes.
template <std::uint8_t atoms, std::uint8_t samples, std::int8_t chi>
class Level_ATI : public FlexibleSideChain::Level {
public:
    static constexpr int chi_index = chi - 1;

    Level_ATI() : Level(atomRoom_, atoms) {}

    std::int16_t Initialize(ChiVector const& chiAngles, ChiVector const& chiSigmas,
                            FlexibleSideChain::InitializationInfo const* info) override {
        InitializeAtoms(info);
        return InitializeAngles(chiAngles, chiSigmas);
    }

    // The main sample costs nothing, either deviation one unit of the budget.
    std::uint8_t Penalty(std::int16_t sample) const override { return spread_ && sample > 0 ? 1 : 0; }

    using Level::BuildConformation;
    void BuildConformation(orv::ChainBuilder& builder, std::int16_t sample) override {
        BuildConformation(builder, spread_ && sample > 0 ? Deviation(sample) : MainDihedral());
    }
    void BuildMainConformation(orv::ChainBuilder& builder) override { BuildConformation(builder, MainDihedral()); }

    virtual void InitializeAtoms(FlexibleSideChain::InitializationInfo const* info) = 0;
    // Checks the level's chi and sigma; a sigma that is not above 0 leaves chi alone, one
    // above 0 gives the three samples chi (0), chi - sigma (1) and chi + sigma (2).
    virtual std::int16_t InitializeAngles(ChiVector const& chiAngles, ChiVector const& chiSigmas) {
        ORV_ASSERT_AS(orv::isDefined(chiAngles[chi_index]), "orv::isDefined( Dihe[ chi_index ] )", kFlexibleSCUnit,
                      "Invalid dihedral angle value");
        double const s = chiSigmas[chi_index];
        ORV_ASSERT_AS(orv::isDefined(s), "orv::isDefined( Sigma[ chi_index ] )", kFlexibleSCUnit,
                      "Invalid dihedral angle value");
        spread_ = s > 0;
        return spread_ ? 3 : 1;
    }
    // Places the level's atoms for the dihedral and moves the builder where the next level starts.
    virtual void BuildConformation(orv::ChainBuilder& builder, orv::TrigInfo const& dihedral) = 0;

    // The samples are worked out from the side chain's angles whenever a level is built,
    // rather than kept: a few cosines cost less than room in every level of every rotamer.
    orv::TrigInfo MainDihedral() const {
        double const d = OwnerChi(chi_index);
        return {std::cos(d), std::sin(d)};
    }

private:
    static_assert(samples == 3, "every level samples chi and one sigma to either side");
    orv::TrigInfo Deviation(std::int16_t sample) const {
        double const d = OwnerChi(chi_index);
        double const s = OwnerSigma(chi_index);
        double const a = sample == 1 ? d - s : d + s;
        return {std::cos(a), std::sin(a)};
    }

    Atom* atomRoom_[atoms];
};

}  // namespace Chemistry
