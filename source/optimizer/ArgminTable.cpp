#include "ArgminTable.h"

#include "CmnDef.h"
#include "MemoryTracker.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace orv::Graphs {

namespace {

// The all-ones value of each width stands for "no combination", so a width holds the
// indices below it.
template <typename T>
void Store(unsigned char* cell, std::int64_t combination) {
    T const value = combination < 0 ? static_cast<T>(~T{0}) : static_cast<T>(combination);
    std::memcpy(cell, &value, sizeof value);
}

template <typename T>
std::int64_t Load(unsigned char const* cell) {
    T value;
    std::memcpy(&value, cell, sizeof value);
    return value == static_cast<T>(~T{0}) ? -1 : static_cast<std::int64_t>(value);
}

}  // namespace

ArgminTable::~ArgminTable() {
    if (data_ == nullptr) return;
    RemoveMemoryTrack(data_);
    delete[] data_;
}

unsigned ArgminTable::WidthFor(double combinations) {
    if (combinations <= 0xFF) return 1;
    if (combinations <= 0xFFFF) return 2;
    if (combinations <= 0xFFFFFFFF) return 4;
    return 8;
}

void ArgminTable::Reshape(std::int64_t keys, double combinations) {
    if (data_ != nullptr) {
        RemoveMemoryTrack(data_);
        delete[] data_;
        data_ = nullptr;
    }
    keys_ = 0;
    width_ = WidthFor(combinations);
    if (keys <= 0) return;
    auto const bytes = static_cast<std::uint64_t>(keys) * width_;
    // A table the process cannot get is running out of memory, whichever thread asks:
    // the worker pool and the program end the run with the one memory message.
    if (static_cast<std::uint64_t>(keys) > PTRDIFF_MAX / width_) throw std::bad_alloc();
    data_ = new unsigned char[bytes];
    AddMemoryTrack(data_, 0, "source/ArgminTable", __LINE__);
    keys_ = keys;
}

void ArgminTable::Set(std::int64_t key, std::int64_t combination) {
    unsigned char* const cell = data_ + key * width_;
    switch (width_) {
        case 1: Store<std::uint8_t>(cell, combination); break;
        case 2: Store<std::uint16_t>(cell, combination); break;
        case 4: Store<std::uint32_t>(cell, combination); break;
        default: Store<std::uint64_t>(cell, combination); break;
    }
}

std::int64_t ArgminTable::operator[](std::int64_t key) const {
    unsigned char const* const cell = data_ + key * width_;
    switch (width_) {
        case 1: return Load<std::uint8_t>(cell);
        case 2: return Load<std::uint16_t>(cell);
        case 4: return Load<std::uint32_t>(cell);
        default: return Load<std::uint64_t>(cell);
    }
}

}  // namespace orv::Graphs
