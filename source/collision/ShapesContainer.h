// A hierarchy that owns its shape records: each record is a shape with a payload, listed
// in the hierarchy as it is added. Records never move once added, so shape pointers
// handed out stay valid until Clear or destruction. The records can be enumerated.
#pragma once

#include "Enumerator.h"
#include "SmartHierarchy.h"

#include <cstdint>

namespace orv::kDOPs {

template <typename G, typename P, unsigned N, unsigned NodesInline = 2 * N>
class ShapesContainer : public SmartHierarchy<G, N, NodesInline>, public Memory::IEnumerator<ShapeInfoT<G::axes> const*> {
public:
    using Record = ExtendedShapeInfoTT<G, P>;
    using Shape = ShapeInfoT<G::axes>;

    explicit ShapesContainer(std::uint32_t capacity)
        : SmartHierarchy<G, N, NodesInline>(capacity), records(capacity, 0), position(records.begin()) {}

    // Adds a copy of the record and lists it; returns the stored record.
    Record* Add(Record const& record) {
        records.push_back(record);
        Record* const stored = records.end() - 1;
        this->AddShape(stored);
        return stored;
    }

    // Adds the sphere shape of the radius around the point (a point shape when the radius
    // is not above 0) with its payload.
    Record* AddSphere(Math::Vector3D const& point, double radius, P payload) {
        Record record;
        AssignSphere(record, point, radius);
        record.payload = payload;
        return Add(record);
    }

    // Forgets the tree, the shapes and the records; the enumeration starts over.
    void Clear() override {
        this->invalidate();
        this->nodes.clear();
        this->shapes.clear();
        records.clear();
        position = records.begin();
    }

    // The record at the enumeration position (the first record until MoveToNext moves on).
    Shape const* Current() const override { return position; }

    // Moves to the next record; false, staying on the last record, when there is none.
    bool MoveToNext() override {
        if (records.end() - position <= 1) return false;
        ++position;
        return true;
    }

    Memory::SmartContainer<Memory::Allocator<Record, true, true>, N> records;
    Record* position;
};

}  // namespace orv::kDOPs
