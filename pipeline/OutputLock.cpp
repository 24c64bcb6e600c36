#include "OutputLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qova {

OutputLock::OutputLock(const std::string& folder)
{
    const std::string path = folder + "qova.lock";
    // Passed on to the outside programs: the folder stays locked while any of them
    // still runs, even after qova itself was killed.
    // The lock is the folder's own plain file: a link is not followed out of the folder,
    // and a FIFO or device there is refused without waiting on it.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ELOOP)
            std::cout << "the lock file " << path << " is a symbolic link: remove it\n";
        else
            std::cout << "cannot create the lock file " << path << ": " << std::strerror(error) << '\n';
        return;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        std::cout << "the lock file " << path << " is not a regular file: remove it\n";
        return;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(descriptor);
        if (error == EWOULDBLOCK)
            std::cout << "another qova run is using the output folder " << folder
                      << ": wait for it to end or choose another output folder\n";
        else
            std::cout << "cannot lock the output folder " << folder << ": " << std::strerror(error) << '\n';
        return;
    }
    descriptor_ = descriptor;
}

OutputLock::~OutputLock()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

}  // namespace qova
