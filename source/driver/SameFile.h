// Whether two paths name the very same file: the same device and inode, so that links
// and other spellings of one path count as that file. A path that names nothing is no
// file, and so never the same as another. For two files a run writes, the same regular
// file or the same path of a file yet to be made is one file: the later write would
// destroy the earlier; writing twice to a FIFO or device loses nothing.
#pragma once

#include <string>

namespace Tupex4 {

bool SameFile(std::string const& one, std::string const& other);
bool SameWrittenFile(std::string const& one, std::string const& other);

}  // namespace Tupex4
