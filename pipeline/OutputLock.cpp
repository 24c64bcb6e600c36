#include "OutputLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qova {

namespace {

void report_in_use(const std::string& folder)
{
    std::cout << "another qova run is using the output folder " << folder
              << ": wait for it to end or choose another output folder\n";
}

// Opens the lock file for writing, as NFS takes an exclusive lock only through such a
// descriptor, or for reading where the file is the user's and may not be written (the
// local file systems lock it all the same). The lock is the folder's own plain file: a
// link is not followed out of the folder, and a FIFO or device there is opened without
// waiting on it. The descriptor is passed on to the outside programs: the folder stays
// locked while any of them still runs, even after qova itself was killed.
int open_lock_file(const std::string& path)
{
    const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK;
    const int descriptor = open(path.c_str(), O_RDWR | flags, 0644);
    if (descriptor >= 0 || errno != EACCES)
        return descriptor;
    return open(path.c_str(), O_RDONLY | flags, 0644);
}

}  // namespace

OutputLock::OutputLock(const std::string& folder)
{
    const std::string path = folder + "qova.lock";
    const int file = open_lock_file(path);
    if (file < 0) {
        const int error = errno;
        if (error == ELOOP)
            std::cout << "the lock file " << path << " is a symbolic link: remove it\n";
        else
            std::cout << "cannot create the lock file " << path << ": " << std::strerror(error) << '\n';
        return;
    }
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        std::cout << "the lock file " << path << " is not a regular file: remove it\n";
        return;
    }
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(file);
        if (error == EWOULDBLOCK)
            report_in_use(folder);
        else
            std::cout << "cannot lock the output folder " << folder << ": " << std::strerror(error) << '\n';
        return;
    }
    // The folder's own lock, where its file system has one: NFS refuses to lock a folder
    // (a descriptor open for reading), and there the file's lock stands alone.
    const int held_folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (held_folder >= 0 && flock(held_folder, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(held_folder);
        if (error == EWOULDBLOCK) {
            close(file);
            report_in_use(folder);
            return;
        }
    } else if (held_folder >= 0) {
        folder_ = held_folder;
    }
    file_ = file;
}

OutputLock::~OutputLock()
{
    if (folder_ >= 0)
        close(folder_);
    if (file_ >= 0)
        close(file_);
}

}  // namespace qova
