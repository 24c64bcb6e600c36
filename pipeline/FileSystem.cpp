#include "FileSystem.h"

#include "RunStopped.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qova {

namespace {

[[noreturn]] void cannot_write(const std::string& path, int error)
{
    throw RunStopped("cannot write " + path + ": " + std::strerror(error));
}

// Writes all of the text to the descriptor; the system's error number when it cannot.
int write_all(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

WriteWatch* watching = nullptr;

// Tells the watch of the path as the object is made and as it goes.
class Watched {
public:
    explicit Watched(const std::string& path) : path_(path)
    {
        if (watching)
            watching->before(path_);
    }
    ~Watched()
    {
        if (watching)
            watching->after(path_);
    }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

private:
    const std::string& path_;
};

}  // namespace

void watch_writes(WriteWatch* watch)
{
    watching = watch;
}

void make_dir(const std::string& path)
{
    const Watched made(path);
    if (mkdir(path.c_str(), 0755) == 0)
        return;
    const int error = errno;
    struct stat existing {};
    if (error == EEXIST && stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return;
    throw RunStopped("cannot create the folder " + path + ": " + std::strerror(error));
}

bool read_whole(const std::string& path, std::string& text)
{
    // Read by hand: a stream copy would take memory that runs out midway for the end of
    // the file, and a copy cut short would pass for the whole one.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string contents;
    char buffer[65536];
    ssize_t got = 0;
    try {
        while ((got = read(fd, buffer, sizeof buffer)) != 0) {
            if (got > 0)
                contents.append(buffer, static_cast<std::size_t>(got));
            else if (errno != EINTR)
                break;
        }
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    if (got < 0)
        return false;
    text = std::move(contents);
    return true;
}

bool copy_file(const std::string& from, const std::string& to)
{
    std::string text;
    if (!read_whole(from, text))
        return false;
    write_text(to, text);
    return true;
}

bool move_file(const std::string& from, const std::string& to)
{
    const Watched replaced(to);
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        if (watching)
            watching->after(from);
        return true;
    }
    const int error = errno;
    if (access(from.c_str(), F_OK) != 0)
        return false;
    // A rename across file systems fails; copy and remove instead.
    if (error != EXDEV)
        cannot_write(to, error);
    if (!copy_file(from, to))
        return false;
    const bool removed = remove_file(from);
    if (watching)
        watching->after(from);
    return removed;
}

bool remove_file(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

FoundFile find_regular_file(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true,
            static_cast<unsigned long long>(info.st_dev),
            static_cast<unsigned long long>(info.st_ino),
            static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec),
            static_cast<long long>(info.st_mtim.tv_nsec)};
}

void remove_if_unchanged(const std::string& path, const FoundFile& found)
{
    const FoundFile now = find_regular_file(path);
    if (found.found && now.found && now.device == found.device && now.inode == found.inode &&
        now.size == found.size && now.seconds == found.seconds && now.nanoseconds == found.nanoseconds)
        unlink(path.c_str());
}

namespace {

// The temporary file being written, for a signal handler to remove: the name is copied
// while `being_written` is 0, so a handler never sees half a name.
char part_being_written[PATH_MAX + 8];
volatile sig_atomic_t being_written = 0;

}  // namespace

void remove_file_being_written()
{
    if (being_written)
        unlink(part_being_written);
}

void write_text(const std::string& path, const std::string& text)
{
    // The temporary name is made anew, never followed: whatever stands there (a link
    // left in the folder included) is removed, not written through.
    const Watched written(path);
    const std::string part = path + kWritingSuffix;
    const bool remembered = part.size() < sizeof part_being_written;
    if (remembered) {
        part.copy(part_being_written, part.size());
        part_being_written[part.size()] = '\0';
    }
    being_written = remembered;
    unlink(part.c_str());
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        being_written = 0;
        cannot_write(path, error);
    }
    int error = write_all(fd, text);
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(part.c_str(), path.c_str()) != 0)
        error = errno;
    being_written = 0;
    if (error != 0) {
        unlink(part.c_str());
        cannot_write(path, error);
    }
}

void write_lines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + '\n';
    write_text(path, text);
}

}  // namespace qova
