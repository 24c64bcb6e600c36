#include "ConformationWalk.h"

#include <algorithm>
#include <cmath>

namespace Chemistry {

namespace {

constexpr std::uint32_t kPlain = 0;
constexpr std::uint32_t kHydrogen = 1u << 30;
constexpr std::uint32_t kOxygen = 2u << 30;
constexpr std::uint32_t kIndex = (1u << 30) - 1;

}  // namespace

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
    plainCopies_.clear();
    hydrogenCopies_.clear();
    oxygenCopies_.clear();
    copyPlaces_.clear();
    atoms_.clear();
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

    // Copies are only listed once they have all been made: the lists of copies grow on the way.
    for (std::uint32_t const place : copyPlaces_) atoms_.push_back(&CopyAt(place));
    for (Step& step : steps_)
        step.sphere = AtomsSphere::Around(coordinates_[0].data() + step.firstAtom, coordinates_[1].data() + step.firstAtom,
                                          coordinates_[2].data() + step.firstAtom, step.atomCount);
}

void ConformationWalk::Continue(FlexibleSideChain::Level* level, std::uint8_t levelIndex, std::int32_t parent,
                                orv::Memory::MStream& reader, std::uint8_t budget) {
    for (int s = level->sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = level->Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        // The chunk holds the level's atoms in the order they were registered: each is copied
        // with its state once, then listed in shape order, which may differ.
        thread_local std::vector<std::uint32_t> registered;
        registered.clear();
        for (auto const& record : level->records) {
            Atom const& atom = *record.payload;
            Atom* copy = nullptr;
            if (Hydrogen const* hydrogen = atom.AsHydrogen()) {
                registered.push_back(kHydrogen | static_cast<std::uint32_t>(hydrogenCopies_.size()));
                copy = &hydrogenCopies_.emplace_back(*hydrogen);
            } else if (Oxygen const* oxygen = atom.AsOxygen()) {
                registered.push_back(kOxygen | static_cast<std::uint32_t>(oxygenCopies_.size()));
                copy = &oxygenCopies_.emplace_back(*oxygen);
            } else {
                registered.push_back(kPlain | static_cast<std::uint32_t>(plainCopies_.size()));
                copy = &plainCopies_.emplace_back(atom);
            }
            copy->LoadSpatialState(reader);
        }
        std::size_t const first = copyPlaces_.size();
        auto const* const records = level->records.begin();
        for (auto const* shape : level->get_ShapesPtrRange()) {
            std::uint32_t const place = registered[static_cast<std::size_t>(
                static_cast<FlexibleSideChain::Level::ShapeRecord const*>(shape) - records)];
            copyPlaces_.push_back(place);
            Atom const& atom = CopyAt(place);
            for (std::size_t axis = 0; axis < 3; ++axis) coordinates_[axis].push_back(atom.position[axis]);
        }
        std::int32_t const index = static_cast<std::int32_t>(steps_.size());
        steps_.push_back(Step{static_cast<std::uint32_t>(first), static_cast<std::uint8_t>(copyPlaces_.size() - first),
                              levelIndex, parent, level->next == nullptr, AtomsSphere{}});
        if (level->next != nullptr)
            Continue(level->next, static_cast<std::uint8_t>(levelIndex + 1), index, reader,
                     static_cast<std::uint8_t>(budget - penalty));
    }
}

}  // namespace Chemistry
