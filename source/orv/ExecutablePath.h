// The directory of the running program, read from the link /proc/self/exe; the
// program looks for its own files (such as its parameter file) beside itself.
#pragma once

namespace orv {

// The directory of the running program ending with "/", in a buffer kept for the
// process; null when the link cannot be read or holds no "/".
char const* GetExecutableDirectory();
// The same directory text, in a second buffer of its own.
char const* GetExecutableFilepath();

}  // namespace orv

// Reads the executable's path into `buffer` (of `size` characters), cuts it after its
// last "/" and returns the length of that directory text; -1 when it cannot be found.
int get_executable_path(char* buffer, int size);
