// The files the running program is made of: its executable and the libraries mapped into
// it. Writing over one of them would destroy the program or a library it runs on, so no
// file the program writes may be one of them.
#pragma once

#include <string>
#include <vector>

namespace orv {

// "/proc/self/exe" first, then every file mapped into the process (each once).
std::vector<std::string> ProgramFiles();

}  // namespace orv
