// Where the run's rotamer library is: the file that the parameter file's "FilePath" (in
// section "RotLib") names, found the way the workspace finds it when it loads the
// library. Every check of the library before the run goes through this one function, so
// that it names the very file the workspace will read.
#pragma once

#include <string>

class TupexParams;

namespace Tupex4 {

// The path the workspace will load the rotamer library from: "FilePath" as written, a
// relative path counting from the current folder.
std::string RotamerLibraryPath(TupexParams const& parameters);

}  // namespace Tupex4
