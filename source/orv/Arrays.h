// Mixed-radix counters over several places and the flat multi-dimensional arrays they
// shape. The first place runs fastest; the counter's linear index addresses the array.
#pragma once

#include "CmnDef.h"
#include "MemoryTracker.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <new>

namespace orv::Memory {

// A counter over `rank` places (at most R); stride(0) = 1, stride(k+1) = stride(k) * size(k),
// and the linear index is the sum of digit * stride.
template <std::uint8_t R, typename I>
struct MultyIndex {
    std::uint16_t digits[R]{};
    std::uint16_t sizes[R]{};
    I strides[R]{};
    I linear{};
    std::uint8_t rank = 0;

    MultyIndex() = default;

    // Sizes of the places in use, first place first.
    MultyIndex(std::uint8_t places, unsigned const* place_sizes) {
        ORV_ASSERT_AS(places <= R, "rank <= R", "Arrays", "Too many places for the index");
        rank = places;
        for (std::uint8_t k = 0; k < places; ++k) {
            sizes[k] = static_cast<std::uint16_t>(place_sizes[k]);
            strides[k] = k == 0 ? I{1}
                                : static_cast<I>(static_cast<std::uint64_t>(strides[k - 1]) *
                                                 sizes[k - 1]);
        }
    }

    template <typename... More>
    MultyIndex(std::uint8_t places, unsigned first_size, More... more_sizes)
        : MultyIndex(Checked(places, sizeof...(More) + 1),
                     std::initializer_list<unsigned>{first_size, static_cast<unsigned>(more_sizes)...}
                         .begin()) {}

    // One step of the enumeration; false when the carry ran past the last place, which
    // leaves every digit at 0 and the linear index where it was.
    bool advance() {
        for (std::uint8_t k = 0; k < rank; ++k) {
            if (++digits[k] < sizes[k]) {
                ++linear;
                return true;
            }
            digits[k] = 0;
        }
        return false;
    }

private:
    static std::uint8_t Checked(std::uint8_t places, std::size_t given) {
        ORV_ASSERT_AS(places == given, "rank == number of sizes", "Arrays",
                      "Index rank and sizes disagree");
        return places;
    }
};

// A multi-dimensional array stored flat and shaped by its own counter. Its data block is
// reported to the memory tracker. A count whose bytes the address space cannot hold raises
// the allocation text; memory the system does not give throws std::bad_alloc.
template <typename T, std::uint8_t R = 100, typename I = std::int64_t>
class FlatArray {
public:
    using Index = MultyIndex<R, I>;

    Index* shape = &index;
    T* data = nullptr;
    Index index;

    FlatArray() = default;
    explicit FlatArray(Index const& key) { Reshape(key); }
    ~FlatArray() { m_reallocate(0); }

    FlatArray(FlatArray const&) = delete;
    FlatArray& operator=(FlatArray const&) = delete;

    // Takes the shape of the given counter and one element per combination of it.
    void Reshape(Index const& key) {
        index = key;
        m_reallocate(ElementCount(index));
    }

    // Drops the current elements; then, for a positive count, makes that many.
    void m_reallocate(std::int64_t count) {
        if (data != nullptr) {
            RemoveMemoryTrack(data);
            delete[] data;
            data = nullptr;
        }
        if (count <= 0) return;
        if (static_cast<std::uint64_t>(count) > PTRDIFF_MAX / sizeof(T))
            RaiseAllocationFailure(static_cast<double>(count));
        // Memory the system does not give is the run's memory failure, as anywhere else.
        data = new (std::nothrow) T[static_cast<std::size_t>(count)];
        if (data == nullptr) throw std::bad_alloc();
        AddMemoryTrack(data, 0, "source/Arrays", __LINE__);
    }

    T& operator[](I linear) { return data[linear]; }
    T const& operator[](I linear) const { return data[linear]; }

    // The number of combinations of the counter's places; raises when it has no 64-bit value.
    static std::int64_t ElementCount(Index const& key) {
        std::int64_t count = 1;
        double wanted = 1;
        bool overflow = false;
        for (std::uint8_t k = 0; k < key.rank; ++k) {
            if (key.sizes[k] == 0) return 0;
            wanted *= key.sizes[k];
            overflow = overflow || __builtin_mul_overflow(count, std::int64_t{key.sizes[k]}, &count);
        }
        if (overflow) RaiseAllocationFailure(wanted);
        return count;
    }

private:
    [[noreturn]] static void RaiseAllocationFailure(double count) {
        char text[128];
        std::snprintf(text, sizeof text, "Error: failed to allocate %g Mb for multidimensional array",
                      count * static_cast<double>(sizeof(T)) * 1e-6);
        RaiseBareError(text);
    }
};

}  // namespace orv::Memory
