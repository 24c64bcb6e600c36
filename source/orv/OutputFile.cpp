#include "OutputFile.h"

#include "CmnDef.h"
#include "Random.h"
#include "SameFile.h"
#include "WriteSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

namespace orv {

namespace {

std::string Folder(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string Name(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor number a path spells out (/dev/stdout, /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N), or -1; only a preference among descriptors that reach one file.
int SpeltDescriptor(std::string const& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (std::string const prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        std::string const number = path.substr(prefix.size());
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::atoi(number.c_str());
    }
    return -1;
}

// The standard descriptors that were closed when the program started (and now hold
// /dev/null, so that no file the run opens takes their number); they take no output.
bool closed_at_start[3] = {};

// The process's open descriptors.
std::vector<int> OpenDescriptors() {
    std::vector<int> found;
    if (DIR* folder = opendir("/proc/self/fd")) {
        int const own = dirfd(folder);
        while (dirent const* entry = readdir(folder)) {
            char* end = nullptr;
            long const number = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && number != own) found.push_back(static_cast<int>(number));
        }
        closedir(folder);
        return found;
    }
    for (int number = 0; number < 1024; ++number)
        if (fcntl(number, F_GETFD) >= 0) found.push_back(number);
    return found;
}

// The open descriptor, writable, on the file `info` describes; -1 when there is none.
// Of several, the one the path spells out, else standard output, standard error, the lowest.
int WritableDescriptorOn(struct stat const& info, int spelt) {
    std::vector<int> reaching;
    for (int const number : OpenDescriptors()) {
        if (number < 3 && closed_at_start[number]) continue;
        struct stat open {};
        int const flags = fcntl(number, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || fstat(number, &open) != 0) continue;
        if (open.st_dev == info.st_dev && open.st_ino == info.st_ino) reaching.push_back(number);
    }
    if (reaching.empty()) return -1;
    for (int const preferred : {spelt, 1, 2})
        if (std::find(reaching.begin(), reaching.end(), preferred) != reaching.end()) return preferred;
    return *std::min_element(reaching.begin(), reaching.end());
}

// Whether the descriptor is open on the very file that the standard (or other) descriptor
// `number` is open on; a standard descriptor closed at the start is open on nothing.
bool OnTheFileOf(int descriptor, int number) {
    if (descriptor < 0 || (number >= 0 && number < 3 && closed_at_start[number])) return false;
    struct stat written {};
    struct stat open {};
    return fstat(descriptor, &written) == 0 && fstat(number, &open) == 0 && written.st_dev == open.st_dev &&
           written.st_ino == open.st_ino;
}

// Whether the folder is one of the kernel's (/proc, /sys and their kind): its files are
// switches and views of the running system, never a place for data.
bool KernelFiles(std::string const& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC: return true;
    default: return false;
    }
}

// Whether the file is a mount point of its own (a bind-mounted file), which no rename
// can replace.
bool MountPoint(std::string const& path, struct stat const& info, struct stat const& folder) {
    struct statx extended {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &extended) == 0 &&
        (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return info.st_dev != folder.st_dev;
}

// The inode flags (immutable, append only) of a folder; 0 when they cannot be read.
long FolderFlags(std::string const& folder) {
    int const descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return 0;
    long flags = 0;
    if (ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
    close(descriptor);
    return flags;
}

bool InGroup(gid_t group) {
    if (group == getegid()) return true;
    int const count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    int const filled = getgroups(count, groups.data());
    return filled > 0 && std::find(groups.begin(), groups.begin() + filled, group) != groups.begin() + filled;
}

// A new empty file with a short name of its own in the folder, opened for writing, created
// with `mode` as the system gives it (the process's umask or the folder's default access
// control list applied): the name stays short whatever the target's name, so that any name
// the system takes works. -1 with errno set on failure.
int CreateTemporary(int folder, std::string& name, mode_t mode) {
    static char const letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            for (unsigned char& byte : random) byte = static_cast<unsigned char>(rnd_value());
        }
        std::string candidate = ".tpx.";
        for (unsigned char const byte : random) candidate += letters[byte % (sizeof letters - 1)];
        int const descriptor = openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            name = candidate;
            return descriptor;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool WriteAll(int descriptor, char const* data, std::size_t size, off_t offset = -1) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t const count = offset < 0 ? write(descriptor, data + done, size - done)
                                         : pwrite(descriptor, data + done, size - done,
                                                  offset + static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Gives the open file the extended attributes of `source` (its access control list, the
// user's own attributes), so that a replacement grants what the earlier file granted.
// The system's security labels are the system's to set. False, errno set, on failure.
bool CopyAttributes(std::string const& source, int descriptor) {
    ssize_t const length = listxattr(source.c_str(), nullptr, 0);
    if (length <= 0) return true;
    std::vector<char> names(static_cast<std::size_t>(length));
    ssize_t const filled = listxattr(source.c_str(), names.data(), names.size());
    if (filled < 0) return false;
    for (char const* name = names.data(); name < names.data() + filled; name += std::strlen(name) + 1) {
        if (std::strncmp(name, "security.", 9) == 0) continue;
        ssize_t const size = getxattr(source.c_str(), name, nullptr, 0);
        if (size < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(size));
        if (getxattr(source.c_str(), name, value.data(), value.size()) != size ||
            fsetxattr(descriptor, name, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Closes a descriptor written to; the error number of the first failure, the write's
// (`written` false, errno set) or the close's; 0 when both succeeded.
int Close(int descriptor, bool written) {
    int const error = errno;
    bool const closed = close(descriptor) == 0;
    if (!written) return error;
    return closed ? 0 : errno;
}

// Files staged beside their places (replacements, and the probes of folders), which a
// signal that ends the run must not leave behind: the handler removes them and then ends
// the run as the signal would have.
constexpr std::size_t kMaxStaged = 16;
constexpr int kClaimed = -2;  // the folder of a slot taken whose name is being written
struct StagedName {
    std::atomic<int> folder{-1};
    char name[32] = {};
};
StagedName staged[kMaxStaged];

// A staged file exists from its creation on, but the handler knows of it only once it is
// remembered, and any thread of the process may run the handler. So the threads between
// the two are counted, and a signal that comes while one is there is only noted: the
// last of them to leave carries it out once its file is remembered. Each side writes its
// own word before it reads the other's, all sequentially consistent, so that the two
// cannot both miss each other: the handler sees a creation underway, or the creating
// thread sees the signal.
std::atomic<int> creations_underway{0};
std::atomic<int> noted_signal{0};

// Removes the staged files and ends the process by the signal's default action. The
// signal is let through at once, also in a thread that holds it back (a handler holds
// its own signal back).
void RemoveStagedAndEnd(int signal_number) {
    for (StagedName& entry : staged) {
        int const folder = entry.folder.load();
        if (folder >= 0) unlinkat(folder, entry.name, 0);
    }
    std::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal_number);
}

extern "C" void OnEndingSignal(int signal_number) {
    int none = 0;
    noted_signal.compare_exchange_strong(none, signal_number);
    if (creations_underway.load() == 0) RemoveStagedAndEnd(signal_number);
}

}  // namespace

void RemoveStagedFilesOnEndingSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int const signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU}) {
        struct sigaction current {};
        // A signal the caller had ignored (nohup) stays ignored.
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction wanted {};
        wanted.sa_handler = OnEndingSignal;
        sigemptyset(&wanted.sa_mask);
        // The handler returns only while a file is being created, and the thread it
        // interrupted goes on until that creation ends the run.
        wanted.sa_flags = SA_RESTART;
        sigaction(signal_number, &wanted, nullptr);
    }
}

namespace {

// Remembers a staged name for the signal handler; the slot, or -1 when all are taken.
int RememberStaged(int folder, std::string const& name) {
    for (std::size_t slot = 0; slot < kMaxStaged; ++slot) {
        int free = -1;
        if (!staged[slot].folder.compare_exchange_strong(free, kClaimed)) continue;
        std::strncpy(staged[slot].name, name.c_str(), sizeof staged[slot].name - 1);
        staged[slot].folder.store(folder);
        return static_cast<int>(slot);
    }
    return -1;
}

void ForgetStaged(int slot) {
    if (slot >= 0) staged[slot].folder.store(-1);
}

// Ends a creation counted in creations_underway, and with it the run when an ending
// signal came meanwhile: the last creation to end removes the staged files, whose names
// are all remembered then, and ends the run; one that another creation outlasts waits for
// that end.
void EndCreation() {
    bool const last = creations_underway.fetch_sub(1) == 1;
    int const signal_number = noted_signal.load();
    if (signal_number == 0) return;
    if (last) RemoveStagedAndEnd(signal_number);
    for (;;) pause();
}

// Creates a staged file as CreateTemporary does, and remembers it for the signal handler
// in `slot` (-1 when no slot is free) before any ending signal can take effect. A run an
// ending signal is ending creates nothing more.
int CreateStaged(int folder, std::string& name, mode_t mode, int& slot) {
    slot = -1;
    creations_underway.fetch_add(1);
    int descriptor = -1;
    if (noted_signal.load() == 0) {
        descriptor = CreateTemporary(folder, name, mode);
        if (descriptor >= 0) slot = RememberStaged(folder, name);
    }
    EndCreation();
    return descriptor;
}

}  // namespace

void TakeClosedStandardDescriptors() {
    for (int number = 0; number < 3; ++number) {
        if (fcntl(number, F_GETFD) >= 0) continue;
        int const descriptor = open("/dev/null", O_RDWR | O_NOCTTY);
        if (descriptor < 0) continue;
        if (descriptor != number) {
            dup2(descriptor, number);
            close(descriptor);
        }
        closed_at_start[number] = true;
    }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) { Decide(); }

OutputFile::~OutputFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
    DropStaged();
    if (folder_ >= 0) close(folder_);
}

void OutputFile::Refuse(std::string reason) {
    route_ = Route::Refused;
    problem_ = std::move(reason);
}

void OutputFile::Decide() {
    std::string const name = Name(path_);
    if (path_.empty()) return Refuse(std::strerror(ENOENT));
    struct stat info {};
    if (name.empty() || name == "." || name == "..") {
        // A name that can only be a folder's: the folder itself, or a file spelt as one.
        bool const file = stat(path_.substr(0, path_.find_last_not_of('/') + 1).c_str(), &info) == 0 &&
                          !S_ISDIR(info.st_mode);
        return Refuse(std::strerror(file ? ENOTDIR : EISDIR));
    }
    descriptor_ = DescriptorReached(path_);
    if (descriptor_ >= 0) {
        route_ = Route::Descriptor;
        return;
    }
    target_ = FollowLinks(path_);
    name_ = Name(target_);
    if (name_.empty() || name_ == "." || name_ == "..") return Refuse(std::strerror(EISDIR));
    // A descriptor spelt out but not open for writing, or another of the kernel's files.
    std::string const place = WrittenPlace(Folder(target_));
    if (place == "/proc" || place.starts_with("/proc/") || KernelFiles(Folder(target_)))
        return Refuse(SpeltDescriptor(path_) >= 0 || target_.find("/fd/") != std::string::npos
                          ? std::strerror(EBADF)
                          : "a file of the running system, not one for data");
    struct stat target {};
    bool const exists = stat(target_.c_str(), &target) == 0;
    int const missing = errno;
    if (!exists && missing != ENOENT) return Refuse(std::strerror(missing));
    if (exists && S_ISDIR(target.st_mode)) return Refuse(std::strerror(EISDIR));
    if (exists && S_ISBLK(target.st_mode)) return Refuse("a block device, which a model would overwrite");
    if (exists && S_ISSOCK(target.st_mode)) return Refuse(std::strerror(ENXIO));
    if (exists && !S_ISREG(target.st_mode)) {
        route_ = Route::Direct;
        if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) Refuse(std::strerror(errno));
        return;
    }
    DecideRegular(target, exists);
}

void OutputFile::DecideRegular(struct stat const& target, bool exists) {
    earlier_ = exists;
    if (exists) {
        // What a shell redirect would refuse is refused: the file must open for writing.
        int const probe = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) return Refuse(std::strerror(errno));
        close(probe);
        owner_ = target.st_uid;
        group_ = target.st_gid;
        mode_ = target.st_mode & 07777;
        found_ = target;
    }
    std::string const folder = Folder(target_);
    struct stat folder_info {};
    int reason = 0;
    if (stat(folder.c_str(), &folder_info) != 0 || faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        reason = errno;
    else if ((FolderFlags(folder) & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
        reason = EPERM;
    bool const root = geteuid() == 0;
    bool replaceable = reason == 0;
    if (replaceable && exists) {
        bool const sticky_blocked = (folder_info.st_mode & S_ISVTX) != 0 && !root && target.st_uid != geteuid() &&
                                    folder_info.st_uid != geteuid();
        bool const keeps_owner = root || (target.st_uid == geteuid() && InGroup(target.st_gid));
        replaceable = !sticky_blocked && keeps_owner && !MountPoint(target_, target, folder_info);
    }
    if (replaceable) {
        folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        std::string probe;
        int slot = -1;
        int const descriptor = folder_ < 0 ? -1 : CreateStaged(folder_, probe, 0600, slot);
        if (descriptor < 0) {
            reason = errno;
            replaceable = false;
        } else {
            close(descriptor);
            unlinkat(folder_, probe.c_str(), 0);
            ForgetStaged(slot);
        }
    }
    if (replaceable) {
        route_ = Route::Replace;
        return;
    }
    if (!exists) return Refuse(std::strerror(reason != 0 ? reason : EACCES));
    route_ = Route::InPlace;
}

bool OutputFile::Destroys(std::string const& read) const { return WriteDestroys(path_, read); }

bool OutputFile::WritesOnto(int number) const { return route_ == Route::Descriptor && OnTheFileOf(descriptor_, number); }

int DescriptorReached(std::string const& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
    return WritableDescriptorOn(info, SpeltDescriptor(path));
}

bool PathWritesOnto(std::string const& path, int number) { return OnTheFileOf(DescriptorReached(path), number); }

std::FILE* OutputFile::Stream() {
    if (stream_ == nullptr) {
        // The content is gathered in memory, which is all such a stream can lack.
        stream_ = open_memstream(&buffer_, &size_);
        if (stream_ == nullptr) throw std::bad_alloc();
    }
    return stream_;
}

void OutputFile::Gather() {
    if (stream_ != nullptr) {
        std::FILE* const stream = stream_;
        stream_ = nullptr;
        bool const gathered = std::ferror(stream) == 0;
        bool const closed = std::fclose(stream) == 0;
        if (!gathered || !closed) throw std::bad_alloc();
    }
}

void OutputFile::Stage() {
    Gather();
    if (route_ != Route::Replace || !temporary_.empty()) return;
    WriteSignalsHeld const signals;
    // A replacement takes the earlier file's mode, owner and attributes; a new file is
    // created with the mode any new file of the process gets, which the system gives it
    // without the process's umask being read or changed.
    int const descriptor = CreateStaged(folder_, temporary_, earlier_ ? 0600 : 0666, staged_slot_);
    if (descriptor < 0) FailToOpen(std::strerror(errno), __LINE__);
    bool kept = true;
    if (earlier_ && (owner_ != geteuid() || group_ != getegid()))
        kept = fchown(descriptor, geteuid() == 0 ? owner_ : static_cast<uid_t>(-1), group_) == 0;
    if (earlier_) kept = fchmod(descriptor, mode_) == 0 && kept;
    if (earlier_) kept = kept && CopyAttributes(target_, descriptor);
    int error = kept ? 0 : errno;
    bool const written = kept && WriteAll(descriptor, buffer_, size_);
    if (kept && !written) error = errno;
    bool const closed = close(descriptor) == 0;
    if (written && !closed) error = errno;
    if (kept && written && closed) return;
    DropStaged();
    FailToWrite(error, __LINE__);
}

void OutputFile::Commit() {
    WriteSignalsHeld const signals;
    Stage();
    switch (route_) {
    case Route::Replace: WriteReplacement(); break;
    case Route::InPlace: WriteInPlace(); break;
    case Route::Direct: WriteDirectly(); break;
    case Route::Descriptor: WriteToDescriptor(); break;
    case Route::Refused: FailToOpen(problem_, __LINE__);
    }
    committed_ = true;
}

template <typename Step>
std::string OutputFile::Attempt(Step const& step) {
    try {
        step();
        return {};
    } catch (char const*) {
        return reason_;
    } catch (std::bad_alloc const&) {
        return "Can't write the output file " + path_ + " (" + std::strerror(ENOMEM) + ")";
    }
}

std::string OutputFile::TryCommit() {
    return Attempt([this] { Commit(); });
}

std::string OutputFile::TryStage() {
    return Attempt([this] {
        if (route_ == Route::Refused) FailToOpen(problem_, __LINE__);
        Stage();
    });
}

// The failures of the system met while a file is written (a full disk, a file-size limit,
// a reader gone from a pipe, no descriptor left, a folder removed meanwhile) are sentences
// naming the file and the system's reason, never a failed check.
void OutputFile::Fail(std::string const& message, unsigned line) {
    reason_ = message;
    RaiseError(message, nullptr, "Tupex4_Exe", line);
}

void OutputFile::FailToOpen(std::string const& reason, unsigned line) {
    Fail("Can't open output file for writing \"" + path_ + "\" (" + reason + ")", line);
}

void OutputFile::FailToWrite(int error, unsigned line) {
    Fail("Can't write the output file " + path_ + " (" + std::strerror(error) + ")", line);
}

void OutputFile::DropStaged() {
    if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    ForgetStaged(staged_slot_);
    staged_slot_ = -1;
}

void OutputFile::WriteReplacement() {
    if (renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        int const error = errno;
        DropStaged();
        FailToWrite(error, __LINE__);
    }
    temporary_.clear();
    ForgetStaged(staged_slot_);
    staged_slot_ = -1;
}

void OutputFile::WriteInPlace() {
    int const descriptor = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) FailToOpen(std::strerror(errno), __LINE__);
    // The room first: a disk too full for the whole content leaves the file as it was.
    if (size_ > 0 && fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size_)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        int const error = errno;
        close(descriptor);
        FailToWrite(error, __LINE__);
    }
    bool const written = WriteAll(descriptor, buffer_, size_, 0) && ftruncate(descriptor, static_cast<off_t>(size_)) == 0;
    if (int const error = Close(descriptor, written); error != 0) FailToWrite(error, __LINE__);
}

void OutputFile::WriteDirectly() {
    int const descriptor = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) FailToOpen(std::strerror(errno), __LINE__);
    if (int const error = Close(descriptor, WriteAll(descriptor, buffer_, size_)); error != 0)
        FailToWrite(error, __LINE__);
}

void OutputFile::WriteToDescriptor() {
    // What the program printed before the content stays before it.
    std::fflush(stdout);
    std::fflush(stderr);
    if (!WriteAll(descriptor_, buffer_, size_)) FailToWrite(errno, __LINE__);
}

void OutputFile::Abandon() {
    if (committed_) return;
    DropStaged();
    struct stat info {};
    if (route_ == Route::Direct) {
        // Opening without blocking succeeds only when a reader waits; closing ends its read.
        if (stat(target_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
            int const descriptor = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0) close(descriptor);
        }
        return;
    }
    // Only the very file found at the start, as it was then: whatever another run or user
    // has put under the name since (a new file renamed over it, new content) stays.
    if (route_ == Route::Replace && earlier_ && fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_dev == found_.st_dev && info.st_ino == found_.st_ino &&
        info.st_size == found_.st_size && info.st_mtim.tv_sec == found_.st_mtim.tv_sec &&
        info.st_mtim.tv_nsec == found_.st_mtim.tv_nsec)
        unlinkat(folder_, name_.c_str(), 0);
}

}  // namespace orv
