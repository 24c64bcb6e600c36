// Whether two paths name the very same file: the same device and inode, so that links
// and other spellings of one path count as that file. A path that names nothing is no
// file, and so never the same as another.
#pragma once

#include <string>

namespace Tupex4 {

bool SameFile(std::string const& one, std::string const& other);

}  // namespace Tupex4
