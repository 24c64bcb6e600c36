// Whether a file named as a workspace's parameter file can give it its parameters. A
// file that cannot be read, or one that holds none of the parameter file's sections
// (a mistyped path, a PDB file named by mistake), leaves the workspace on its built-in
// defaults; the workspace then says so instead of going on silently.
#pragma once

#include <string>

// Empty when the file holds at least one section of a parameter file; otherwise why it
// gives no parameters: the system's reason why it cannot be read, "it is a directory",
// "it is not a regular file" (a FIFO or device, which is not opened), "the file is empty",
// "it is UTF-16 text ..." or "it is gzip-compressed ..." (with what to do), "it holds a
// NUL byte on line N, column C ..." (at the first, wherever it stands: the file is read to
// its end or to that byte), "it is a PDB file" or "it has none of the sections of a
// parameter file".
namespace TUPEX {

std::string ParameterFileProblem(char const* path);

}  // namespace TUPEX
