// A store of elements in numbered slots (from 1) with the list of the slots in use.
// Slots never move, so elements can be addressed by slot number; a released slot is
// the next one taken. The graph vertices keep their arcs in such a store.
#pragma once

#include "LinearContainers.h"

#include <cstdint>
#include <new>
#include <utility>

namespace orv::Memory {

// A is the element policy; its tracked flag also governs the list of slot numbers.
// Up to N slots live inside the object.
template <typename A, std::uint16_t N>
class SetContainer {
public:
    using T = typename A::value_type;
    using SlotNumber = std::int16_t;

    // One element place per slot, slot k at index k - 1, all of them within the container's
    // size; the set constructs and destroys the element of a slot itself.
    SmartContainer<Allocator<T, false, false, A::tracked>, N> elements;
    // From begin to end: the slots in use. From end to limit: the free slots, the next
    // one to be taken first.
    SmartContainer<Allocator<SlotNumber, false, false, A::tracked>, N> used;

    explicit SetContainer(std::uint16_t capacity) : elements(capacity, capacity), used(capacity, 0) {
        for (std::uint32_t k = 1; k <= capacity; ++k) used.push_back(static_cast<SlotNumber>(k));
        used.clear();
    }

    ~SetContainer() {
        for (SlotNumber k : used) slot(k).~T();
    }

    SetContainer(SetContainer const&) = delete;
    SetContainer& operator=(SetContainer const&) = delete;

    // Builds an element in the next free slot and returns the slot's number.
    template <typename... Args>
    SlotNumber take(Args&&... args) {
        SlotNumber const k = *used.allocate();
        ::new (static_cast<void*>(&slot(k))) T(std::forward<Args>(args)...);
        return k;
    }

    // Destroys the element whose slot stands at the 1-based position of the used list.
    // The last used entry takes its place, and the freed slot is the next one taken.
    void release_at(std::size_t position) {
        ORV_ASSERT_AS(position >= 1 && position <= used.size(), "0 < position <= used.size()",
                      "LinearContainers", "Slot position out of range");
        SlotNumber& entry = used[position - 1];
        slot(entry).~T();
        std::swap(entry, used.m_end[-1]);
        --used.m_end;
    }

    T& slot(SlotNumber k) { return elements.m_begin[k - 1]; }
    T const& slot(SlotNumber k) const { return elements.m_begin[k - 1]; }

    // The slot number at the 1-based position of the used list.
    SlotNumber slot_at(std::size_t position) const { return used[position - 1]; }

    std::size_t size() const { return used.size(); }
    std::size_t capacity() const { return elements.max_size(); }
};

}  // namespace orv::Memory
