// What tells the entries qova runs left in an output folder from a user's own. Every
// name a run writes there (RunNames.h), and the temporary file each file is written
// through, may be a user's file or folder, so the output folder keeps the record
// "qova.record" of the entries that qova runs left under those names: a line per entry
// with its name and what tells it apart (inode and time of birth, and for a file its size
// and time of last change, as the run left it). A run refuses at its start an entry under
// one of its names that the record does not list as it is, but for an empty folder, and
// so it does again whenever it is about to write under a name: a file saved there while
// the run works is not written over. It claims each name in the record ("pending") just
// before it writes there: what a run ended midway by a signal, a crash or SIGKILL leaves
// under the name it was writing is the next run's. The run reads the record once and
// writes it at each claim and as it ends, without the entries of files that are gone.
#pragma once

#include "FileSystem.h"
#include "RunNames.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qova {

// Nothing when every entry of the output folder (which ends with "/") under a name of
// the run of `targetID` is one a qova run left there, or an empty folder; otherwise the
// message that refuses the run, naming the entry, or the record when it cannot be read
// or is none a run wrote (a user's own file of that name). Of the domain folders only the
// first is looked at, which every run makes; the others as the run makes them.
std::optional<std::string> entry_no_run_left(const std::string& output_dir, const std::string& targetID);

// Keeps the record of the output folder while it lives: told of every write (FileSystem.h),
// it checks, claims and records the entries under the names of the run of `targetID`. The
// driver tells it of the files the outside programs write. An entry under a name the run
// is about to write that is none the run may write over (a user's file, a domain folder
// holding a user's files or a link), or a record that cannot be written when a name is
// claimed, stops the run (RunStopped); when an entry is recorded, its name stays claimed.
class RunEntries : public WriteWatch {
public:
    RunEntries(const std::string& output_dir, const std::string& targetID);
    ~RunEntries();
    RunEntries(const RunEntries&) = delete;
    RunEntries& operator=(const RunEntries&) = delete;

    void before(const std::string& path) override;
    void after(const std::string& path) noexcept override;

private:
    using Entries = std::map<std::string, std::string>;  // what tells each entry apart, by name

    // The run's name of the path when it lies at the top of the output folder; else empty.
    std::string run_name(const std::string& path) const;
    // The name with the temporary file it is written through, when it names a file.
    std::vector<std::string> with_temporary(const std::string& name) const;
    void write();

    std::string output_dir_;
    std::set<std::string> files_, folders_;
    Entries entries_;  // the record as the run keeps it
    std::set<std::string> claimed_;          // names claimed, and not yet written
    std::set<std::string> claimed_on_disk_;  // names the record last written holds as claimed
    bool changed_ = false;                   // entries_ differs from the record last written
};

}  // namespace qova
