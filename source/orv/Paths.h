// Joining path parts into one path and opening it, and splitting a path into its
// directory, file name and extension. Paths use "/" as separator; a null part is absent.
#pragma once

#include <cstdint>
#include <cstdio>

namespace orv {

// Writes the parts that are not null one after the other into `buffer` and returns the
// number of characters written; with a null buffer returns that number only. A null part
// is skipped (not an end mark), so callers may end their list with a null.
unsigned Concatenate(char* buffer, char const* p1 = nullptr, char const* p2 = nullptr,
                     char const* p3 = nullptr, char const* p4 = nullptr, char const* p5 = nullptr,
                     char const* p6 = nullptr, char const* p7 = nullptr, char const* p8 = nullptr,
                     char const* p9 = nullptr, char const* p10 = nullptr,
                     char const* p11 = nullptr);

// Joins the parts, collapses runs of "/" and opens the result with fopen; null when the
// file cannot be opened. The joined path may be as long as the system takes.
std::FILE* OpenFile(char const* mode, char const* p1 = nullptr, char const* p2 = nullptr,
                    char const* p3 = nullptr, char const* p4 = nullptr, char const* p5 = nullptr,
                    char const* p6 = nullptr, char const* p7 = nullptr, char const* p8 = nullptr,
                    char const* p9 = nullptr, char const* p10 = nullptr);

// As OpenFile, but a file that cannot be opened raises an error text naming path and mode.
std::FILE* OpenFileOrDie(char const* mode, char const* p1 = nullptr, char const* p2 = nullptr,
                         char const* p3 = nullptr, char const* p4 = nullptr,
                         char const* p5 = nullptr, char const* p6 = nullptr,
                         char const* p7 = nullptr, char const* p8 = nullptr,
                         char const* p9 = nullptr, char const* p10 = nullptr);

// Collapses, in place, every run of consecutive "/" to one.
void RemoveDuplicatedSlashes(char* text);

// Size of the file in bytes; 0 for a null path, a file that cannot be opened or an
// empty file (callers treat 0 as "missing").
std::uint32_t GetFileSize(char const* path);

// The directory part is everything up to and including the last "/", the file name the
// rest, the extension what follows the last "." of the file name. Wildcards ("*", "?")
// in the directory part are not supported: the functions then print a message and treat
// the whole path as the file name, leaving the directory buffer untouched.

// Pointer to the file name inside path; `directory` (when given) receives the directory part.
char const* GetFilename(char const* path, char* directory = nullptr);
// Length of the directory part, i.e. the offset of the file name.
unsigned LocateFilename(char const* path, char* directory = nullptr);
// Pointer to the extension inside path (to its end when there is none); `name` (when
// given) receives the file name without its last "." and what follows.
char const* GetFileExtension(char const* path, char* name = nullptr);
// Offset of the extension in path (the path's length when there is none).
unsigned LocateFileExtension(char const* path, char* name = nullptr);
// Directory part, file name without extension and extension (empty when none); each
// buffer may be null. Returns true.
bool SplitFilepath(char const* path, char* directory, char* name, char* extension);

}  // namespace orv
