/*
 * Carries one refusal text from construction to writing: a path clash fills it first, Refuse only
 * fills it while empty, and both Prepare and Write return it instead of touching the file.
 */
#include "ClientOutput.h"

#include "CallFailure.h"

#include <utility>

namespace TUPEX {

ClientOutput::ClientOutput(ReadFiles const& read, std::string const& path, std::string failure, bool savingWorkspace)
    : file_(path), failure_(std::move(failure)), refusal_(read.Clash(path, savingWorkspace)) {}

void ClientOutput::Refuse(std::string reason) {
    if (refusal_.empty()) refusal_ = std::move(reason);
}

std::string ClientOutput::Prepare() { return refusal_.empty() ? file_.TryStage() : refusal_; }

bool ClientOutput::Write() {
    std::string const reason = refusal_.empty() ? file_.TryCommit() : refusal_;
    return reason.empty() || PrintFailure(failure_, reason);
}

bool ClientOutput::WriteBoth(ClientOutput& file, ClientOutput& companion) {
    if (std::string const reason = file.Prepare(); !reason.empty()) return PrintFailure(file.failure_, reason);
    // The failure lines begin with a line break of their own; one is enough between them.
    if (std::string const reason = companion.Prepare(); !reason.empty())
        return PrintFailure(file.failure_ + companion.failure_.substr(companion.failure_.starts_with('\n') ? 1 : 0), reason);
    // Reached only with both contents staged, so a failure to stage either leaves both places as
    // they were; the companion is committed only after the file succeeded.
    return file.Write() && companion.Write();
}

}  // namespace TUPEX
