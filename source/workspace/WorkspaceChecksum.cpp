/*
 * Appends and checks the records that follow a workspace image. When writing, the library record
 * goes in before the trailer, because the checksum covers it. When reading, ImageEnd verifies the
 * checksum and strips the trailer, then LibraryRecord takes the position it returned and strips
 * the library record.
 */
#include "WorkspaceChecksum.h"

#include "CmnDef.h"
#include "Crc32.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace TUPEX::WorkspaceChecksum {

namespace {

constexpr char kTag[] = "WORKSPACE_CRC32";
// This is the text the workspace's Serialize writes last; the two must change together, or the
// fallback recognition in ImageEnd fails.
constexpr char kImageEnd[] = "WORKSPACE_END";
constexpr char kLibraryTag[] = "ROTAMER_LIBRARY";
static_assert(sizeof kLibraryTag + sizeof(std::uint64_t) + sizeof(std::uint32_t) == kLibraryRecordSize);
static_assert(sizeof kTag + sizeof(std::uint32_t) == kTrailerSize);

bool Holds(char const* at, char const* text, std::size_t size) { return std::memcmp(at, text, size) == 0; }

// A number's bytes, least significant first, as the file holds its numbers.
template <typename T>
void Put(char* at, T value) {
    for (std::size_t k = 0; k < sizeof value; ++k) at[k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

template <typename T>
T Get(char const* at) {
    T value = 0;
    // The unsigned char cast stops bytes from 0x80 up from extending their sign, and the cast to T
    // comes before the shift so that high bytes of a 64-bit value are kept. Bytes 78 56 34 12 give
    // 0x12345678.
    for (std::size_t k = 0; k < sizeof value; ++k) value |= static_cast<T>(static_cast<unsigned char>(at[k])) << (8 * k);
    return value;
}

}  // namespace

std::string CrcText(std::uint32_t crc) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(crc));
    return text;
}

void WriteLibraryRecord(char* at, LibraryFile const& library) {
    std::memcpy(at, kLibraryTag, sizeof kLibraryTag);
    Put(at + sizeof kLibraryTag, library.size);
    Put(at + sizeof kLibraryTag + sizeof library.size, library.crc);
}

char const* LibraryRecord(char const* begin, char const* imageEnd, LibraryFile& library, bool& found) {
    found = false;
    // Below 28 + 14 = 42 bytes, a record and an end tag cannot both fit, and the pointer below
    // could fall before begin.
    if (static_cast<std::size_t>(imageEnd - begin) < kLibraryRecordSize + sizeof kImageEnd) return imageEnd;
    char const* const record = imageEnd - kLibraryRecordSize;
    if (!Holds(record, kLibraryTag, sizeof kLibraryTag)) return imageEnd;
    library.size = Get<std::uint64_t>(record + sizeof kLibraryTag);
    library.crc = Get<std::uint32_t>(record + sizeof kLibraryTag + sizeof library.size);
    found = true;
    return record;
}

void WriteTrailer(char* image, std::size_t size) {
    // The tag is copied first because the checksum includes it: for an image of 1000 bytes the CRC
    // covers 1016 and is stored at offset 1016.
    std::memcpy(image + size, kTag, sizeof kTag);
    std::uint32_t const crc = orv::Crc32(image, size + sizeof kTag);
    Put(image + size + sizeof kTag, crc);
}

char const* ImageEnd(char const* begin, char const* end) {
    std::size_t const size = static_cast<std::size_t>(end - begin);
    if (size < kTrailerSize + sizeof kImageEnd) return end;
    char const* const trailer = end - kTrailerSize;
    // The trailer is known by its tag, or (should a byte of the tag be the one damaged) by
    // what stands right before it: the library's record, or the image's end tag before
    // the record or without one.
    bool recorded = false;
    // Looking back past the record to the end tag needs 20 + 28 + 14 = 62 bytes; a shorter file
    // skips this test.
    if (size >= kTrailerSize + kLibraryRecordSize + sizeof kImageEnd) {
        char const* const record = trailer - kLibraryRecordSize;
        recorded = Holds(record, kLibraryTag, sizeof kLibraryTag) ||
                   Holds(record - sizeof kImageEnd, kImageEnd, sizeof kImageEnd);
    }
    if (!Holds(trailer, kTag, sizeof kTag) && !Holds(trailer - sizeof kImageEnd, kImageEnd, sizeof kImageEnd) &&
        !recorded)
        return end;
    std::uint32_t const stored = Get<std::uint32_t>(trailer + sizeof kTag);
    // Only the four stored checksum bytes are left out, matching what WriteTrailer summed.
    std::uint32_t const computed = orv::Crc32(begin, size - sizeof stored);
    if (computed != stored)
        orv::RaiseBareError("\n\nError: The workspace file is damaged: the CRC-32 of its content is " + CrcText(computed) +
                            " where its " + kTag + " trailer records " + CrcText(stored));
    // The result still includes a library record, if there is one.
    return trailer;
}

}  // namespace TUPEX::WorkspaceChecksum
