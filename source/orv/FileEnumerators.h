// File listings by wildcard pattern or from a list file, and the line collectors
// that gather the lines of the listed files containing a given text. Listings read
// the file system directly, so no name is ever interpreted by a shell.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace orv::Utilities {

// The entries found by the last enumeration, in the order found.
class FileSystemEntriesEnumerator {
public:
    std::string const& at(std::size_t index) const { return entries_.at(index); }
    std::string const& operator[](std::size_t index) const { return entries_.at(index); }
    std::size_t Count() const { return entries_.size(); }

    // Fills the entries with the matches of the wildcard pattern, in byte order of
    // their paths, each with the pattern's directory part; returns their count.
    virtual int Enumerate(char const* pattern);

protected:
    FileSystemEntriesEnumerator() = default;
    ~FileSystemEntriesEnumerator() = default;

    // The paths matching the pattern that this enumerator lists, in order.
    virtual std::vector<std::string> ListMatches(char const* pattern) const = 0;
    // Called once for each entry right after it is added.
    virtual void OnEntryFound(char const* entry) = 0;

    void AddEntry(std::string entry);
    void ClearEntries() { entries_.clear(); }

private:
    std::deque<std::string> entries_;
};

// Lists files: every match that is not a directory.
class FilesEnumerator : public FileSystemEntriesEnumerator {
public:
    // A pattern beginning with "@" names a list file (see EnumerateList); 0 for null.
    int Enumerate(char const* pattern) override;
    // One file per line; lines naming a file that cannot be opened are skipped. A list
    // file that cannot be opened raises an error text when `must_exist`, else gives 0.
    int EnumerateList(char const* list_file, bool must_exist);

protected:
    std::vector<std::string> ListMatches(char const* pattern) const override;
    void OnEntryFound(char const* entry) override { OnFileFound(entry); }
    virtual void OnFileFound(char const*) {}
};

// Lists directories; listing is not available yet and raises an error text.
class DirectoriesEnumerator : public FileSystemEntriesEnumerator {
public:
protected:
    std::vector<std::string> ListMatches(char const* pattern) const override;
    void OnEntryFound(char const* entry) override { OnDirectoryFound(entry); }
    virtual void OnDirectoryFound(char const*) {}
};

// Appends every line of the file that contains `text` (every line for null), each with
// its new-line character as read; a file that cannot be opened adds nothing.
int CollectFileLines(std::deque<std::string>& lines, char const* path, char const* text);

// As CollectFileLines, for every file that a FilesEnumerator lists for the pattern.
int CollectLines(std::deque<std::string>& lines, char const* pattern, char const* text);

}  // namespace orv::Utilities
