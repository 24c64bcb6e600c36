/*
 * Gathers file names from a wildcard pattern or a list file, and the lines of those files. The
 * base Enumerate fixes the order of work: clear, ask the derived class for matches, then store
 * each one and report it through the hook. FilesEnumerator turns to EnumerateList for a leading
 * "@", which stores through the same AddEntry. CollectLines runs a FilesEnumerator and passes each
 * name to CollectFileLines.
 */
#include "FileEnumerators.h"

#include "CmnDef.h"

#include <glob.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

namespace orv::Utilities {

namespace {

// Releases the result of glob() on every path out of the listing.
class GlobResult {
public:
    explicit GlobResult(char const* pattern) {
        // GLOB_MARK ends every directory with "/", so directories can be told apart.
        status_ = glob(pattern, GLOB_MARK, nullptr, &result_);
    }
    ~GlobResult() { globfree(&result_); }
    // A copy would share the glob storage and free it twice.
    GlobResult(GlobResult const&) = delete;
    GlobResult& operator=(GlobResult const&) = delete;

    std::vector<std::string> Paths() const {
        // A pattern without matches also gives a non-zero status, so it ends as an empty list like
        // a failed read.
        if (status_ != 0) return {};
        return {result_.gl_pathv, result_.gl_pathv + result_.gl_pathc};
    }

private:
    glob_t result_{};
    int status_ = 0;
};

bool CanOpen(std::string const& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace

void FileSystemEntriesEnumerator::AddEntry(std::string entry) {
    entries_.push_back(std::move(entry));
    // The argument has been moved from, so the hook is given the stored string.
    OnEntryFound(entries_.back().c_str());
}

int FileSystemEntriesEnumerator::Enumerate(char const* pattern) {
    ClearEntries();
    if (pattern == nullptr || pattern[0] == '\0') return 0;
    for (std::string& path : ListMatches(pattern)) AddEntry(std::move(path));
    return static_cast<int>(Count());
}

int FilesEnumerator::Enumerate(char const* pattern) {
    if (pattern == nullptr) return 0;
    if (pattern[0] == '@') return EnumerateList(pattern + 1, false);
    return FileSystemEntriesEnumerator::Enumerate(pattern);
}

std::vector<std::string> FilesEnumerator::ListMatches(char const* pattern) const {
    std::vector<std::string> files;
    // Paths() returns its own strings, so the loop does not depend on how long the temporary
    // GlobResult lives. The "/" tested here is the mark added by GLOB_MARK.
    for (std::string& path : GlobResult(pattern).Paths())
        if (path.back() != '/') files.push_back(std::move(path));
    return files;
}

int FilesEnumerator::EnumerateList(char const* list_file, bool must_exist) {
    ClearEntries();
    if (list_file == nullptr || list_file[0] == '\0') return 0;
    std::ifstream list(list_file);
    if (!list) {
        if (must_exist) ORV_RAISE("System", "Unable to read a filelist from " << list_file);
        return 0;
    }
    std::string line;
    while (std::getline(list, line))
        if (!line.empty() && CanOpen(line)) AddEntry(line);
    return static_cast<int>(Count());
}

std::vector<std::string> DirectoriesEnumerator::ListMatches(char const*) const {
    ORV_NOT_IMPLEMENTED("System");
}

int CollectFileLines(std::deque<std::string>& lines, char const* path, char const* text) {
    if (path == nullptr) return 0;
    std::ifstream file(path);
    if (!file) return 0;
    int added = 0;
    std::string line;
    while (std::getline(file, line)) {
        // getline meets end of file only on a last line without a new-line, so "a\nb" is stored as
        // "a\n" and "b". The character is added before the search, so text may itself include it.
        if (!file.eof()) line += '\n';
        if (text != nullptr && line.find(text) == std::string::npos) continue;
        lines.push_back(std::move(line));
        ++added;
    }
    return added;
}

int CollectLines(std::deque<std::string>& lines, char const* pattern, char const* text) {
    FilesEnumerator files;
    files.Enumerate(pattern);
    int added = 0;
    for (std::size_t i = 0; i < files.Count(); ++i) added += CollectFileLines(lines, files[i].c_str(), text);
    return added;
}

}  // namespace orv::Utilities
