// One run at a time per output folder: the stages share scratch files there, so a
// second run on the same folder would spoil the first. A run holds an exclusive
// lock on the file "qova.lock" in the folder for as long as it lives, and so does
// every program it starts (they inherit the lock), for as long as they live: the
// system releases it once qova and all its programs have ended, however they end.
// The file is created empty when missing, never written and never removed.
#pragma once

#include <string>

namespace qova {

class OutputLock {
public:
    // Takes the lock of the folder (which ends with "/") without waiting; held()
    // tells whether it was taken, and when not, why has been printed.
    explicit OutputLock(const std::string& folder);
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

}  // namespace qova
