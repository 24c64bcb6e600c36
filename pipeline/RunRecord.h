// The entries a qova run writes in its output folder under fixed names, names not made
// from the target identifier: the scratch file and the backup of the complete model's
// repair (tmp.pdb, tmp2.pdb) and the numbered domain folders (1, 2, ...). A user's own
// file or folder may bear such a name, so the output folder keeps the record
// "qova.record" of those that qova runs left there: a line per entry with its name and
// what tells it apart (device, inode and time of birth, and for a file its size and time
// of last change, as the run left it). A run refuses at its start such an entry that the record
// does not list as it is, and records each once it has written it.
#pragma once

#include <optional>
#include <string>

namespace qova {

inline constexpr char kRunRecordName[] = "qova.record";

// Nothing when every entry of the output folder (which ends with "/") under a fixed
// name of the run is one a qova run left there, or an empty folder; otherwise the
// message that refuses the run, naming the entry, or the record when it cannot be read
// or is none a run wrote (a user's own file of that name).
std::optional<std::string> entry_no_run_left(const std::string& output_dir);

// Records the entry `name` of the output folder as it now is, as one a qova run left;
// an entry that is gone leaves the record.
void record_run_entry(const std::string& output_dir, const std::string& name);

}  // namespace qova
