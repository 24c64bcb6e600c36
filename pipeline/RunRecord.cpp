#include "RunRecord.h"

#include "FileSystem.h"
#include "TextInput.h"

#include <algorithm>
#include <cctype>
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

// The files the run writes at the top of the output folder under fixed names.
constexpr const char* kFixedFiles[] = {"tmp.pdb", "tmp2.pdb"};

// A domain folder's name: the domain's number, from 1, without leading zeros.
bool is_domain_folder_name(const std::string& name)
{
    return !name.empty() && name[0] != '0' &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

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

struct Record {
    std::map<std::string, std::string> entries;  // what tells each apart, by name
    std::string fault;  // why the file is no record the runs wrote; empty when it is one
};

// Whether the line is one a run writes: a fixed name, then what tells its entry apart,
// three fields for a folder and five for a file, of digits, ":" and ".".
bool is_record_line(const std::string& line)
{
    std::istringstream fields(line);
    std::string name, field;
    fields >> name;
    const bool file = std::find(std::begin(kFixedFiles), std::end(kFixedFiles), name) != std::end(kFixedFiles);
    if (!file && !is_domain_folder_name(name))
        return false;
    std::size_t count = 0;
    for (; fields >> field; ++count)
        if (field.find_first_not_of("0123456789:.") != std::string::npos)
            return false;
    return count == (file ? 5u : 3u);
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
    for (std::size_t n = 0; n < lines->size(); ++n) {
        const std::string& line = (*lines)[n];
        if (!is_record_line(line)) {
            // A file of the user's under the record's name would be lost when the run writes the record.
            record.fault = "the output folder holds " + path + ", which is no record of qova's runs (its line " +
                           std::to_string(n + 1) + " is none of its lines), and the run writes a file of that "
                           "name: move it or choose another output folder";
            return record;
        }
        const std::size_t blank = line.find(' ');
        record.entries[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return record;
}

bool is_empty_folder(const std::string& path)
{
    std::error_code error;
    return fs::is_empty(path, error) && !error;
}

}  // namespace

std::optional<std::string> entry_no_run_left(const std::string& output_dir)
{
    const Record record = read_record(output_dir);
    if (!record.fault.empty())
        return record.fault;
    auto left_by_a_run = [&](const std::string& name) {
        const auto recorded = record.entries.find(name);
        return recorded != record.entries.end() && recorded->second == identity(output_dir + name);
    };
    const std::string remedy = ": move it or choose another output folder";
    for (const char* name : kFixedFiles)
        if (!identity(output_dir + name).empty() && !left_by_a_run(name))
            return "the output folder holds " + output_dir + name + ", which no qova run left there, and the run "
                   "writes a file of that name" + remedy;
    std::error_code error;
    fs::directory_iterator entries(output_dir, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (!is_domain_folder_name(name) || is_empty_folder(output_dir + name) || left_by_a_run(name))
            continue;
        return "the output folder holds " + output_dir + name + "/, which no qova run made there, and the run "
               "makes its domain folder " + name + " there" + remedy;
    }
    if (error)
        return "cannot read the folder " + output_dir + ": " + error.message();
    return std::nullopt;
}

void record_run_entry(const std::string& output_dir, const std::string& name)
{
    auto record = read_record(output_dir).entries;
    const std::string now = identity(output_dir + name);
    if (now.empty())
        record.erase(name);
    else
        record[name] = now;
    std::string text;
    for (const auto& [entry, what] : record)
        text += entry + ' ' + what + '\n';
    write_text(output_dir + kRunRecordName, text);
}

}  // namespace qova
