// One file the run writes: the model, the interaction-graph file and its companion, or
// the workspace file. Its content is gathered in memory and written out whole at the end
// of the run. How it will be written is decided when the object is made, before anything
// is loaded, and the final write does exactly what was decided:
// - a path that reaches one of the process's open descriptors, however it is spelt
//   (/dev/fd/N, a link to it, /proc/thread-self/fd/N, or the very file the descriptor is
//   open on), is written through that descriptor, as the shell opened it: a redirection
//   that appends keeps what the file held and the program's own messages;
// - a FIFO, a terminal or another character device is written directly;
// - a regular file (also one reached through symbolic links, which stay as they are) or
//   a new one is replaced by renaming a complete temporary file beside it; the
//   replacement keeps the earlier file's mode, owner, group and access control list;
// - a regular file that such a rename could not replace while keeping all that (a
//   bind-mounted file, another user's file in a sticky folder, a file in a folder the
//   user may not change, a file of another owner) is written in place, its room taken
//   first, so that a full disk leaves it as it was;
// - anything else is refused with the reason: a file the user may not write (as a shell
//   redirect would refuse it), a folder, a block device, a socket, a file of the kernel.
// A write that meets a pipe whose reader has gone or the file-size limit fails with that
// reason ("Broken pipe", "File too large") instead of ending the process by the signal
// it raises (WriteSignalsHeld), and a new file gets the mode the system gives any new
// file of the process: the process's umask and signal actions are left as they are.
// A run that stops midway thus leaves no partial file anywhere; in a program that asks
// for it (RemoveStagedFilesOnEndingSignals), a signal that ends it removes a staged
// replacement too.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace orv {

class OutputFile {
public:
    // Decides how the path will be written; creates nothing that stays.
    explicit OutputFile(std::string path);
    // Whatever was not committed is dropped.
    ~OutputFile();
    OutputFile(OutputFile const&) = delete;
    OutputFile& operator=(OutputFile const&) = delete;

    std::string const& Path() const { return path_; }
    // Why the file could not be written under the path, in the system's words; empty
    // when it can.
    std::string const& Problem() const { return problem_; }
    // Whether writing the file would destroy the file `read` names: the very file the path
    // names (same device and inode), unless that is a character device (WriteDestroys).
    bool Destroys(std::string const& read) const;
    // Whether the file is written through an open descriptor of the process.
    bool ThroughDescriptor() const { return route_ == Route::Descriptor; }
    // Whether the file is written through a descriptor onto the very file that `number`
    // is open on (a model sent to standard output, 1, by /dev/fd/1, by a link to it, or
    // by the name of the file that `> file` opened).
    bool WritesOnto(int number) const;
    // Whether the file is replaced by renaming a complete copy staged beside it.
    bool ReplacedWhole() const { return route_ == Route::Replace; }

    // The stream the content is gathered in, in memory: throws std::bad_alloc when the
    // memory for it runs out (here or when it is staged).
    std::FILE* Stream();
    // Writes a complete replacement beside a file that is replaced; the file itself is
    // not touched yet. When that fails (nothing is left then) raises an error text that
    // names the path and the system's reason, and nothing else.
    void Stage();
    // Writes the content out under the path, staging it first when not done yet; a
    // failure raises an error text as Stage does.
    void Commit();
    // As Commit, for a caller that reports a failure itself: why the content could not be
    // written, as the error text says it (naming the path and the system's reason) without
    // the error frame; empty when it was written.
    std::string TryCommit();
    // As Stage, for a caller that reports a failure itself, and for a path that is
    // refused too: why the content could not be written, as TryCommit says it; empty when
    // it can be committed.
    std::string TryStage();
    // For a run that failed, unless this file was committed already: drops a staged
    // replacement and removes an earlier regular file that would have been replaced, so
    // that it cannot pass for this run's, but only while it is still the very file found
    // when the object was made (same device and inode, size and modification time, checked
    // again just before removing it): a file another run wrote there since stays. A reader
    // already waiting on a FIFO gets an empty end instead of waiting for ever; files
    // written in place, devices and descriptors are left alone.
    void Abandon();

private:
    enum class Route { Refused, Descriptor, Direct, Replace, InPlace };

    void Decide();
    void DecideRegular(struct stat const& target, bool exists);
    void Refuse(std::string reason);
    void Gather();
    void WriteReplacement();
    void WriteInPlace();
    void WriteDirectly();
    void WriteToDescriptor();
    void DropStaged();
    // Runs a step that raises as Commit does; its failure as TryCommit says it.
    template <typename Step>
    std::string Attempt(Step const& step);
    // Raise the error text of a failed write, keeping its reason for TryCommit.
    [[noreturn]] void Fail(std::string const& message, unsigned line);
    [[noreturn]] void FailToOpen(std::string const& reason, unsigned line);
    [[noreturn]] void FailToWrite(int error, unsigned line);

    std::string path_;    // as given
    std::string target_;  // the place the path leads to, links followed
    std::string name_;    // the file name of the target within its folder
    Route route_ = Route::Refused;
    std::string problem_;
    std::string reason_;  // why the last write failed, as its error text says
    int descriptor_ = -1;  // the open descriptor the path reaches, or -1
    int folder_ = -1;      // the target's folder, for a file that is replaced
    bool earlier_ = false;  // a regular file is there already
    struct stat found_ {};  // that file as it was found: which one, its size and time
    bool committed_ = false;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    mode_t mode_ = 0;
    std::FILE* stream_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::string temporary_;  // the staged replacement's name within the folder
    int staged_slot_ = -1;   // where a signal's handler finds that name
};

// The open descriptor, open for writing, that a path reaches however it is spelt
// (/dev/fd/N, a link to it, /proc/thread-self/fd/N, or the very file the descriptor is
// open on), as OutputFile writes through it; -1 when it reaches none. Of several, the one
// the path spells out, else standard output, standard error, the lowest. Decided by
// looking alone: nothing is opened or made.
int DescriptorReached(std::string const& path);
// Whether a file written under the path lands on the very file that descriptor `number`
// is open on (OutputFile::WritesOnto of the file the path would be), decided as above.
bool PathWritesOnto(std::string const& path, int number);

// Lets the signals that end a program (interrupt, termination, hang-up, quit, broken
// pipe, processor-time limit) remove the files staged at that moment (replacements, and
// the empty file that tries a folder when an OutputFile is made), also one that is being
// created as the signal comes, whichever thread takes it, before the program ends as the
// signal would have ended it; a signal ignored when this is called stays ignored. For a
// program's main function: a library does not take over its caller's signals.
void RemoveStagedFilesOnEndingSignals();

// Gives the standard descriptors that are closed (`>&-`) a stand-in open on /dev/null, so
// that no file the run opens takes their number and receives its messages; a path that
// reaches such a descriptor is refused as one that is not open. Called first thing.
void TakeClosedStandardDescriptors();

}  // namespace orv
