/*
 * Walks the tree of conformations of one side chain: each level tries its samples from the highest
 * index down, skips those whose penalty exceeds the budget left, and hands the remainder to the
 * next level. Saving, sizing, counting and decoding share this order, so a conformation's index
 * matches its place in the saved stream only while their loops agree. Counting and decoding read
 * the next level's conformationsWithin, so the counts must be filled in from the deepest level
 * upwards.
 */
#include "FlexibleSCLevel.h"

namespace Chemistry {

FlexibleSideChain::Level::Level(Atom** atomRoom, std::uint8_t capacity)
    : capacity_(capacity), atoms_(atomRoom) {}

// Keeps a pointer, so the atom must outlive its registration. The order of registration is also
// the order of the atoms' states in a stream.
void FlexibleSideChain::Level::RegisterAtom(AtomId name, Atom& atom) {
    ORV_ASSERT_AS(count_ < capacity_, "count < capacity", kFlexibleSCUnit, "Level capacity exceeded");
    atoms_[count_++] = &atom;
    owner->levelAtoms_.assign(name, &atom);
}

void FlexibleSideChain::Level::Clear() { count_ = 0; }

void FlexibleSideChain::Level::SaveConformation(orv::Memory::MStream& ms) const {
    for (Atom const* atom : *this) atom->SaveSpatialState(ms);
}

// Reads the states back without names or counts, so the level must hold the same atoms in the same
// order as when they were saved.
void FlexibleSideChain::Level::LoadConformation(orv::Memory::MStream& ms) {
    for (Atom* atom : *this) atom->LoadSpatialState(ms);
}

// A level's state counts once per visit, not once per full conformation. Without penalties, 3
// samples of 40 bytes over a last level with 2 samples of 20 bytes take 3 * (40 + 2 * 20) = 240
// bytes.
std::size_t FlexibleSideChain::Level::ConformationsSavingSize(std::uint8_t budget) const {
    std::size_t stateSize = 0;
    for (Atom const* atom : *this) stateSize += atom->SpatialStateSize();
    std::size_t bytes = 0;
    for (int s = sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        bytes += stateSize;
        if (next != nullptr) bytes += next->ConformationsSavingSize(static_cast<std::uint8_t>(budget - penalty));
    }
    return bytes;
}

void FlexibleSideChain::Level::ContinueConformationsSaving(orv::ChainBuilder const& builder,
                                                           orv::Memory::MStream& ms, std::uint8_t budget,
                                                           Box* boxes) {
    for (int s = sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        // Every sample must start from the builder as the level above left it, hence a fresh copy
        // each time.
        orv::ChainBuilder copy = builder;
        BuildConformation(copy, static_cast<std::int16_t>(s));
        SaveConformation(ms);
        // Boxes are indexed by level and only grow here, so the caller has to pass them
        // initialised.
        extend_bounds(boxes[index]);
        if (next != nullptr)
            next->ContinueConformationsSaving(copy, ms, static_cast<std::uint8_t>(budget - penalty), boxes);
    }
}

namespace {

// The box of the atom's sphere of interaction, as an atom shape of a hierarchy has it.
FlexibleSideChain::Box SphereBox(Atom const& atom) {
    orv::kDOPs::ShapeInfoT<4> shape;
    orv::kDOPs::AssignSphere(shape, atom.position, atom.InteractionRadius());
    return static_cast<FlexibleSideChain::Box const&>(shape);
}

}  // namespace

void FlexibleSideChain::Level::extend_bounds(Box& box) const {
    for (Atom const* atom : *this) box << SphereBox(*atom);
}

void FlexibleSideChain::Level::extend_bounding_box(orv::ChainBuilder const& builder, Box& box,
                                                   std::uint8_t budget) {
    for (int s = sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        orv::ChainBuilder copy = builder;
        BuildConformation(copy, static_cast<std::int16_t>(s));
        extend_bounds(box);
        if (next != nullptr) next->extend_bounding_box(copy, box, static_cast<std::uint8_t>(budget - penalty));
    }
}

// With penalties 0, 1, 1 for samples 0, 1, 2, budget 1 and a next level holding 2 conformations
// within budget 0 and 5 within 1, the count is 2 + 2 + 5 = 9.
std::int16_t CountConformations(FlexibleSideChain::Level const* level, std::uint8_t budget) {
    ORV_ASSERT_AS(budget <= 1, "budget <= 1", kFlexibleSCUnit, "Invalid conformation budget");
    std::int16_t count = 0;
    for (int s = level->sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = level->Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        count = static_cast<std::int16_t>(
            count + (level->next != nullptr ? level->next->conformationsWithin[budget - penalty] : 1));
    }
    return count;
}

// Returns the number of conformations; an index outside that range leaves samples unwritten. In
// the example above, index 5 passes samples 2 and 1 (2 each), picks sample 0 and goes on as index
// 1 with budget 1.
std::int16_t DecodeConformation(FlexibleSideChain::Level const* level, std::uint8_t budget,
                                std::int16_t index, std::uint8_t* samples) {
    std::int16_t passed = 0;
    for (int s = level->sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = level->Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        std::uint8_t const rest = static_cast<std::uint8_t>(budget - penalty);
        std::int16_t const deeper = level->next != nullptr ? level->next->conformationsWithin[rest] : 1;
        if (index >= passed && index < passed + deeper) {
            samples[0] = static_cast<std::uint8_t>(s);
            if (level->next != nullptr)
                DecodeConformation(level->next, rest, static_cast<std::int16_t>(index - passed), samples + 1);
        }
        passed = static_cast<std::int16_t>(passed + deeper);
    }
    return passed;
}

}  // namespace Chemistry
