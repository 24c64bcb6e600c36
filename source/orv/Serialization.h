// Binary images of object graphs. A writer runs twice over the same code: a counting pass
// that only measures the image and a writing pass that fills a buffer of that size. Values
// are stored raw (little-endian, no padding between them), texts and tags with their NUL.
// The reader checks the tags at the places the writer put them and never reads past the
// end of the image.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "CmnDef.h"

namespace orv {

template <typename T>
concept RawValue = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::is_array_v<T>;

// Write cursor of the two passes. It owns nothing.
class serialztn_stream {
public:
    // Counting pass: writes only advance the cursor.
    serialztn_stream() = default;
    // Writing pass into a buffer at least as large as the counting pass measured.
    explicit serialztn_stream(char* buffer) : buffer_(buffer), writing_(buffer != nullptr) {}

    bool isWriting() const { return writing_; }
    // Bytes the writes so far occupy (the image size after the counting pass).
    std::size_t size() const { return offset_; }

    void write(void const* bytes, std::size_t count) {
        if (writing_) std::memcpy(buffer_ + offset_, bytes, count);
        offset_ += count;
    }

    template <RawValue T>
    serialztn_stream& operator<<(T const& value) {
        write(&value, sizeof value);
        return *this;
    }

    // A text or tag: its characters and a NUL.
    serialztn_stream& operator<<(char const* text) {
        write(text, std::strlen(text) + 1);
        return *this;
    }

    // Stores a value at an earlier offset (a count known only after its items were
    // written); only the writing pass stores anything.
    template <RawValue T>
    void patch(std::size_t offset, T const& value) {
        if (writing_) std::memcpy(buffer_ + offset, &value, sizeof value);
    }

private:
    char* buffer_ = nullptr;
    std::size_t offset_ = 0;
    bool writing_ = false;
};

// Read cursor over an image held in memory, bounded by the image's end. A read that would
// pass the end raises "Inconsistency in the deserialization stream", as a wrong tag does.
class deserlztn_stream {
public:
    deserlztn_stream(char const* begin, char const* end) : cursor_(begin), end_(end) {}

    char const* position() const { return cursor_; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - cursor_); }

    void read(void* destination, std::size_t count) {
        ORV_ASSERT(count <= remaining(), "CmnDef", "Inconsistency in the deserialization stream");
        std::memcpy(destination, cursor_, count);
        cursor_ += count;
    }

    template <RawValue T>
    deserlztn_stream& operator>>(T& value) {
        read(&value, sizeof value);
        return *this;
    }

    // The NUL-terminated text at the cursor (inside the image); the cursor moves past its NUL.
    char const* ReadText();

    // Reads the stored text and moves past its NUL whatever the outcome; true when it
    // equals the tag.
    bool isConsistent(char const* tag) { return std::strcmp(ReadText(), tag) == 0; }

    // Checked reads of a damaged image's usual victims; a value that fails its check raises
    // an error text naming `what`. A stored switch: one byte, 0 or 1.
    bool ReadSwitch(char const* what);
    // A stored number that must be finite.
    template <std::floating_point T>
    T ReadFinite(char const* what) {
        T value{};
        *this >> value;
        if (!std::isfinite(value)) RaiseInvalid(what, "is not a finite number");
        return value;
    }
    // Raises "Invalid <what> in the deserialization stream: <problem>".
    [[noreturn]] static void RaiseInvalid(char const* what, char const* problem);
    // Raises the inconsistency text unless the whole image has been read.
    void ExpectEnd() const;

private:
    char const* cursor_;
    char const* end_;
};

// Objects that write themselves into an image.
class ISerializable {
public:
    virtual void Serialize(serialztn_stream& ss) const = 0;

protected:
    ~ISerializable() = default;
};

// Objects built empty and then filled from an image.
class IDeserializable {
public:
    virtual void Deserialize(deserlztn_stream& ds) = 0;

protected:
    ~IDeserializable() = default;
};

namespace Memory {
// A bare cursor into a buffer its user sizes: spatial states are copied raw, no checks.
class MStream {
public:
    MStream(char* begin, char* end) : cursor_(begin), end_(end) {}

    char* position() const { return cursor_; }
    char* end() const { return end_; }

    template <RawValue T>
    void Save(T const& value) {
        std::memcpy(cursor_, &value, sizeof value);
        cursor_ += sizeof value;
    }
    template <RawValue T>
    void Load(T& value) {
        std::memcpy(&value, cursor_, sizeof value);
        cursor_ += sizeof value;
    }

private:
    char* cursor_;
    char* end_;
};
}  // namespace Memory

}  // namespace orv

// Raises the inconsistency text when the next stored tag is not `tag` (a string literal);
// the quoted condition reads ds.isConsistent("<tag>").
#define ORV_EXPECT_TAG(stream, tag, unit)                                             \
    ORV_ASSERT_AS((stream).isConsistent(tag), "ds.isConsistent(" #tag ")", unit,      \
                  "Inconsistency in the deserialization stream")
