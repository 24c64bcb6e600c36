// What tells the entries qova runs left in an output folder from a user's own. Every
// name a run writes there (RunNames.h), and the temporary file each file is written
// through, may be a user's file or folder, so the output folder keeps the record
// "qova.record" of the entries that qova runs left under those names: a line per entry
// with its name and what tells it apart (device, inode and time of birth, and for a file
// its size and time of last change, as the run left it). A run refuses at its start an
// entry under one of its names that the record does not list as it is, or an empty folder.
// Once its checks have passed, the run claims its names in the record ("pending"): what
// a run ended midway by a signal, a crash or SIGKILL leaves under them is taken as that
// run's by the next one; a run that ends otherwise, even by a failure, records each
// entry as it left it.
#pragma once

#include "RunNames.h"

#include <optional>
#include <string>

namespace qova {

// Nothing when every entry of the output folder (which ends with "/") under a name of
// the run of `targetID` is one a qova run left there, or an empty folder; otherwise the
// message that refuses the run, naming the entry, or the record when it cannot be read
// or is none a run wrote (a user's own file of that name).
std::optional<std::string> entry_no_run_left(const std::string& output_dir, const std::string& targetID);

// Records the entry `name` of the output folder as it now is, as one a qova run left;
// an entry that is gone leaves the record.
void record_run_entry(const std::string& output_dir, const std::string& name);

// The names of the run of `targetID` in the output folder, claimed while the object
// lives and recorded as they are when it goes. A record that cannot be written stops
// the run (RunStopped) when the names are claimed; when they are recorded, the names
// stay claimed.
class RunEntries {
public:
    RunEntries(const std::string& output_dir, const std::string& targetID);
    ~RunEntries();
    RunEntries(const RunEntries&) = delete;
    RunEntries& operator=(const RunEntries&) = delete;

private:
    std::string output_dir_;
    std::vector<std::string> names_;
};

}  // namespace qova
