#include "RunRecord.h"

#include "FileSystem.h"
#include "Identifiers.h"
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

// What tells an entry apart, as its line of the record holds it after the name: device,
// inode and time of birth (0 where the file system keeps none), as an inode number may
// be given again to a new entry, and for a file also size and time of last change;
// empty when it is missing.
std::string identity(const std::string& path)
{
    struct statx entry {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &entry) != 0)
        return {};
    const bool born = (entry.stx_mask & STATX_BTIME) != 0;
    std::ostringstream text;
    text << entry.stx_dev_major << ':' << entry.stx_dev_minor << ' ' << entry.stx_ino << ' '
         << (born ? entry.stx_btime.tv_sec : 0) << '.' << (born ? entry.stx_btime.tv_nsec : 0);
    if (!S_ISDIR(entry.stx_mode))
        text << ' ' << entry.stx_size << ' ' << entry.stx_mtime.tv_sec << '.' << entry.stx_mtime.tv_nsec;
    return text.str();
}

using Entries = std::map<std::string, std::string>;  // what tells each entry apart, by name

struct Record {
    Entries entries;
    std::string fault;  // why the file is no record the runs wrote; empty when it is one
};

// Whether the line is one a run writes: a plain name, then "pending" or what tells its
// entry apart, three fields for a folder and five for a file, of digits, ":" and ".".
bool is_record_line(const std::string& line)
{
    std::istringstream fields(line);
    std::string name, field;
    fields >> name;
    if (!is_plain_name(name))
        return false;
    std::size_t count = 0;
    bool claimed = false;
    for (; fields >> field; ++count) {
        claimed = field == kClaimed;
        if (!claimed && field.find_first_not_of("0123456789:.") != std::string::npos)
            return false;
    }
    return claimed ? count == 1 : count == 3 || count == 5;
}

// The fault of the lines as a record, naming the file at `path`; empty when they are one.
std::string record_fault(const std::vector<std::string>& lines, const std::string& path)
{
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (!is_record_line(lines[n]))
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
    record.fault = record_fault(*lines, path);
    if (!record.fault.empty())
        return record;
    for (const auto& line : *lines) {
        const std::size_t blank = line.find(' ');
        record.entries[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return record;
}

void write_record(const std::string& output_dir, const Entries& entries)
{
    std::string text;
    for (const auto& [entry, what] : entries)
        text += entry + ' ' + what + '\n';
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

}  // namespace

std::optional<std::string> entry_no_run_left(const std::string& output_dir, const std::string& targetID)
{
    const Record record = read_record(output_dir);
    if (!record.fault.empty())
        return record.fault;
    auto left_by_a_run = [&](const std::string& name) {
        const auto recorded = record.entries.find(name);
        return recorded != record.entries.end() &&
               (recorded->second == kClaimed || recorded->second == identity(output_dir + name));
    };
    // The record is all the run goes by: an earlier run's entry that is no longer the one
    // it left (copied, or edited since) is refused as a user's is.
    const std::string unlisted = "; the folder's record " + std::string(kRunRecordName) + " does not list it as ";
    const std::string remedy = " there by a qova run: move it or choose another output folder";
    for (const auto& name : files_and_temporaries(targetID)) {
        const std::string path = output_dir + name;
        if (identity(path).empty() || left_by_a_run(name))
            continue;
        if (name == std::string(kRunRecordName) + kWritingSuffix) {
            const auto lines = read_lines(path);
            if (lines && record_fault(*lines, path).empty())
                continue;
        }
        return "the output folder holds " + path + ", and the run writes a file of that name" + unlisted + "left" +
               remedy;
    }
    for (const auto& name : run_folders(targetID))
        if (!identity(output_dir + name).empty() && !is_empty_folder(output_dir + name) && !left_by_a_run(name))
            return "the output folder holds " + output_dir + name + "/, and the run makes its folder " + name +
                   " there" + unlisted + "made" + remedy;
    std::error_code error;
    fs::directory_iterator entries(output_dir, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (!is_domain_folder_name(name) || is_empty_folder(output_dir + name) || left_by_a_run(name))
            continue;
        return "the output folder holds " + output_dir + name + "/, and the run makes its domain folder " + name +
               " there" + unlisted + "made" + remedy;
    }
    if (error)
        return "cannot read the folder " + output_dir + ": " + error.message();
    return std::nullopt;
}

RunEntries::RunEntries(const std::string& output_dir, const std::string& targetID) : output_dir_(output_dir)
{
    for (const auto& name : run_files(targetID))
        if (name != kRunRecordName)
            files_.insert(name);
    for (const auto& name : run_folders(targetID))
        folders_.insert(name);
    watch_writes(this);
}

RunEntries::~RunEntries()
{
    watch_writes(nullptr);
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
    if (name.empty() || claimed_.count(name) != 0)
        return;
    Record record = read_record(output_dir_);
    if (!record.fault.empty())
        return;
    Entries& entries = record.entries;
    for (const auto& claimed : with_temporary(name))
        entries[claimed] = kClaimed;
    write_record(output_dir_, entries);
    claimed_.insert(name);
}

void RunEntries::after(const std::string& path) noexcept
{
    const std::string name = run_name(path);
    if (name.empty())
        return;
    try {
        Record record = read_record(output_dir_);
        if (!record.fault.empty())
            return;
        Entries& entries = record.entries;
        for (const auto& recorded : with_temporary(name))
            set_entry(entries, output_dir_, recorded);
        write_record(output_dir_, entries);
        claimed_.erase(name);
    } catch (...) {
        // The name stays claimed: what the run left under it is still taken as its own.
    }
}

}  // namespace qova
