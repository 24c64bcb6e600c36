/*
 * Reads the program's own link into a static buffer, cuts it down to the directory and copies that
 * text into a second static buffer. Each call reads the link again and rewrites those buffers.
 */
#include "ExecutablePath.h"

#include <unistd.h>

#include <array>
#include <cstring>

namespace {

constexpr int kPathBufferSize = 4048;

using PathBuffer = std::array<char, kPathBufferSize>;

}  // namespace

int get_executable_path(char* buffer, int size) {
    if (buffer == nullptr || size < 2) return -1;
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t const length = readlink("/proc/self/exe", buffer, static_cast<std::size_t>(size - 1));
    if (length <= 0) return -1;
    buffer[length] = '\0';
    char* last_slash = std::strrchr(buffer, '/');
    if (last_slash == nullptr) return -1;
    last_slash[1] = '\0';
    // With "/opt/a/run" the last "/" is at index 6, so "/opt/a/" remains and 7 is returned.
    return static_cast<int>(last_slash + 1 - buffer);
}

namespace orv {

char const* GetExecutableFilepath() {
    static PathBuffer buffer{};
    if (get_executable_path(buffer.data(), kPathBufferSize) < 0) return nullptr;
    return buffer.data();
}

char const* GetExecutableDirectory() {
    static PathBuffer buffer{};
    char const* path = GetExecutableFilepath();
    if (path == nullptr) return nullptr;
    // The path already ends at its last "/", so all of it is the directory part.
    std::strcpy(buffer.data(), path);
    return buffer.data();
}

}  // namespace orv
