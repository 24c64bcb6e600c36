// Folder and file operations of the stages, done in-process. Like the rest of
// the pipeline they report failure by their result and never throw; most
// callers go on regardless and notice a missing file when they open it.
#pragma once

#include <string>
#include <vector>

namespace qova {

bool make_dir(const std::string& path);  // one level, as "mkdir" does; an existing folder is fine
bool copy_file(const std::string& from, const std::string& to);  // overwrites
bool move_file(const std::string& from, const std::string& to);  // replaces the destination
bool remove_file(const std::string& path);
bool write_lines(const std::string& path, const std::vector<std::string>& lines);  // each ended by a line break

}  // namespace qova
