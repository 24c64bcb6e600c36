#include "ScratchFiles.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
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

// Folders inside a scratch folder are removed this many levels deep on a signal.
constexpr int kDeepestFolder = 8;

void empty_folder(int folder, int depth);

// Removes the entry of the open folder, a folder with everything in it; whether it went.
bool remove_entry(int folder, const char* name, int depth)
{
    if (unlinkat(folder, name, 0) == 0)
        return true;
    if (depth >= kDeepestFolder)
        return false;
    const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    empty_folder(inner, depth + 1);
    close(inner);
    return unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

// Removes everything in the open folder with system calls alone, as a signal handler
// may make them; the folder is read again from its start while entries go, as reading
// on while they do may pass some by.
void empty_folder(int folder, int depth)
{
    alignas(dirent64) char buffer[4096];
    for (bool removed = true; removed;) {
        removed = false;
        lseek(folder, 0, SEEK_SET);
        ssize_t got = 0;
        while ((got = getdents64(folder, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    removed = remove_entry(folder, entry->d_name, depth) || removed;
            }
    }
}

bool is_folder(const char* path)
{
    const std::size_t length = std::strlen(path);
    return length > 0 && path[length - 1] == '/';
}

void remove_on_signal(const char* path)
{
    if (!is_folder(path)) {
        unlink(path);
        return;
    }
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    empty_folder(folder, 1);
    close(folder);
    rmdir(path);
}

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
    for (const auto& path : paths_) {
        std::error_code ignored;
        if (is_folder(path.c_str()))
            std::filesystem::remove_all(path, ignored);
        else
            unlink(path.c_str());
    }
}

void remove_scratch_files_on_signal()
{
    for (int slot = 0; slot < registered_count; ++slot)
        remove_on_signal(registered[slot]);
}

}  // namespace qova
