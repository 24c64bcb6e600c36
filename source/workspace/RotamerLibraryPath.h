// Where the binary rotamer library of a workspace made from a parameter file lies: the
// parameter file names it by "FilePath", and a relative path that does not lead to a
// file from the working folder is also looked for beside the parameter file, so that a
// parameter file and its library moved or copied together keep working.
#pragma once

#include <string>

namespace TUPEX {

// The path of the library that a workspace made from `parameterFile` with the library
// path `filePath` opens: `filePath` itself when it leads to a file (a relative path from
// the working folder); else, for a relative `filePath`, that path from the folder of the
// parameter file when it leads to a file there, then from the folder of the file a
// linked parameter file leads to; else `filePath` unchanged, so that the opening fails
// naming the path the parameters give.
std::string RotamerLibraryPath(std::string const& filePath, char const* parameterFile);

// For a library that is not found: the folders a relative `filePath` was looked for in
// and the key to change, as in `FilePath = lib.bin` of [RotLib] in "p.ini" was looked
// for in the working folder "/w" and beside the parameter file, in "/p"; set FilePath
// to the library's path.
std::string RotamerLibraryNotFound(std::string const& filePath, char const* parameterFile);

}  // namespace TUPEX
