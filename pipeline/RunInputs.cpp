/*
 * Guards the user's files before a run writes anything over them, in two independent ways. One
 * path lists the input files from the alignment and compares them with the names and folders the
 * run fills; the other looks at what already stands in the output folder under those names. Both
 * only read the file system and return a message at the first conflict. Folder arguments must end
 * with a slash, as names are appended to them directly.
 */
#include "RunInputs.h"

#include "AlignmentCheck.h"
#include "RunNames.h"
#include "TextInput.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace qova {

namespace fs = std::filesystem;

namespace {

// Whether the run fills the folder of this name in the output folder.
bool folder_filled(const std::string& name, const std::string& targetID)
{
    // A name of digits alone counts as a domain folder whatever its number, so 12 is taken as
    // filled however many domains the run makes.
    const auto folders = run_folders(targetID);
    if (std::find(folders.begin(), folders.end(), name) != folders.end())
        return true;
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Follows links on both sides, so a link to an input counts as that input. A path that does not
// exist matches nothing, which is the usual case for an output not yet written.
bool same_file(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

std::vector<std::string> run_inputs(const std::string& input_dir, const std::string& aln_file,
                                    const std::string& targetID)
{
    std::vector<std::string> inputs{input_dir + aln_file};
    const auto read = read_lines(input_dir + aln_file);
    if (!read)
        return inputs;
    const auto lines = alignment_records(*read);
    for (std::size_t n = 2; n <= lines.size(); n += 5) {
        const std::string id = from_column(lines[n - 1], 5);
        if (!id.empty() && id != targetID)
            inputs.push_back(input_dir + id.substr(0, 5) + ".atm");
    }
    return inputs;
}

std::optional<std::string> input_written_by_run(const std::vector<std::string>& inputs,
                                                const std::string& output_dir, const std::string& targetID)
{
    const auto written = run_files(targetID);
    std::error_code error;
    const fs::path output = fs::weakly_canonical(output_dir, error);
    for (const auto& input : inputs) {
        for (const auto& name : written)
            if (same_file(input, output_dir + name))
                return "the input " + input + " is the file " + output_dir + name +
                       " that the run writes: choose another output folder or rename the input";
        // With output /data/out, the input /data/out/3/x.atm becomes 3/x.atm: two parts, the first
        // a filled folder, so it is refused. An input directly in the output folder has one part
        // and is left to the name comparison above; one outside starts with two dots and matches
        // no filled folder.
        const fs::path place = fs::weakly_canonical(input, error).lexically_relative(output);
        if (!error && std::distance(place.begin(), place.end()) > 1 && folder_filled(place.begin()->string(), targetID))
            return "the input " + input + " lies in the folder " + output_dir + place.begin()->string() +
                   "/ that the run fills: choose another output folder or move the input";
    }
    return std::nullopt;
}

namespace {

std::string foreign_refusal(const std::string& path, const std::string& what)
{
    return "the output folder holds " + path + ", " + what +
           " where the run writes: remove it or choose another output folder";
}

// What is wrong with an entry where the run writes a file, if anything.
std::optional<std::string> file_fault(const std::string& path)
{
    // lstat looks at the link itself, where stat would report its target. Folders are sorted out
    // before the link count is tested, since a folder commonly has a count above 1.
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0)
        return std::nullopt;
    if (S_ISLNK(entry.st_mode))
        return std::string("a symbolic link");
    if (S_ISDIR(entry.st_mode))
        return std::string("a folder");
    if (!S_ISREG(entry.st_mode))
        return std::string("a FIFO, device or socket");
    if (entry.st_nlink > 1)
        return "a file with " + std::to_string(entry.st_nlink) + " names (hard links)";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> foreign_entry_in_folder(const std::string& path)
{
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0)
        return std::nullopt;
    if (!S_ISDIR(entry.st_mode))
        return foreign_refusal(path, S_ISLNK(entry.st_mode) ? "a symbolic link" : "a file");
    // A folder that cannot be read to its end (too few descriptors left) refuses the run,
    // naming it: its entries would otherwise pass unchecked.
    std::error_code error, ignored;
    // The iterator does not descend into linked folders, but is_directory follows links, hence the
    // extra is_symlink test. Type queries use their own error code so that they cannot end the
    // walk or hide its error.
    fs::recursive_directory_iterator inner(path, error);
    for (; !error && inner != fs::recursive_directory_iterator(); inner.increment(error))
        if (!inner->is_directory(ignored) || inner->is_symlink(ignored))
            if (const auto fault = file_fault(inner->path().string()))
                return foreign_refusal(inner->path().string(), *fault);
    if (error)
        return "cannot read the folder " + path + ": " + error.message();
    return std::nullopt;
}

std::optional<std::string> foreign_entry_in_output(const std::string& output_dir, const std::string& targetID)
{
    for (const auto& name : run_files(targetID))
        if (const auto fault = file_fault(output_dir + name))
            return foreign_refusal(output_dir + name, *fault);
    // The other domain folders are checked as the run makes them, once it knows how many.
    auto folders = run_folders(targetID);
    folders.push_back(kFirstDomainFolder);
    for (const auto& name : folders)
        if (const auto fault = foreign_entry_in_folder(output_dir + name))
            return fault;
    return std::nullopt;
}

}  // namespace qova
