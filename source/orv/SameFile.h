// Whether a file written destroys another file of the run: a file read, or another file
// written. Two paths name the very same file when they have the same device and inode, so
// that links and other spellings of one path count as that file; a path that names
// nothing is no file, and so never the same as another. For two files a run writes, the
// same file (a regular file, a FIFO, a pipe reached through a descriptor), or the same
// place of a file yet to be made (reached through links, dangling ones included), is one
// file: the later write would destroy the earlier, or run on after it where its reader
// takes it for one. A character device (a terminal, /dev/null) is the exception: it keeps
// nothing written onto it, so writes onto it, and reads from it, destroy nothing of each
// other.
#pragma once

#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace orv {

// Which file a path names: its device and inode.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(FileIdentity const&) const = default;
};

// The file the path names now, symbolic links followed; none when it names nothing.
std::optional<FileIdentity> IdentityOf(std::string const& path);

// Whether the file keeps nothing of what is written onto it: a character device.
bool KeepsNothingWritten(struct stat const& info);

// Whether writing under `written` would destroy the file `read` names.
bool WriteDestroys(std::string const& written, std::string const& read);
// Whether two files written under these paths would be one file.
bool SameWrittenFile(std::string const& one, std::string const& other);

// The path where a write to `path` lands: the end of its chain of symbolic links, which
// may not exist yet. A link into /proc (such as /dev/fd/N) is not followed further: what
// it leads to is decided by the open descriptor, not by the text of the link.
std::string FollowLinks(std::string path);

// The absolute path of the place a write to `path` lands, every link in its folders
// resolved too; empty when that place cannot be found.
std::string WrittenPlace(std::string const& path);

}  // namespace orv
