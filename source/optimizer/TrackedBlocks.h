// Heap objects and arrays of the optimizer that the memory tracker records from
// creation to release, so that a leak report names every block a call left behind.
#pragma once

#include "LinearContainers.h"
#include "MemoryTracker.h"

#include <cstdint>
#include <utility>

namespace orv::Graphs {

// Linear containers of the optimizer; they report their heap blocks to the tracker.
template <typename T>
using TrackedList = Memory::DynamicContainer<Memory::Allocator<T, false, false, true>>;
template <typename T, unsigned N>
using TrackedInlineList = Memory::SmartContainer<Memory::Allocator<T, false, false, true>, N>;

template <typename T, typename... Args>
T* TrackedNew(char const* file, std::uint32_t line, Args&&... args) {
    T* const object = new T(std::forward<Args>(args)...);
    AddMemoryTrack(object, static_cast<std::uint32_t>(sizeof(T)), file, line);
    return object;
}

template <typename T>
void TrackedDelete(T* object) {
    if (object == nullptr) return;
    RemoveMemoryTrack(object);
    delete object;
}

// A value-initialised array of `count` elements.
template <typename T>
T* TrackedArray(std::size_t count, char const* file, std::uint32_t line) {
    T* const array = new T[count]();
    AddMemoryTrack(array, static_cast<std::uint32_t>(count * sizeof(T)), file, line);
    return array;
}

template <typename T>
void TrackedArrayDelete(T* array) {
    if (array == nullptr) return;
    RemoveMemoryTrack(array);
    delete[] array;
}

// Raises the capacity of a container to `capacity` and keeps its elements in order.
template <typename Container>
void GrowKeepingElements(Container& container, std::uint32_t capacity) {
    TrackedList<typename Container::value_type> depot(capacity + 1, 0);
    container.reset_capacity(capacity, &depot);
}

// Gives `list` the capacity `capacity`, moving its elements through `buffer`, which
// must have room for them; the elements keep their order.
template <typename List, typename Buffer>
void MoveThrough(List& list, std::uint32_t capacity, Buffer& buffer) {
    buffer.clear();
    for (auto const& element : list) buffer.push_back(element);
    list.reset_capacity(capacity, nullptr);
    for (auto const& element : buffer) list.push_back(element);
}

}  // namespace orv::Graphs
