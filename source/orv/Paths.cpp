/*
 * Joins path parts into one string and opens it, and finds where a path's file name and extension
 * begin. Both openers go through Joined, which measures, writes and then collapses slashes; they
 * differ in what follows a failed fopen. For splitting, FindFilename settles the name's offset,
 * the Locate functions return offsets and fill the caller's buffers, and GetFilename and
 * GetFileExtension turn those offsets into pointers into the same path. Output buffers come
 * without a size, so the caller must provide room for the text and its terminator.
 */
#include "Paths.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "CmnDef.h"

namespace orv {

namespace {

// Offset of the file name in path. Wildcards before the last "/" cannot be resolved
// here: the message is printed and the whole path counts as the file name.
bool FindFilename(char const* path, unsigned& offset) {
    char const* last_slash = std::strrchr(path, '/');
    char const* last_star = std::strrchr(path, '*');
    char const* last_question = std::strrchr(path, '?');
    char const* last_wildcard = last_star > last_question ? last_star : last_question;
    if (last_slash != nullptr && last_wildcard != nullptr && last_wildcard < last_slash) {
        get_printf_ptr()(
            "\nError: File enumeration failed.\nWidecard characters in directories path are "
            "not yet supported.\n");
        offset = 0;
        return false;
    }
    offset = last_slash == nullptr ? 0 : static_cast<unsigned>(last_slash - path + 1);
    return true;
}

unsigned ExtensionOffset(char const* path, unsigned name_offset, char* name) {
    char const* file_name = path + name_offset;
    // Searching from the file name on keeps a dot in a directory from counting: "a.d/b" has no
    // extension, and "a/b.tar.gz" gives the name "b.tar" and offset 8.
    char const* dot = std::strrchr(file_name, '.');
    std::size_t const name_length = dot == nullptr ? std::strlen(file_name) : dot - file_name;
    if (name != nullptr) {
        std::memcpy(name, file_name, name_length);
        name[name_length] = '\0';
    }
    return dot == nullptr ? static_cast<unsigned>(std::strlen(path))
                          : static_cast<unsigned>(dot - path + 1);
}

void CopyPart(char* buffer, char const* part, std::size_t length) {
    std::memcpy(buffer, part, length);
    buffer[length] = '\0';
}

// The parts joined, with runs of "/" collapsed; any length the system takes.
std::string Joined(char const* p1, char const* p2, char const* p3, char const* p4, char const* p5, char const* p6,
                   char const* p7, char const* p8, char const* p9, char const* p10) {
    // The first pass only measures; in the second, the last terminator falls on the string's own
    // closing null, so no extra character is needed.
    std::string joined(Concatenate(nullptr, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10), '\0');
    Concatenate(joined.data(), p1, p2, p3, p4, p5, p6, p7, p8, p9, p10);
    RemoveDuplicatedSlashes(joined.data());
    // Collapsing shortens the text but not the string's size, which must be cut to match.
    joined.resize(std::strlen(joined.c_str()));
    return joined;
}

}  // namespace

unsigned Concatenate(char* buffer, char const* p1, char const* p2, char const* p3,
                     char const* p4, char const* p5, char const* p6, char const* p7,
                     char const* p8, char const* p9, char const* p10, char const* p11) {
    char const* const parts[] = {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11};
    unsigned total = 0;
    for (char const* part : parts) {
        if (part == nullptr) continue;
        std::size_t const length = std::strlen(part);
        // Each part's terminator is overwritten by the next part, so the buffer needs one
        // character more than the total. When every part is null, nothing is written, not even a
        // terminator.
        if (buffer != nullptr) CopyPart(buffer + total, part, length);
        total += static_cast<unsigned>(length);
    }
    return total;
}

std::FILE* OpenFile(char const* mode, char const* p1, char const* p2, char const* p3,
                    char const* p4, char const* p5, char const* p6, char const* p7,
                    char const* p8, char const* p9, char const* p10) {
    return std::fopen(Joined(p1, p2, p3, p4, p5, p6, p7, p8, p9, p10).c_str(), mode);
}

std::FILE* OpenFileOrDie(char const* mode, char const* p1, char const* p2, char const* p3,
                         char const* p4, char const* p5, char const* p6, char const* p7,
                         char const* p8, char const* p9, char const* p10) {
    std::string const joined = Joined(p1, p2, p3, p4, p5, p6, p7, p8, p9, p10);
    std::FILE* file = std::fopen(joined.c_str(), mode);
    // Taken at once, since building the message could change errno.
    int const reason = errno;
    // A file that cannot be opened is the caller's or the system's matter: the text names
    // the path, the mode and the system's reason, and no internal condition.
    ORV_REQUIRE(file != NULL, "CmnDef",
                "Can not open file \"" << joined << "\" using \"" << mode << "\" acccess mode ("
                                        << std::strerror(reason) << ")");
    return file;
}

void RemoveDuplicatedSlashes(char* text) {
    char* out = text;
    for (char const* in = text; *in != '\0'; ++in) {
        // Compares with the last character kept, so "a//b///c" becomes "a/b/c"; the test against
        // text avoids reading before the buffer at a leading slash.
        if (*in == '/' && out != text && out[-1] == '/') continue;
        *out++ = *in;
    }
    *out = '\0';
}

std::uint32_t GetFileSize(char const* path) {
    if (path == nullptr) return 0;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return 0;
    std::fseek(file, 0, SEEK_END);
    long const size = std::ftell(file);
    std::fclose(file);
    // ftell gives -1 on failure, which is reported as 0.
    return size < 0 ? 0 : static_cast<std::uint32_t>(size);
}

char const* GetFilename(char const* path, char* directory) {
    return path + LocateFilename(path, directory);
}

unsigned LocateFilename(char const* path, char* directory) {
    unsigned offset = 0;
    if (FindFilename(path, offset) && directory != nullptr) CopyPart(directory, path, offset);
    return offset;
}

char const* GetFileExtension(char const* path, char* name) {
    return path + LocateFileExtension(path, name);
}

unsigned LocateFileExtension(char const* path, char* name) {
    unsigned offset = 0;
    // The result can be ignored, because a refused path leaves offset 0 and is then searched
    // whole.
    FindFilename(path, offset);
    return ExtensionOffset(path, offset, name);
}

bool SplitFilepath(char const* path, char* directory, char* name, char* extension) {
    // The path is read again after this write, so directory must not overlap it. "out/run.pdb"
    // splits into "out/", "run" and "pdb", the dot going to none of them.
    LocateFilename(path, directory);
    char const* ext = GetFileExtension(path, name);
    if (extension != nullptr) std::strcpy(extension, ext);
    return true;
}

}  // namespace orv
