#include "ClientOutput.h"

#include "CmnDef.h"
#include "InterfaceCall.h"

#include <utility>

namespace TUPEX {

ClientOutput::ClientOutput(ReadFiles const& read, std::string const& path, std::string failure, bool savingWorkspace)
    : file_(path), failure_(std::move(failure)), refusal_(read.Clash(path, savingWorkspace)) {}

bool ClientOutput::Write() {
    std::string const reason = refusal_.empty() ? file_.TryCommit() : refusal_;
    if (reason.empty()) return true;
    InterfaceCall const call;
    orv::Color::Scope const colour(orv::kErrorColor);
    orv::get_printf_ptr()("%s%s\n", failure_.c_str(), reason.c_str());
    return false;
}

}  // namespace TUPEX
