#include "FlexibleSCLevel.h"

namespace Chemistry {

FlexibleSideChain::Level::Level(ShapeRecord* recordRoom, Shape const** shapeRoom, std::uint8_t capacity)
    : records{recordRoom, 0, capacity}, shapes_(shapeRoom) {}

void FlexibleSideChain::Level::RegisterAtom(AtomId name, Atom& atom) {
    ORV_ASSERT_AS(records.count < records.capacity, "count < capacity", kFlexibleSCUnit,
                  "Level capacity exceeded");
    ShapeRecord& record = records.first[records.count];
    record = ShapeRecord{};
    record.payload = &atom;
    shapes_[records.count++] = &record;
    invalidate();
    owner->levelAtoms_.assign(name, &atom);
}

void FlexibleSideChain::Level::Clear() {
    invalidate();
    records.count = 0;
}

FlexibleSideChain::Level::NodeAllocator* FlexibleSideChain::Level::get_InitializedBHVAllocator() {
    pool_.Reset(records.count);
    return &pool_;
}

void FlexibleSideChain::Level::NodePool::Reset(std::uint32_t shapes) {
    rootTaken_ = false;
    used_ = 0;
    needed_ = shapes > 1 ? 2 * shapes - 2 : 0;
}

FlexibleSideChain::Level::BVHierarchy* FlexibleSideChain::Level::NodePool::allocate() {
    if (!rootTaken_) {
        rootTaken_ = true;
        return reinterpret_cast<BVHierarchy*>(root_);
    }
    if (used_ == 0 && capacity_ < needed_) {
        auto* const block = static_cast<BVHierarchy*>(std::realloc(below_, needed_ * sizeof(BVHierarchy)));
        ORV_ASSERT_AS(block != nullptr, "block != NULL", kFlexibleSCUnit, "Failed to allocate the memory");
        below_ = block;
        capacity_ = needed_;
    }
    ORV_ASSERT_AS(used_ < capacity_, "used < capacity", kFlexibleSCUnit, "Container capacity exceeded");
    return below_ + used_++;
}

void FlexibleSideChain::Level::SaveConformation(orv::Memory::MStream& ms) const {
    for (ShapeRecord const& record : records) record.payload->SaveSpatialState(ms);
}

void FlexibleSideChain::Level::LoadConformation(orv::Memory::MStream& ms) {
    for (ShapeRecord& record : records) record.payload->LoadSpatialState(ms);
}

std::size_t FlexibleSideChain::Level::ConformationsSavingSize(std::uint8_t budget) const {
    std::size_t stateSize = 0;
    for (ShapeRecord const& record : records) stateSize += record.payload->SpatialStateSize();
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
                                                           orv::Memory::MStream& ms, std::uint8_t budget) {
    for (int s = sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        orv::ChainBuilder copy = builder;
        BuildConformation(copy, static_cast<std::int16_t>(s));
        SaveConformation(ms);
        if (next != nullptr) next->ContinueConformationsSaving(copy, ms, static_cast<std::uint8_t>(budget - penalty));
    }
}

void FlexibleSideChain::Level::refresh_shapes() {
    for (ShapeRecord& record : records)
        orv::kDOPs::AssignSphere(record, record.payload->position, record.payload->InteractionRadius());
}

void FlexibleSideChain::Level::update_bounds() {
    refresh_shapes();
    if (root == nullptr) return;
    if (root->hasChildren()) {
        root->left->UpdateBounds();
        root->right->UpdateBounds();
        root->box = root->left->box;
        root->box << root->right->box;
    } else if (root->shapeCount == 1) {
        root->box = static_cast<Box const&>(**root->shapesBegin);
    } else {
        root->box = *Box::Empty;
        for (Shape const** s = root->shapesBegin; s != root->shapesEnd; ++s) root->box << **s;
    }
}

void FlexibleSideChain::Level::extend_bounds() {
    refresh_shapes();
    if (root == nullptr) return;
    if (root->hasChildren()) {
        root->left->ExtendBoundingBox();
        root->right->ExtendBoundingBox();
        root->box = root->left->box;
        root->box << root->right->box;
    } else {
        for (Shape const** s = root->shapesBegin; s != root->shapesEnd; ++s) root->box << **s;
    }
}

void FlexibleSideChain::Level::extend_bounding_box(orv::ChainBuilder const& builder, Box& box,
                                                   std::uint8_t budget) {
    for (int s = sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        orv::ChainBuilder copy = builder;
        BuildConformation(copy, static_cast<std::int16_t>(s));
        extend_bounds();
        box << *get_BoundingBox();
        if (next != nullptr) next->extend_bounding_box(copy, box, static_cast<std::uint8_t>(budget - penalty));
    }
}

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
