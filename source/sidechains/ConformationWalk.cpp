#include "ConformationWalk.h"

#include "CmnDef.h"

#include <algorithm>
#include <cmath>

namespace Chemistry {

AtomsSphere AtomsSphere::Around(Atom::Vector const* positions, std::size_t count) {
    AtomsSphere sphere{Atom::Vector{}, 0.0};
    if (count == 0) return sphere;
    for (std::size_t i = 0; i < count; ++i) sphere.center += positions[i];
    sphere.center /= static_cast<double>(count);
    double squaredRadius = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        squaredRadius = std::max(squaredRadius, (positions[i] - sphere.center).SquaredLength());
    sphere.radius = std::sqrt(squaredRadius);
    return sphere;
}

bool ConformationWalk::IsOf(FlexibleSideChain const* sideChain) const {
    if (sideChain != sideChain_ || sideChain->ChunkGeneration() != generation_) return false;
    auto order = shapeOrder_.begin();
    for (FlexibleSideChain::Level* level : levels_)
        for (auto const* shape : level->get_ShapesPtrRange())
            if (order == shapeOrder_.end() || *order++ != shape) return false;
    return order == shapeOrder_.end();
}

void ConformationWalk::Load(FlexibleSideChain const* sideChain) {
    sideChain_ = sideChain;
    generation_ = sideChain->ChunkGeneration();
    shapeOrder_.clear();
    levels_.clear();
    steps_.clear();
    copies_.clear();
    atoms_.clear();
    positions_.clear();
    for (std::vector<double>& axis : coordinates_) axis.clear();
    conformationCount_ = 1;
    for (FlexibleSideChain::Level* level = sideChain->FirstLevel(); level != nullptr; level = level->next)
        levels_.push_back(level);
    parties_.clear();
    partyStarts_.clear();
    for (FlexibleSideChain::Level* level : levels_) {
        partyStarts_.push_back(parties_.size());
        for (auto const* shape : level->get_ShapesPtrRange()) {
            shapeOrder_.push_back(shape);
            parties_.push_back(
                AtomPairTerm::Party::Of(*static_cast<FlexibleSideChain::Level::ShapeRecord const*>(shape)->payload));
        }
    }
    partyStarts_.push_back(parties_.size());
    if (levels_.empty()) return;
    char* const chunk = const_cast<char*>(sideChain->ConfChunk());
    orv::Memory::MStream reader(chunk, chunk);
    Continue(levels_.front(), 0, -1, reader, 1);

    conformationCount_ = 0;
    for (Step const& step : steps_)
        if (step.complete) ++conformationCount_;

    // Copies are only listed once they have all been made: the list of copies grows on the way.
    std::size_t copy = 0;
    for (Step const& step : steps_) {
        ORV_ASSERT(step.firstAtom == atoms_.size(), kFlexibleSCUnit, "Integrity fault");
        for (std::uint8_t i = 0; i < step.atomCount; ++i) {
            Atom const* const atom = std::visit([](Atom const& a) { return &a; }, copies_[copy++]);
            atoms_.push_back(atom);
            positions_.push_back(atom->position);
            for (std::size_t axis = 0; axis < 3; ++axis) coordinates_[axis].push_back(atom->position[axis]);
        }
    }
    for (Step& step : steps_) step.sphere = AtomsSphere::Around(positions_.data() + step.firstAtom, step.atomCount);
}

void ConformationWalk::Continue(FlexibleSideChain::Level* level, std::uint8_t levelIndex, std::int32_t parent,
                                orv::Memory::MStream& reader, std::uint8_t budget) {
    for (int s = level->sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = level->Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        // The chunk holds the level's atoms in the order they were registered.
        std::size_t const first = copies_.size();
        for (auto const& record : level->records) {
            Atom const& atom = *record.payload;
            if (Hydrogen const* hydrogen = atom.AsHydrogen())
                copies_.emplace_back(std::in_place_type<Hydrogen>, *hydrogen);
            else if (Oxygen const* oxygen = atom.AsOxygen())
                copies_.emplace_back(std::in_place_type<Oxygen>, *oxygen);
            else
                copies_.emplace_back(std::in_place_type<Atom>, atom);
            std::visit([&reader](Atom& copy) { copy.LoadSpatialState(reader); }, copies_.back());
        }
        // Listed in shape order, which may differ from the registration order.
        auto const* const records = level->records.begin();
        auto const shapes = level->get_ShapesPtrRange();
        bool registrationOrder = true;
        std::size_t position = 0;
        for (auto const* shape : shapes)
            if (static_cast<FlexibleSideChain::Level::ShapeRecord const*>(shape) != records + position++)
                registrationOrder = false;
        if (!registrationOrder) {
            std::vector<AtomCopy>& registered = reordering_;
            registered.assign(copies_.begin() + static_cast<std::ptrdiff_t>(first), copies_.end());
            std::size_t slot = first;
            for (auto const* shape : shapes)
                copies_[slot++] = registered[static_cast<std::size_t>(
                    static_cast<FlexibleSideChain::Level::ShapeRecord const*>(shape) - records)];
        }
        std::int32_t const index = static_cast<std::int32_t>(steps_.size());
        steps_.push_back(Step{static_cast<std::uint32_t>(first), static_cast<std::uint8_t>(copies_.size() - first),
                              levelIndex, parent, level->next == nullptr, AtomsSphere{}});
        if (level->next != nullptr)
            Continue(level->next, static_cast<std::uint8_t>(levelIndex + 1), index, reader,
                     static_cast<std::uint8_t>(budget - penalty));
    }
}

}  // namespace Chemistry
