#include "RunRecord.h"

#include "FileSystem.h"
#include "Identifiers.h"
#include "RunInputs.h"
#include "RunStopped.h"
#include "TextInput.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace qova {

namespace fs = std::filesystem;

namespace {

// What the record holds for a name the run has claimed and not yet recorded.
constexpr char kClaimed[] = "pending";

// What tells an entry apart, as its line of the record holds it after the name: inode
// and time of birth (0 where the file system keeps none), as an inode number may be
// given again to a new entry, and for a file also size and time of last change; empty
// when it is missing. The device number is left out: the same disk mounted again, or
// the folder on a file system that numbers its devices at mount time (NFS, btrfs, USB
// and LVM disks), keeps its entries under another one.
std::string identity(const std::string& path)
{
    struct statx entry {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &entry) != 0)
        return {};
    const bool born = (entry.stx_mask & STATX_BTIME) != 0;
    std::string text = std::to_string(entry.stx_ino) + ' ' + std::to_string(born ? entry.stx_btime.tv_sec : 0) + '.' +
                       std::to_string(born ? entry.stx_btime.tv_nsec : 0);
    if (!S_ISDIR(entry.stx_mode))
        text += ' ' + std::to_string(entry.stx_size) + ' ' + std::to_string(entry.stx_mtime.tv_sec) + '.' +
                std::to_string(entry.stx_mtime.tv_nsec);
    return text;
}

using Entries = std::map<std::string, std::string>;  // what tells each entry apart, by name

struct Record {
    Entries entries;
    std::string fault;  // why the file is no record the runs wrote; empty when it is one
};

// The fields after the name of a line a run writes: "pending", or what tells its entry
// apart, two fields for a folder and four for a file, of digits and "."; a record written
// before carries the device ("major:minor") in front, which is left out. Nothing when
// the line is none a run writes.
std::optional<std::string> recorded_fields(const std::string& line)
{
    std::istringstream fields(line);
    std::string name, field;
    fields >> name;
    if (!is_plain_name(name))
        return std::nullopt;
    std::vector<std::string> read;
    while (fields >> field)
        read.push_back(field);
    if (read.size() == 1 && read[0] == kClaimed)
        return read[0];
    if ((read.size() == 3 || read.size() == 5) && read[0].find(':') != std::string::npos &&
        read[0].find_first_not_of("0123456789:") == std::string::npos)
        read.erase(read.begin());
    if (read.size() != 2 && read.size() != 4)
        return std::nullopt;
    std::string joined;
    for (const auto& kept : read) {
        if (kept.find_first_not_of("0123456789.") != std::string::npos)
            return std::nullopt;
        joined += (joined.empty() ? "" : " ") + kept;
    }
    return joined;
}

// The fault of the lines as a record, naming the file at `path`; empty when they are one.
std::string record_fault(const std::vector<std::string>& lines, const std::string& path)
{
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (!recorded_fields(lines[n]))
            // A file of the user's under the record's name would be lost when the run writes the record.
            return "the output folder holds " + path + ", which is no record of qova's runs (its line " +
                   std::to_string(n + 1) + " is none of its lines), and the run writes a file of that name: move it "
                   "or choose another output folder";
    return {};
}

Record read_record(const std::string& output_dir)
{
    const std::string path = output_dir + kRunRecordName;
    Record record;
    const auto lines = read_lines(path);
    if (!lines) {
        struct stat entry {};
        if (lstat(path.c_str(), &entry) != 0 && errno == ENOENT)
            return record;
        record.fault = "cannot read the record " + path + " of the earlier runs' files: " + why_unreadable(path);
        return record;
    }
    for (const auto& line : *lines) {
        auto fields = recorded_fields(line);
        if (!fields) {
            record.fault = record_fault(*lines, path);
            record.entries.clear();
            return record;
        }
        record.entries.emplace_hint(record.entries.end(), line.substr(0, line.find(' ')), std::move(*fields));
    }
    return record;
}

void write_record(const std::string& output_dir, const Entries& entries)
{
    std::string text;
    for (const auto& [entry, what] : entries)
        text.append(entry).append(1, ' ').append(what).append(1, '\n');
    write_text(output_dir + kRunRecordName, text);
}

// The entry as it now is in the record: what tells it apart, or no line when it is gone.
void set_entry(Entries& entries, const std::string& output_dir, const std::string& name)
{
    const std::string now = identity(output_dir + name);
    if (now.empty())
        entries.erase(name);
    else
        entries[name] = now;
}

bool is_empty_folder(const std::string& path)
{
    std::error_code error;
    return fs::is_empty(path, error) && !error;
}

// The run's files at the top of the output folder with the temporary files they are
// written through, the record's own temporary file aside: that one is refused unless it
// reads as a record, which a run ended while writing the record leaves.
std::vector<std::string> files_and_temporaries(const std::string& targetID)
{
    std::vector<std::string> names;
    for (const auto& name : run_files(targetID)) {
        if (name != kRunRecordName)
            names.push_back(name);
        names.push_back(name + kWritingSuffix);
    }
    return names;
}

// The message that refuses the entry at the name, which the record does not list as
// one a run left there: a file, a folder named after the target or a domain folder.
std::string not_left_by_a_run(const std::string& output_dir, const std::string& name, bool folder)
{
    const std::string unlisted = "; the folder's record " + std::string(kRunRecordName) + " does not list it as ";
    const std::string remedy = " there by a qova run: move it or choose another output folder";
    if (!folder)
        return "the output folder holds " + output_dir + name + ", and the run writes a file of that name" + unlisted +
               "left" + remedy;
    return "the output folder holds " + output_dir + name + "/, and the run makes its " +
           (is_domain_folder_name(name) ? "domain " : "") + "folder " + name + " there" + unlisted + "made" + remedy;
}

// Whether the entry at the name is one the entries list as it is (or as claimed), or an
// empty folder, or nothing: one the run may write over.
bool is_runs_own(const Entries& entries, const std::string& output_dir, const std::string& name)
{
    const std::string now = identity(output_dir + name);
    if (now.empty())
        return true;
    const auto recorded = entries.find(name);
    if (recorded != entries.end() && (recorded->second == kClaimed || recorded->second == now))
        return true;
    return is_empty_folder(output_dir + name);
}

}  // namespace

std::optional<std::string> entry_no_run_left(const std::string& output_dir, const std::string& targetID)
{
    const Record record = read_record(output_dir);
    if (!record.fault.empty())
        return record.fault;
    // The record is all the run goes by: an earlier run's entry that is no longer the one
    // it left (copied, or edited since) is refused as a user's is.
    for (const auto& name : files_and_temporaries(targetID)) {
        if (is_runs_own(record.entries, output_dir, name))
            continue;
        if (name == std::string(kRunRecordName) + kWritingSuffix) {
            const std::string path = output_dir + name;
            const auto lines = read_lines(path);
            if (lines && record_fault(*lines, path).empty())
                continue;
        }
        return not_left_by_a_run(output_dir, name, false);
    }
    // The other domain folders are checked as the run makes them, once it knows how many.
    auto folders = run_folders(targetID);
    folders.push_back(kFirstDomainFolder);
    for (const auto& name : folders)
        if (!is_runs_own(record.entries, output_dir, name))
            return not_left_by_a_run(output_dir, name, true);
    return std::nullopt;
}

RunEntries::RunEntries(const std::string& output_dir, const std::string& targetID) : output_dir_(output_dir)
{
    for (const auto& name : run_files(targetID))
        if (name != kRunRecordName)
            files_.insert(name);
    for (const auto& name : run_folders(targetID))
        folders_.insert(name);
    Record record = read_record(output_dir_);
    if (!record.fault.empty())
        throw RunStopped(record.fault);
    // The entries of files that are gone are dropped, so that the record holds what the
    // folder holds however many targets were modelled there; what a run ended midway left
    // under a claimed name is taken as it is now, as the check at the start took it.
    for (auto entry = record.entries.begin(); entry != record.entries.end();) {
        const std::string now = identity(output_dir_ + entry->first);
        if (now.empty()) {
            entry = record.entries.erase(entry);
            changed_ = true;
            continue;
        }
        if (entry->second == kClaimed) {
            entry->second = now;
            changed_ = true;
        }
        ++entry;
    }
    entries_ = std::move(record.entries);
    watch_writes(this);
}

RunEntries::~RunEntries()
{
    watch_writes(nullptr);
    try {
        if (changed_)
            write();
    } catch (...) {
        // The names stay claimed: what the run left under them is still taken as its own.
    }
}

void RunEntries::write()
{
    write_record(output_dir_, entries_);
    claimed_on_disk_ = claimed_;
    changed_ = false;
}

std::string RunEntries::run_name(const std::string& path) const
{
    if (path.compare(0, output_dir_.size(), output_dir_) != 0)
        return {};
    const std::size_t first = path.find_first_not_of('/', output_dir_.size());
    const std::size_t last = path.find_last_not_of('/');
    if (first == std::string::npos || last < first)
        return {};
    const std::string name = path.substr(first, last + 1 - first);
    const bool is_run_name = files_.count(name) != 0 || folders_.count(name) != 0 || is_domain_folder_name(name);
    return is_run_name ? name : std::string();
}

std::vector<std::string> RunEntries::with_temporary(const std::string& name) const
{
    if (files_.count(name) == 0)
        return {name};
    return {name, name + kWritingSuffix};
}

void RunEntries::before(const std::string& path)
{
    const std::string name = run_name(path);
    if (name.empty())
        return;
    // What stands under the name now must be what the record lists there, or what this run
    // left: a file a user saved there while the run worked is not written over.
    const bool folder = files_.count(name) == 0;
    for (const auto& own : with_temporary(name))
        if (!is_runs_own(entries_, output_dir_, own))
            throw RunStopped(not_left_by_a_run(output_dir_, own, folder));
    if (folder && is_domain_folder_name(name))
        if (const auto foreign = foreign_entry_in_folder(output_dir_ + name))
            throw RunStopped(*foreign);
    if (claimed_on_disk_.count(name) != 0)
        return;
    for (const auto& claimed : with_temporary(name))
        entries_[claimed] = kClaimed;
    claimed_.insert(name);
    write();
}

void RunEntries::after(const std::string& path) noexcept
{
    const std::string name = run_name(path);
    if (name.empty())
        return;
    // Written into the record with the next claim, or as the run ends.
    for (const auto& recorded : with_temporary(name))
        set_entry(entries_, output_dir_, recorded);
    claimed_.erase(name);
    changed_ = true;
}

}  // namespace qova
