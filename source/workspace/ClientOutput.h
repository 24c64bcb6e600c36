// One file that a call of the programming interface writes for its client: the workspace
// file, the exported parameters, the interaction graph or its companion. It is written the
// way the program writes its own files (orv::OutputFile): a regular file is replaced whole
// or left as it was. The content is gathered in memory while the call holds the
// interface's lock, and written out once the lock is released, so that a file that keeps
// the writer waiting (a FIFO that nobody reads) holds up the calling thread alone. A path
// that reaches a file the workspace has read, or one the program is made of, is refused.
// A failure is printed as every failure of such a call is (CallFailure.h): the call's
// failure line, then the reason (naming the path and the system's reason).
#pragma once

#include "OutputFile.h"
#include "ReadFiles.h"

#include <cstdio>
#include <string>

namespace TUPEX {

class ClientOutput {
public:
    // `failure` is the call's failure line, printed as it stands before the reason.
    // `savingWorkspace`: the call is SaveWorkspace.
    ClientOutput(ReadFiles const& read, std::string const& path, std::string failure, bool savingWorkspace);
    ClientOutput(ClientOutput const&) = delete;
    ClientOutput& operator=(ClientOutput const&) = delete;

    // Where the content is gathered; raises an error text when memory runs out.
    std::FILE* Stream() { return file_.Stream(); }
    // Refuses the content for `reason` (unless the path was refused already): Write then
    // prints the call's line and the reason, and writes nothing.
    void Refuse(std::string reason);
    // Writes the content out, without the interface's lock held; false, after printing
    // why, when the path is refused or the file could not be written.
    bool Write();
    // Writes a file and its companion (the interaction graph and its ".rd" file) both or
    // neither: both paths are checked, and a file that is replaced is written out whole
    // beside its place, before either takes its place. False, after printing why (for a
    // companion that cannot be written, both calls' lines and its reason), when either
    // could not be written.
    static bool WriteBoth(ClientOutput& file, ClientOutput& companion);

private:
    // Why the content cannot be written (the path refused, or a replacement that could
    // not be written out); empty when it is ready to take its place.
    std::string Prepare();
    orv::OutputFile file_;
    std::string failure_;
    std::string refusal_;
};

}  // namespace TUPEX
