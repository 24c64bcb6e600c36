// One run at a time per output folder: the stages share scratch files there, so a
// second run on the same folder would spoil the first. A run holds an exclusive lock
// on the folder itself and one on the file "qova.lock" in it for as long as it lives,
// and so does every program it starts (they inherit the locks), for as long as they
// live: the system releases them once qova and all its programs have ended, however
// they end. The folder's lock cannot be lost by removing a file (a user who takes
// qova.lock for a stale one); the file's lock holds where a folder cannot be locked
// (NFS locks files, and only through a descriptor open for writing, which a folder
// cannot have). The file is created empty when missing, opened for writing but never
// written (a user's own text under that name stays as it is) and never removed.
#pragma once

#include <string>

namespace qova {

class OutputLock {
public:
    // Takes the locks of the folder (which ends with "/") without waiting; held() tells
    // whether they were taken, and when not, why has been printed.
    explicit OutputLock(const std::string& folder);
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    bool held() const { return file_ >= 0; }

private:
    int file_ = -1, folder_ = -1;
};

}  // namespace qova
