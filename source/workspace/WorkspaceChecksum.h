// The check over a workspace file's whole content. A file this version writes ends, after
// the image, with a trailer: the tag "WORKSPACE_CRC32" with its NUL and the CRC-32 of every
// byte before the checksum (the image and the tag), four bytes little-endian. A reader that
// knows only the image stops at its end tag and ignores the trailer; this reader checks it
// before any record is read, so that a file damaged anywhere is refused as damaged instead
// of restoring to another workspace. A file without a trailer, as earlier versions wrote
// it, is read as before, each record checked on its own.
#pragma once

#include <cstddef>

namespace TUPEX::WorkspaceChecksum {

// Bytes the trailer adds after the image.
inline constexpr std::size_t kTrailerSize = 16 + 4;

// Writes the trailer of the image [image, image + size) at image + size, where there is
// room for kTrailerSize bytes.
void WriteTrailer(char* image, std::size_t size);

// The end of the image among a file's bytes [begin, end): before the trailer when the
// file has one, `end` when it has none. A file whose trailer does not match its content
// (a byte changed in the image, the tag or the checksum) raises an error text saying
// that the file is damaged.
char const* ImageEnd(char const* begin, char const* end);

}  // namespace TUPEX::WorkspaceChecksum
