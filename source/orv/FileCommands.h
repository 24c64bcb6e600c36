// Commands on the file system: running a command line, creating a directory with its
// parents, deleting a file. Directories and files are handled by system calls, so a
// name is never interpreted by a shell, whatever characters it holds.
#pragma once

namespace orv {

// Joins the parts that are not null into one command line and runs it with the shell;
// returns system()'s result. The caller builds the command and quotes what it holds.
int System(char const* part1, char const* part2 = nullptr, char const* part3 = nullptr,
           char const* part4 = nullptr, char const* part5 = nullptr,
           char const* part6 = nullptr, char const* part7 = nullptr,
           char const* part8 = nullptr, char const* part9 = nullptr,
           char const* part10 = nullptr, char const* part11 = nullptr);

// Creates the directory named by the joined parts together with its missing parents;
// true when the directory exists afterwards.
bool CreateDir(char const* part1, char const* part2 = nullptr, char const* part3 = nullptr,
               char const* part4 = nullptr, char const* part5 = nullptr,
               char const* part6 = nullptr, char const* part7 = nullptr,
               char const* part8 = nullptr, char const* part9 = nullptr);

// Removes the file; a missing file or a null path is no error.
void DeleteFile(char const* path);

}  // namespace orv
