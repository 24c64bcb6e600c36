/*
 * Unrolls a side chain's stored conformations into a tree of steps, one for each level sample that
 * can be reached, and lays out the atom positions of the steps level by level. Load records the
 * levels and atoms, then runs CountSteps, LayOutLevels and Continue in that order: the first sizes
 * the arrays, the second allocates them, the third fills them from the chunk. MakeAtomCopies may
 * follow and reads the same chunk again to give each step its own atom objects. IsOf tells whether
 * the loaded state still matches a side chain.
 */
#include "ConformationWalk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Chemistry {

namespace {

// A place packs the kind of an atom copy into its top two bits and the index in that kind's list
// into the low 30: the oxygen copy at index 5 is 0x80000005.
constexpr std::uint32_t kPlain = 0;
constexpr std::uint32_t kHydrogen = 1u << 30;
constexpr std::uint32_t kOxygen = 2u << 30;
constexpr std::uint32_t kIndex = (1u << 30) - 1;

}  // namespace

// Centres the sphere on the mean of the points and reaches to the farthest one, so it holds them
// all but need not be the smallest that does. Without points the radius is 0, and the early return
// avoids a division by zero.
AtomsSphere AtomsSphere::Around(double const* x, double const* y, double const* z, std::size_t count) {
    AtomsSphere sphere{Atom::Vector{}, 0.0};
    if (count == 0) return sphere;
    for (std::size_t i = 0; i < count; ++i) {
        sphere.center[0] += x[i];
        sphere.center[1] += y[i];
        sphere.center[2] += z[i];
    }
    sphere.center /= static_cast<double>(count);
    double squaredRadius = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double const dx = x[i] - sphere.center[0];
        double const dy = y[i] - sphere.center[1];
        double const dz = z[i] - sphere.center[2];
        squaredRadius = std::max(squaredRadius, dx * dx + dy * dy + dz * dz);
    }
    sphere.radius = std::sqrt(squaredRadius);
    return sphere;
}

Atom const& ConformationWalk::CopyAt(std::uint32_t place) const {
    std::uint32_t const index = place & kIndex;
    switch (place & ~kIndex) {
        case kHydrogen: return hydrogenCopies_[index];
        case kOxygen: return oxygenCopies_[index];
        default: return plainCopies_[index];
    }
}

// The chain and its generation are compared first, so the recorded levels are only walked when
// both match. The walk then finds atoms added, removed or reordered within those levels since
// Load.
bool ConformationWalk::IsOf(FlexibleSideChain const* sideChain) const {
    if (sideChain != sideChain_ || sideChain->ChunkGeneration() != generation_) return false;
    auto order = atomOrder_.begin();
    for (FlexibleSideChain::Level* level : levels_)
        for (Atom const* atom : *level)
            if (order == atomOrder_.end() || *order++ != atom) return false;
    // Recorded atoms left over mean that the levels now hold fewer than were loaded.
    return order == atomOrder_.end();
}

void ConformationWalk::Load(FlexibleSideChain const* sideChain) {
    sideChain_ = sideChain;
    generation_ = sideChain->ChunkGeneration();
    atomOrder_.clear();
    levels_.clear();
    steps_.clear();
    plainCopies_.clear();
    hydrogenCopies_.clear();
    oxygenCopies_.clear();
    copyPlaces_.clear();
    atoms_.clear();
    atomCount_ = 0;
    stepsBySlot_.clear();
    levelSlots_.clear();
    levelStepCounts_.clear();
    completeSlots_.clear();
    levelCoordinates_.clear();
    levelCoordinateStarts_.clear();
    atomRanges_.clear();
    // A chain without levels still has one conformation, the empty one; with levels the count is
    // replaced below.
    conformationCount_ = 1;
    for (FlexibleSideChain::Level* level = sideChain->FirstLevel(); level != nullptr; level = level->next)
        levels_.push_back(level);
    parties_.clear();
    partyStarts_.clear();
    positionPlaces_.clear();
    levelStateSizes_.clear();
    copiesMade_ = false;
    for (FlexibleSideChain::Level* level : levels_) {
        partyStarts_.push_back(parties_.size());
        // The chunk holds the level's atoms in the order they were registered, each with
        // its position first.
        std::uint32_t stateSize = 0;
        for (Atom const* atom : *level) {
            atomOrder_.push_back(atom);
            parties_.push_back(AtomPairTerm::Party::Of(*atom));
            positionPlaces_.push_back(stateSize);
            stateSize += atom->SpatialStateSize();
        }
        levelStateSizes_.push_back(stateSize);
    }
    // One start past the last level, so that the atom count of any level is the difference of two
    // neighbouring starts.
    partyStarts_.push_back(parties_.size());
    if (levels_.empty()) return;
    char const* cursor = sideChain->ConfChunk();
    levelStepCounts_.assign(levels_.size(), 0);
    // The budget of 1 bounds the sum of penalties along a path. With two levels of penalties {0,
    // 1} each, the pairs (0,0), (0,1) and (1,0) are kept and (1,1) is dropped, giving 2 steps on
    // the first level and 3 on the second.
    CountSteps(0, 1);
    LayOutLevels();
    Continue(0, -1, cursor, 1);
    conformationCount_ = completeSlots_.size();
    for (std::size_t level = 0; level < levels_.size(); ++level)
        for (std::size_t atom = 0; atom < LevelAtomCount(level); ++atom)
            atomRanges_.push_back(AtomsSphere::Around(LevelCoordinates(level, atom, 0),
                                                      LevelCoordinates(level, atom, 1),
                                                      LevelCoordinates(level, atom, 2), LevelStepCount(level)));
}

// Does its work once per Load. Copies are made in step order and, within a step, in level order,
// so a step's first-atom number is also its place in the finished list. The chunk must still hold
// what Load read, since the steps keep only offsets into it.
void ConformationWalk::MakeAtomCopies() {
    if (copiesMade_) return;
    copiesMade_ = true;
    char* const chunk = const_cast<char*>(sideChain_->ConfChunk());
    for (Step const& step : steps_) {
        FlexibleSideChain::Level* const level = levels_[step.level];
        orv::Memory::MStream reader(chunk + step.chunkPlace, chunk + step.chunkPlace + levelStateSizes_[step.level]);
        for (Atom const* atom : *level) {
            Atom* copy = nullptr;
            if (Hydrogen const* hydrogen = atom->AsHydrogen()) {
                copyPlaces_.push_back(kHydrogen | static_cast<std::uint32_t>(hydrogenCopies_.size()));
                copy = &hydrogenCopies_.emplace_back(*hydrogen);
            } else if (Oxygen const* oxygen = atom->AsOxygen()) {
                copyPlaces_.push_back(kOxygen | static_cast<std::uint32_t>(oxygenCopies_.size()));
                copy = &oxygenCopies_.emplace_back(*oxygen);
            } else {
                copyPlaces_.push_back(kPlain | static_cast<std::uint32_t>(plainCopies_.size()));
                copy = &plainCopies_.emplace_back(*atom);
            }
            copy->LoadSpatialState(reader);
        }
    }
    // Copies are only listed once they have all been made: the lists of copies grow on the way.
    for (std::uint32_t const place : copyPlaces_) atoms_.push_back(&CopyAt(place));
}

// Must choose the same samples as Continue, which takes its slots from the room counted here. A
// level is counted anew under each step of the level above, with the budget that step leaves.
void ConformationWalk::CountSteps(std::uint8_t levelIndex, std::uint8_t budget) {
    FlexibleSideChain::Level* const level = levels_[levelIndex];
    for (int s = level->sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = level->Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        ++levelStepCounts_[levelIndex];
        if (level->next != nullptr)
            CountSteps(static_cast<std::uint8_t>(levelIndex + 1), static_cast<std::uint8_t>(budget - penalty));
    }
}

void ConformationWalk::LayOutLevels() {
    levelSlots_.assign(1, 0);
    std::size_t stepCount = 0;
    for (std::size_t const count : levelStepCounts_) {
        // Rounds each level up to whole groups of slots: if kSlotRound were 4, 5 steps would take
        // 8 slots, the last 3 being padding.
        levelSlots_.push_back(levelSlots_.back() + (count + kSlotRound - 1) / kSlotRound * kSlotRound);
        stepCount += count;
    }
    steps_.reserve(stepCount);
    // Padding slots keep the value 0, which is also the index of the first step, so this array
    // alone can't tell them apart.
    stepsBySlot_.assign(levelSlots_.back(), 0);
    freeSlots_.assign(levels_.size(), 0);
    // Padding far from everything: its squared distances to real atoms exceed every reach.
    constexpr double kFarAway = 1e7;
    std::size_t size = 0;
    for (std::size_t level = 0; level < levels_.size(); ++level) {
        levelCoordinateStarts_.push_back(size);
        size += 3 * LevelAtomCount(level) * LevelSlotCount(level);
    }
    levelCoordinates_.assign(size, kFarAway);
}

// Walks depth first, from the last sample to the first. The cursor is shared by the whole
// recursion and moves one level state per step taken, before the levels below are read; a sample
// over budget moves nothing, as the chunk is read as holding no state for it.
void ConformationWalk::Continue(std::uint8_t levelIndex, std::int32_t parent, char const*& cursor,
                                std::uint8_t budget) {
    FlexibleSideChain::Level* const level = levels_[levelIndex];
    std::size_t const firstParty = partyStarts_[levelIndex];
    std::size_t const atomCount = partyStarts_[levelIndex + 1] - firstParty;
    std::uint32_t const stateSize = levelStateSizes_[levelIndex];
    char const* const chunk = sideChain_->ConfChunk();
    for (int s = level->sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = level->Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        std::size_t const slots = LevelSlotCount(levelIndex);
        std::size_t const levelSlot = freeSlots_[levelIndex]++;
        double* const to = levelCoordinates_.data() + levelCoordinateStarts_[levelIndex] + levelSlot;
        for (std::size_t atom = 0; atom < atomCount; ++atom) {
            Atom::Vector position;
            std::memcpy(&position, cursor + positionPlaces_[firstParty + atom], sizeof position);
            // Each axis of each atom has a run of its own over the slots. With 2 atoms and 8
            // slots, y of atom 1 in slot 3 is at (1 * 2 + 1) * 8 + 3 = 27 from the level's start.
            for (std::size_t axis = 0; axis < 3; ++axis) to[(axis * atomCount + atom) * slots] = position[axis];
        }
        std::uint32_t const slot = static_cast<std::uint32_t>(levelSlots_[levelIndex] + levelSlot);
        std::int32_t const index = static_cast<std::int32_t>(steps_.size());
        steps_.push_back(Step{atomCount_, static_cast<std::uint32_t>(cursor - chunk),
                              static_cast<std::uint8_t>(atomCount), levelIndex, parent, slot, level->next == nullptr});
        atomCount_ += static_cast<std::uint32_t>(atomCount);
        stepsBySlot_[slot] = static_cast<std::uint32_t>(index);
        // Each step on the last level completes exactly one conformation, so the length of this
        // list is the conformation count.
        if (level->next == nullptr) completeSlots_.push_back(slot);
        cursor += stateSize;
        if (level->next != nullptr)
            Continue(static_cast<std::uint8_t>(levelIndex + 1), index, cursor,
                     static_cast<std::uint8_t>(budget - penalty));
    }
}

}  // namespace Chemistry
