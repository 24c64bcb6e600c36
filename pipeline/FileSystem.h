// Folder and file operations of the stages, done in-process. Reading reports
// failure by its result: a missing source is for the caller to judge. Writing
// never fails silently: a file that cannot be written (a full disk, a folder
// without write permission) stops the run (RunStopped) with a line naming the file
// and the system's reason. Every file is written whole: into a temporary file
// beside it, then renamed over it, so a reader never sees a file cut short.
#pragma once

#include <string>
#include <vector>

namespace qova {

// Told of each file or folder that the operations below make or replace (make_dir,
// write_text, copy_file, and move_file's destination): just before, and just after,
// whether that succeeded or not; and of a moved file's source just after it went.
class WriteWatch {
public:
    virtual void before(const std::string& path) = 0;
    virtual void after(const std::string& path) noexcept = 0;

protected:
    ~WriteWatch() = default;
};

// The watch told from now on; nullptr for none.
void watch_writes(WriteWatch* watch);

void make_dir(const std::string& path);  // one level, as "mkdir" does; an existing folder is fine
bool copy_file(const std::string& from, const std::string& to);  // false when `from` cannot be read
bool move_file(const std::string& from, const std::string& to);  // false when `from` is missing
bool remove_file(const std::string& path);
// The temporary file is the path followed by kWritingSuffix; whatever was there before goes.
inline constexpr char kWritingSuffix[] = ".part";
void write_text(const std::string& path, const std::string& text);
void write_lines(const std::string& path, const std::vector<std::string>& lines);  // each ended by a line break
// Removes the temporary file of a write under way, if any: for a signal that ends the
// run midway (async-signal-safe).
void remove_file_being_written();

// A file as it was found: which file it is (device and inode), its size and its time
// of last change; `found` false when no regular file was there.
struct FoundFile {
    bool found = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, seconds = 0, nanoseconds = 0;
};
FoundFile find_regular_file(const std::string& path);
// Removes the file only while it is still the very file found (checked again just
// before), so that what another program has put under the name since stays.
void remove_if_unchanged(const std::string& path, const FoundFile& found);

// The contents of a file, or nothing when it cannot be read.
bool read_whole(const std::string& path, std::string& text);

}  // namespace qova
