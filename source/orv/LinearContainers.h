// Linear containers: a run of elements between two pointers with a capacity that the
// owner sets and that never grows by itself. A SmartContainer keeps up to N elements
// inside the object and moves to one heap block only when asked for more.
#pragma once

#include "CmnDef.h"
#include "MemoryTracker.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace orv::Memory {

// A half-open run of elements [m_begin, m_end).
template <typename T>
struct PointersRange {
    T* m_begin = nullptr;
    T* m_end = nullptr;

    T* begin() const { return m_begin; }
    T* end() const { return m_end; }
    T& operator[](std::size_t index) const { return m_begin[index]; }
};

// Hands out the address of a slot for one new element.
template <typename T>
class ICustomAllocator {
public:
    virtual T* allocate() = 0;

protected:
    ~ICustomAllocator() = default;
};

// Element policy of a linear container. ConstructEach: elements that come into being
// through a size argument or resize are default-constructed one by one. DestroyEach:
// elements that leave are destroyed one by one, last first. Tracked: the container
// reports its heap blocks to the memory tracker.
template <typename T, bool ConstructEach, bool DestroyEach, bool Tracked = false>
struct Allocator {
    using value_type = T;
    static constexpr bool construct_each = ConstructEach;
    static constexpr bool destroy_each = DestroyEach;
    static constexpr bool tracked = Tracked;
};

// The source name under which containers register their blocks.
inline constexpr char kLinearContainersSource[] = "source/LinearContainers";

template <typename A>
class LinearContainerBase : public ICustomAllocator<typename A::value_type>,
                            public PointersRange<typename A::value_type> {
public:
    using value_type = typename A::value_type;
    using T = value_type;

    T* m_limit = nullptr;

    LinearContainerBase() = default;
    // The pointers may point into the object itself: containers are never copied.
    LinearContainerBase(LinearContainerBase const&) = delete;
    LinearContainerBase& operator=(LinearContainerBase const&) = delete;
    virtual ~LinearContainerBase() { clear(); }

    // Takes the next slot without constructing anything in it.
    T* allocate() override {
        ORV_ASSERT_AS(this->m_end < m_limit, "end < limit", "LinearContainers",
                      "Container capacity exceeded");
        return this->m_end++;
    }

    void push_back(T const& element) {
        T* const slot = LinearContainerBase::allocate();
        ::new (static_cast<void*>(slot)) T(element);
    }

    T pop_back() {
        ORV_ASSERT_AS(this->m_end > this->m_begin, "end > begin", "LinearContainers",
                      "Container is empty");
        --this->m_end;
        T last = *this->m_end;
        if constexpr (A::destroy_each) this->m_end->~T();
        return last;
    }

    void clear() {
        if constexpr (A::destroy_each) {
            while (this->m_end != this->m_begin) {
                --this->m_end;
                this->m_end->~T();
            }
        } else {
            this->m_end = this->m_begin;
        }
    }

    void resize(std::size_t n) {
        ORV_ASSERT_AS(n <= max_size(), "n <= max_size()", "LinearContainers",
                      "Container capacity exceeded");
        T* const target = this->m_begin + n;
        if constexpr (A::construct_each) {
            while (this->m_end < target) ::new (static_cast<void*>(this->m_end++)) T();
        }
        if constexpr (A::destroy_each) {
            while (this->m_end > target) (--this->m_end)->~T();
        }
        this->m_end = target;
    }

    std::size_t size() const { return static_cast<std::size_t>(this->m_end - this->m_begin); }
    std::size_t max_size() const { return static_cast<std::size_t>(m_limit - this->m_begin); }
    bool isEmpty() const { return this->m_end == this->m_begin; }
    bool isNotEmpty() const { return this->m_end != this->m_begin; }
};

namespace detail {
// Raw, uninitialised room for N elements inside a container object.
template <typename T, unsigned N>
struct InlineBuffer {
    alignas(T) unsigned char bytes[N * sizeof(T)];
    T* first() { return reinterpret_cast<T*>(bytes); }
    T* past_last() { return first() + N; }
    bool holds(T const* p) const { return p == reinterpret_cast<T const*>(bytes); }
};
template <typename T>
struct InlineBuffer<T, 0> {
    T* first() { return nullptr; }
    T* past_last() { return nullptr; }
    bool holds(T const*) const { return false; }
};
}  // namespace detail

// A linear container over its inline buffer alone.
template <typename A, unsigned N>
class StaticContainer : public LinearContainerBase<A> {
public:
    using T = typename A::value_type;

    StaticContainer() { point_at_buffer(); }
    ~StaticContainer() override { this->clear(); }

protected:
    T* buffer() { return m_buffer.first(); }
    bool is_buffer(T const* p) const { return m_buffer.holds(p); }
    void point_at_buffer() {
        this->m_begin = this->m_end = m_buffer.first();
        this->m_limit = m_buffer.past_last();
    }

private:
    detail::InlineBuffer<T, N> m_buffer;
};

// A linear container whose storage is its inline buffer or one heap block.
// Elements are never carried between the buffer and a heap block; callers that need
// them go through reset_capacity with a depot.
template <typename A, unsigned N>
class SmartContainer : public StaticContainer<A, N> {
public:
    using T = typename A::value_type;

    SmartContainer() = default;

    SmartContainer(std::uint32_t capacity, std::uint32_t size) {
        ORV_ASSERT_AS(size <= capacity, "size <= capacity", "LinearContainers",
                      "Container capacity exceeded");
        T* const storage = m_reallocate(capacity);
        this->m_begin = this->m_end = storage;
        this->m_limit = storage + capacity;
        if (size != 0) this->resize(size);
    }

    ~SmartContainer() override {
        this->clear();
        if (on_heap()) release_block(this->m_begin);
        this->point_at_buffer();
    }

    // Returns the storage to use for n elements, switching between the inline buffer
    // and a heap block as needed. Does not touch begin, end or limit.
    T* m_reallocate(std::uint32_t n) {
        std::size_t const bytes = std::size_t{n} * sizeof(T);
        if constexpr (N == 0) {
            if (n == 0) {
                if (this->m_begin != nullptr) release_block(this->m_begin);
                return nullptr;
            }
            void* const new_storage = resize_block(this->m_begin, bytes, __LINE__);
            if (new_storage == nullptr) throw std::bad_alloc();
            return static_cast<T*>(new_storage);
        } else {
            if (!on_heap()) {
                if (n <= N) return this->buffer();
                void* const new_storage = std::malloc(bytes);
                if (new_storage == nullptr) throw std::bad_alloc();
                if constexpr (A::tracked)
                    AddMemoryTrack(new_storage, static_cast<std::uint32_t>(bytes),
                                   kLinearContainersSource, __LINE__);
                return static_cast<T*>(new_storage);
            }
            if (n <= N) {
                release_block(this->m_begin);
                return this->buffer();
            }
            void* const new_storage = resize_block(this->m_begin, bytes, __LINE__);
            if (new_storage == nullptr) throw std::bad_alloc();
            return static_cast<T*>(new_storage);
        }
    }

    // Sets the capacity. Without a depot the container ends empty; with one, its
    // elements are carried over through copies left in the depot.
    void reset_capacity(std::uint32_t new_capacity, LinearContainerBase<A>* depot) {
        if (depot != nullptr) {
            ORV_ASSERT_AS(depot->max_size() > new_capacity, "depot->max_size() > new_capacity",
                          "LinearContainers", "Not enough space in the intermediate container");
            depot->clear();
            for (T const& element : *this) depot->push_back(element);
        }
        this->clear();
        T* const storage = m_reallocate(new_capacity);
        this->m_begin = this->m_end = storage;
        this->m_limit = storage + new_capacity;
        if (depot != nullptr)
            for (T const& element : *depot) this->push_back(element);
    }

private:
    bool on_heap() const {
        if constexpr (N == 0)
            return this->m_begin != nullptr;
        else
            return !this->is_buffer(this->m_begin);
    }

    static void release_block(void* block) {
        if constexpr (A::tracked)
            TracingMemFree(block);
        else
            std::free(block);
    }

    static void* resize_block(void* block, std::size_t bytes, std::uint32_t line) {
        if constexpr (A::tracked)
            return TracingMemRealloc(block, bytes, kLinearContainersSource, line);
        else
            return std::realloc(block, bytes);
    }
};

// A linear container with no inline buffer: one heap block or none.
template <typename A>
class DynamicContainer : public SmartContainer<A, 0> {
public:
    DynamicContainer() = default;
    DynamicContainer(std::uint32_t capacity, std::uint32_t size)
        : SmartContainer<A, 0>(capacity, size) {}
};

}  // namespace orv::Memory
