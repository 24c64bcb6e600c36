// The folder arguments of a qova run made ready for use. Paths are built by
// appending names to the folders, and the run works from the program folder, so
// every folder is made absolute against the folder qova was started from and ends
// with "/"; a folder the run reads from or writes into must exist.
#pragma once

#include <optional>
#include <string>

namespace qova {

// The folder as the run uses it, or nothing after printing why it cannot be used:
// an empty argument, a file or other entry that is no folder, or (when `must_exist`)
// a folder that is missing or cannot be looked at. `role` names the argument in the
// messages, as in "the output folder does not exist: ...".
std::optional<std::string> usable_folder(const std::string& role, const std::string& argument, bool must_exist);

}  // namespace qova
