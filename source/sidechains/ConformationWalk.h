// The conformations of a side chain laid out for the pair energy, which reads every step of
// one side chain against every step of the other: the steps of the walk that wrote the
// conformation chunk (one per level and accepted sample on every path), with the positions
// of its level's atoms, in the order the level registered them, side by side and axis by
// axis. The positions are also laid out level by level, so that one atom of a level stands
// side by side in all the level's steps. Copies of the atoms standing where the chunk puts
// them (with their directions) are made only when asked for: only the pairs whose term is a
// hydrogen bond or the calculator's read whole atoms.
#pragma once

#include "AtomPairTerm.h"
#include "FlexibleSCLevel.h"

#include <cstdint>
#include <vector>

namespace Chemistry {

// A sphere around a few atom positions: their mean and the largest distance from it.
struct AtomsSphere {
    Atom::Vector center;
    double radius;

    // Around the points (x[i], y[i], z[i]).
    static AtomsSphere Around(double const* x, double const* y, double const* z, std::size_t count);
};

class ConformationWalk {
public:
    struct Step {
        std::uint32_t firstAtom;  // into Atoms()
        std::uint32_t chunkPlace; // where the step's level state begins in the chunk
        std::uint8_t atomCount;
        std::uint8_t level;       // position of the step's level among the side chain's levels
        std::int32_t parent;      // the step of the previous level on the path; -1 for the first level
        std::uint32_t slot;       // the step's place among all steps listed level by level
        bool complete;            // the step of the last level: its path is one whole conformation
    };

    // Reads the side chain's conformation chunk, which the caller keeps alive; a side chain
    // without levels gives no steps.
    void Load(FlexibleSideChain const* sideChain);
    // Whether this is the walk of the side chain as it stands: loaded from its current chunk,
    // with its levels' atoms still the same.
    bool IsOf(FlexibleSideChain const* sideChain) const;

    std::vector<Step> const& Steps() const { return steps_; }
    // The number of whole conformations: 1 for a side chain without levels.
    std::size_t ConformationCount() const { return conformationCount_; }
    std::vector<FlexibleSideChain::Level*> const& Levels() const { return levels_; }
    // What the pair terms need of the atoms of the level at this position, in registration order.
    AtomPairTerm::Party const* LevelParties(std::size_t level) const { return parties_.data() + partyStarts_[level]; }
    std::size_t LevelAtomCount(std::size_t level) const { return partyStarts_[level + 1] - partyStarts_[level]; }
    // Makes the atom copies, once per load; the side chain's chunk must be held, as for Load.
    void MakeAtomCopies();
    // The atom copies of every step, in registration order from the step's firstAtom on; empty
    // until MakeAtomCopies.
    Atom const* const* Atoms() const { return atoms_.data(); }
    // The steps of the level at this position, in walk order: they take the slots from
    // LevelFirstSlot(level) on. Each level has a multiple of kSlotRound slots; those past its
    // steps are padding that stands far from everything.
    static constexpr std::size_t kSlotRound = 4;
    std::size_t LevelStepCount(std::size_t level) const { return levelStepCounts_[level]; }
    std::size_t LevelSlotCount(std::size_t level) const { return levelSlots_[level + 1] - levelSlots_[level]; }
    std::size_t LevelFirstSlot(std::size_t level) const { return levelSlots_[level]; }
    std::size_t SlotCount() const { return levelSlots_.empty() ? 0 : levelSlots_.back(); }
    std::uint32_t const* LevelSteps(std::size_t level) const { return stepsBySlot_.data() + levelSlots_[level]; }
    // The slots of the last level's steps, in conformation-index order.
    std::uint32_t const* CompleteSlots() const { return completeSlots_.data(); }
    // Around the places one of the level's atoms (in registration order) takes in the level's steps.
    AtomsSphere const& AtomRange(std::size_t level, std::size_t atom) const {
        return atomRanges_[partyStarts_[level] + atom];
    }
    // One axis of one of the level's atoms (in registration order) in each of the level's slots.
    double const* LevelCoordinates(std::size_t level, std::size_t atom, std::size_t axis) const {
        return levelCoordinates_.data() + levelCoordinateStarts_[level] +
               (axis * LevelAtomCount(level) + atom) * LevelSlotCount(level);
    }

private:
    // The steps each level has on all paths, into levelStepCounts_.
    void CountSteps(std::uint8_t levelIndex, std::uint8_t budget);
    // Lists the steps in walk order, each in the next free slot of its level, with its
    // positions laid out level by level.
    void Continue(std::uint8_t levelIndex, std::int32_t parent, char const*& cursor, std::uint8_t budget);
    Atom const& CopyAt(std::uint32_t place) const;
    // Gives every level its slots and room for its positions, all standing far away.
    void LayOutLevels();

    FlexibleSideChain const* sideChain_ = nullptr;
    std::uint64_t generation_ = 0;
    std::vector<Atom const*> atomOrder_;  // of all levels, level after level
    std::vector<FlexibleSideChain::Level*> levels_;
    std::vector<AtomPairTerm::Party> parties_;  // of all levels, level after level
    std::vector<std::size_t> partyStarts_;      // where each level's parties begin, and the end
    // Where each atom's position lies within its level's state in the chunk, as the parties;
    // the size of each level's state.
    std::vector<std::uint32_t> positionPlaces_;
    std::vector<std::uint32_t> levelStateSizes_;
    bool copiesMade_ = false;
    std::vector<Step> steps_;
    // The copies, by kind; each atom's place among them, the kind in the top two bits.
    std::vector<Atom> plainCopies_;
    std::vector<Hydrogen> hydrogenCopies_;
    std::vector<Oxygen> oxygenCopies_;
    std::vector<std::uint32_t> copyPlaces_;
    std::vector<Atom const*> atoms_;
    std::uint32_t atomCount_ = 0;            // of the steps listed so far
    std::vector<std::size_t> freeSlots_;     // the next free slot of each level, from its first
    std::vector<std::uint32_t> stepsBySlot_;
    std::vector<std::size_t> levelSlots_;  // where each level's slots begin, and the end
    std::vector<std::size_t> levelStepCounts_;
    std::vector<std::uint32_t> completeSlots_;
    std::vector<double> levelCoordinates_;
    std::vector<std::size_t> levelCoordinateStarts_;
    std::vector<AtomsSphere> atomRanges_;  // of all levels' atoms, as the parties
    std::size_t conformationCount_ = 1;
};

}  // namespace Chemistry
