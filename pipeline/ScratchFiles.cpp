#include "ScratchFiles.h"

#include <climits>
#include <csignal>
#include <unistd.h>

namespace qova {

namespace {

// The names a signal handler removes, copied in before the count that makes them
// visible, so a handler never sees half a name. Steps nest a few deep at most (the
// draws of a residue inside the annealing); a name that does not fit is removed only
// when its step ends.
constexpr int kSlots = 16;
char registered[kSlots][PATH_MAX];
volatile sig_atomic_t registered_count = 0;

}  // namespace

ScratchFiles::ScratchFiles(const std::vector<std::string>& paths) : paths_(paths)
{
    first_slot_ = registered_count;
    for (const auto& path : paths_) {
        const int slot = first_slot_ + slots_;
        if (slot >= kSlots || path.size() >= PATH_MAX)
            continue;
        path.copy(registered[slot], path.size());
        registered[slot][path.size()] = '\0';
        ++slots_;
        registered_count = slot + 1;
    }
}

ScratchFiles::~ScratchFiles()
{
    registered_count = first_slot_;
    for (const auto& path : paths_)
        unlink(path.c_str());
}

void remove_scratch_files_on_signal()
{
    for (int slot = 0; slot < registered_count; ++slot)
        unlink(registered[slot]);
}

}  // namespace qova
