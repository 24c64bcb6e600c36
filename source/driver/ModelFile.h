// The output model file. The model is gathered in memory and written out whole once
// complete: a regular file (also one reached through symbolic links, which stay as they
// are) is replaced by renaming a temporary file written beside it, and a FIFO, a
// terminal or another device is written directly. A path that names one of the
// process's open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is
// written through that descriptor, as the shell opened it: a redirection to a regular
// file, also one that appends, keeps what the file held and the program's own messages.
// A run that stops midway thus leaves no partial model anywhere.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace Tupex4 {

class ModelFile {
public:
    // Finds what the path names, following symbolic links; creates nothing.
    explicit ModelFile(std::string path);
    // Whatever was not committed is dropped.
    ~ModelFile();
    ModelFile(ModelFile const&) = delete;
    ModelFile& operator=(ModelFile const&) = delete;

    // Why the model could not be written under the path, in the system's words; empty
    // when it can. A regular file is tried by creating (and removing) a temporary file
    // in its folder.
    std::string Problem() const;
    // Whether `other` names the very file the path names (same device and inode).
    bool IsSameFileAs(std::string const& other) const;

    // The stream the model is written to; raises an error text when none can be made.
    std::FILE* Stream();
    // Writes the model out under the path; raises an error text when that fails.
    void Commit();
    // For a run that failed: removes an earlier regular file under the path, so that it
    // cannot pass for this run's model. A reader already waiting on a FIFO gets an empty
    // end instead of waiting for ever; devices are left alone.
    void Abandon() const;

private:
    void WriteReplacement();
    void WriteDirectly();
    void WriteToDescriptor();

    std::string path_;    // as given
    std::string target_;  // the regular file the path leads to, links followed
    bool direct_ = false;  // a FIFO, terminal or other device: written in place
    int descriptor_ = -1;  // the open descriptor the path names, or -1
    std::FILE* stream_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::string temporary_;
};

}  // namespace Tupex4
