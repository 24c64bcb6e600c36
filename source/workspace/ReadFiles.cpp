/*
 * Records the identity of files as they are read and checks a path about to be written against
 * those records, then against the files of the running program. Both sides go through
 * orv::IdentityOf, so two spellings of one file match.
 */
#include "ReadFiles.h"

#include "ProgramFiles.h"

#include <optional>

namespace TUPEX {

namespace {

std::string Refusal(std::string const& path, std::string const& read, std::string const& what) {
    return "The file \"" + path + "\" is the same file as \"" + read + "\", " + what + "; writing it would destroy it";
}

}  // namespace

void ReadFiles::Add(char const* path, std::string what) { Remember(path, std::move(what), false); }

void ReadFiles::AddWorkspaceFile(char const* path) {
    Remember(path, "the workspace file it was restored from", true);
}

void ReadFiles::Remember(char const* path, std::string what, bool workspaceFile) {
    if (path == nullptr) return;
    std::optional<orv::FileIdentity> const identity = orv::IdentityOf(path);
    if (identity) files_.push_back({path, std::move(what), *identity, workspaceFile});
}

std::string ReadFiles::Clash(std::string const& path, bool savingWorkspace) const {
    std::optional<orv::FileIdentity> const target = orv::IdentityOf(path);
    // A path without an identity reaches no existing file, so writing it can destroy nothing.
    if (!target) return {};
    // The exemption covers a record, not the file: a workspace file also recorded through Add
    // still clashes while saving.
    for (File const& file : files_)
        if (file.identity == *target && !(savingWorkspace && file.workspaceFile))
            return Refusal(path, file.path, file.what);
    for (std::string const& file : orv::ProgramFiles()) {
        // A program file without an identity compares unequal to the target and is passed over.
        if (orv::IdentityOf(file) != target) continue;
        bool const program = file == "/proc/self/exe";
        return Refusal(path, program ? file + " (" + orv::WrittenPlace(file) + ")" : file,
                       program ? "the program itself" : "a library the program runs on");
    }
    return {};
}

}  // namespace TUPEX
