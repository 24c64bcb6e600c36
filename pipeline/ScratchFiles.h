// Files a step of the run makes for its own use only: the copies an outside program
// works on, the files it writes beside them, R's script and draws, and folders such as
// the one R keeps its own temporary files in. They are removed when the step ends,
// whether it ends normally or by a failure that stops the run, and also by a signal
// that ends the run midway (SIGTERM, SIGINT, SIGHUP); a folder with all it holds.
#pragma once

#include <string>
#include <vector>

namespace qova {

class ScratchFiles {
public:
    // The files are registered before they are made; the object removes them when it
    // goes. A path that ends with "/" is a folder.
    explicit ScratchFiles(const std::vector<std::string>& paths);
    ~ScratchFiles();
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

private:
    std::vector<std::string> paths_;
    int first_slot_ = 0, slots_ = 0;  // where they are registered for a signal
};

// Removes every registered scratch file and folder: for a signal that ends the run
// (async-signal-safe).
void remove_scratch_files_on_signal();

}  // namespace qova
