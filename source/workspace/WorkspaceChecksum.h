// The check over a workspace file's whole content. A file this version writes ends, after
// the image, with a trailer: the tag "WORKSPACE_CRC32" with its NUL and the CRC-32 of every
// byte before the checksum (the image and the tag), four bytes little-endian. A reader that
// knows only the image stops at its end tag and ignores the trailer; this reader checks it
// before any record is read, so that a file damaged anywhere is refused as damaged instead
// of restoring to another workspace. A file without a trailer, as earlier versions wrote
// it, is read as before, each record checked on its own.
//
// Between the image and the checksum a file may hold the record of the rotamer library
// the workspace read: the tag "ROTAMER_LIBRARY" with its NUL, the library file's size (8
// bytes) and its CRC-32 (4 bytes), little-endian. The image names the library by its
// absolute path; the record lets a restore take that file only when it is the very one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TUPEX::WorkspaceChecksum {

// Bytes the trailer adds after the image.
inline constexpr std::size_t kTrailerSize = 16 + 4;
// Bytes of the library record.
inline constexpr std::size_t kLibraryRecordSize = 16 + 8 + 4;

// A library file as the record holds it.
struct LibraryFile {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// A CRC-32 as messages show it: "0x" and eight hexadecimal digits.
std::string CrcText(std::uint32_t crc);

// Writes the library record at `at`, where there is room for kLibraryRecordSize bytes.
void WriteLibraryRecord(char* at, LibraryFile const& library);

// The end of the image among [begin, imageEnd) when a library record stands before
// imageEnd (as ImageEnd gives it for a file with a checksum), with the record read into
// `library`; else imageEnd, and `found` false.
char const* LibraryRecord(char const* begin, char const* imageEnd, LibraryFile& library, bool& found);

// Writes the trailer of the image [image, image + size) at image + size, where there is
// room for kTrailerSize bytes.
void WriteTrailer(char* image, std::size_t size);

// The end of the image among a file's bytes [begin, end): before the trailer when the
// file has one, `end` when it has none. A file whose trailer does not match its content
// (a byte changed in the image, the tag or the checksum) raises an error text saying
// that the file is damaged.
char const* ImageEnd(char const* begin, char const* end);

}  // namespace TUPEX::WorkspaceChecksum
