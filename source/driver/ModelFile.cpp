/*
 * Gathers the output in memory and delivers it only on Commit, so a run that stops earlier has
 * written nothing to the target. An ordinary or not yet existing file is written under a temporary
 * name in the same folder and then renamed over the target. Descriptors, devices and pipes cannot
 * be replaced that way and are written directly. The constructor settles which route applies;
 * callers write to Stream and then call Commit, while Abandon clears away the output of a run that
 * gives none.
 */
#include "ModelFile.h"

#include "CmnDef.h"
#include "SameFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tupex4 {

namespace {

// Links that lead to further links this often are a loop.
constexpr int kMaxLinkHops = 40;

std::string Folder(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Name(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path the chain of symbolic links starting at `path` ends in; that path may not
// exist yet.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        // Some links report a size of 0, so a full-length buffer is used for them. The extra byte
        // reveals a link that grew since lstat: a result that fills the buffer may be cut off and
        // is not followed.
        std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4095) + 1);
        ssize_t const length = readlink(path.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return path;
        std::string const link(text.data(), static_cast<std::size_t>(length));
        // A relative link counts from the folder the link stands in: "b.pdb" read at "out/a.pdb"
        // leads to "out/b.pdb".
        path = link[0] == '/' ? link : Folder(path) + link;
    }
    return path;
}

// The number of the process's open descriptor that `path` names, or -1.
int NamedDescriptor(std::string const& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (std::string const prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        std::string const number = path.substr(prefix.size());
        // Nine digits at most keep the number within an int for atoi. "/dev/fd/3" gives 3, and
        // "/dev/fd/3x" gives -1.
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::atoi(number.c_str());
    }
    return -1;
}

// The permissions a newly created file gets under the process's umask.
mode_t DefaultFileMode() {
    // The mask can be read only by setting one, so it is cleared and then put back. A mask of 022
    // gives 0644.
    mode_t const mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A new empty file beside `target`, opened for writing; -1 with errno set on failure.
int CreateTemporary(std::string const& target, std::string& name) {
    // Sharing the target's folder keeps the later rename within one directory: "out/m.pdb" gives
    // "out/.m.pdb.XXXXXX". mkstemp fills in the X characters in place, hence the writable,
    // terminated copy.
    std::string const pattern = Folder(target) + "." + Name(target) + ".XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    int const descriptor = mkstemp(text.data());
    if (descriptor >= 0) name = text.data();
    return descriptor;
}

// The flush brings out errors that buffering hides from fwrite, such as a full disk.
bool WriteAll(std::FILE* file, char const* data, std::size_t size) {
    bool const written = size == 0 || std::fwrite(data, 1, size, file) == size;
    bool const flushed = std::fflush(file) == 0;
    return written && flushed && std::ferror(file) == 0;
}

}  // namespace

// descriptor_ is computed from path_, since the parameter has been moved from; path_ must
// therefore be declared before it in the class. Links are followed for the replacement route
// because a rename onto a link would replace the link itself instead of the file it leads to.
ModelFile::ModelFile(std::string path) : path_(std::move(path)), descriptor_(NamedDescriptor(path_)) {
    struct stat info {};
    direct_ = descriptor_ >= 0 ||
              (stat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
    target_ = direct_ ? path_ : FollowLinks(path_);
}

// The stream is closed before the buffer is freed, because closing a memory stream still writes to
// the buffer. temporary_ is non-empty here only if a replacement was begun and not renamed, and
// that leftover is removed.
ModelFile::~ModelFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

// An empty text means no obstacle was found. For the replacement route a temporary is created and
// removed again, which tests the folder without touching the target.
std::string ModelFile::Problem() const {
    struct stat info {};
    if (descriptor_ >= 0) {
        int const mode = fcntl(descriptor_, F_GETFL);
        if (mode < 0) return std::strerror(errno);
        return (mode & O_ACCMODE) == O_RDONLY ? std::strerror(EBADF) : std::string();
    }
    if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (direct_) return access(path_.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
    std::string name;
    int const descriptor = CreateTemporary(target_, name);
    if (descriptor < 0) return std::strerror(errno);
    close(descriptor);
    unlink(name.c_str());
    return {};
}

bool ModelFile::IsSameFileAs(std::string const& other) const { return SameFile(path_, other); }

std::FILE* ModelFile::Stream() {
    if (stream_ == nullptr) {
        stream_ = open_memstream(&buffer_, &size_);
        ORV_ASSERT_AS(stream_ != nullptr, "fout = fopen( output, \"wt\" )", "Tupex4_Exe",
                      "Can't open output file for writing " << path_ << " (" << std::strerror(errno) << ")");
    }
    return stream_;
}

void ModelFile::Commit() {
    // Going through Stream() means that a model with nothing written still produces an empty file.
    // The member is cleared before fclose so that the destructor cannot close the stream twice,
    // and buffer_ and size_ are final only after that close.
    std::FILE* const stream = Stream();
    stream_ = nullptr;
    bool const gathered = std::ferror(stream) == 0;
    bool const closed = std::fclose(stream) == 0;
    ORV_ASSERT_AS(gathered && closed, "fclose( fout ) == 0", "Tupex4_Exe", "Can't write the output file " << path_);
    if (direct_)
        WriteDirectly();
    else
        WriteReplacement();
}

void ModelFile::WriteReplacement() {
    int const descriptor = CreateTemporary(target_, temporary_);
    ORV_ASSERT_AS(descriptor >= 0, "fout = fopen( output, \"wt\" )", "Tupex4_Exe",
                  "Can't open output file for writing " << path_ << " (" << std::strerror(errno) << ")");
    // mkstemp creates files only their owner can access, so the usual permissions are set here.
    fchmod(descriptor, DefaultFileMode());
    std::FILE* const file = fdopen(descriptor, "w");
    if (file == nullptr) {
        int const error = errno;
        close(descriptor);
        ORV_RAISE("Tupex4_Exe", "Can't open output file for writing " << path_ << " (" << std::strerror(error) << ")");
    }
    bool const written = WriteAll(file, buffer_, size_);
    int const error = errno;
    bool const closed = std::fclose(file) == 0;
    ORV_ASSERT_AS(written && closed, "fclose( fout ) == 0", "Tupex4_Exe",
                  "Can't write the output file " << path_ << " (" << std::strerror(error) << ")");
    // The rename comes after the complete file is closed, so the target name leads to either the
    // old content or the whole new one.
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        int const rename_error = errno;
        ORV_RAISE("Tupex4_Exe", "Can't name the output file (" << std::strerror(rename_error) << ") " << path_);
    }
    // The temporary name no longer exists, so the destructor must have nothing to remove.
    temporary_.clear();
}

void ModelFile::WriteDirectly() {
    if (descriptor_ >= 0) return WriteToDescriptor();
    std::FILE* const file = std::fopen(path_.c_str(), "w");
    ORV_ASSERT_AS(file != nullptr, "fout = fopen( output, \"wt\" )", "Tupex4_Exe",
                  "Can't open output file for writing " << path_ << " (" << std::strerror(errno) << ")");
    bool const written = WriteAll(file, buffer_, size_);
    int const error = errno;
    bool const closed = std::fclose(file) == 0;
    ORV_ASSERT_AS(written && closed, "fclose( fout ) == 0", "Tupex4_Exe",
                  "Can't write the output file " << path_ << " (" << std::strerror(error) << ")");
}

void ModelFile::WriteToDescriptor() {
    // What the program printed before the model stays before it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::size_t done = 0;
    while (done < size_) {
        // One write may take only part of the data: if 4096 of 10000 bytes go out, the next call
        // starts at 4096 with 5904 left. An interrupted call is repeated, and a count of 0 raises
        // the error instead of looping forever. The descriptor stays open.
        ssize_t const count = write(descriptor_, buffer_ + done, size_ - done);
        if (count < 0 && errno == EINTR) continue;
        ORV_ASSERT_AS(count > 0, "fclose( fout ) == 0", "Tupex4_Exe",
                      "Can't write the output file " << path_ << " (" << std::strerror(errno) << ")");
        done += static_cast<std::size_t>(count);
    }
}

void ModelFile::Abandon() const {
    struct stat info {};
    if (descriptor_ >= 0) return;
    if (direct_) {
        // Opening without blocking succeeds only when a reader waits; closing ends its read.
        if (stat(path_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
            int const descriptor = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (descriptor >= 0) close(descriptor);
        }
        return;
    }
    // lstat does not follow links, so only a regular file standing at target_ itself is deleted.
    if (lstat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(target_.c_str());
}

}  // namespace Tupex4
