// The title under which the optimizer reports a workspace's problem and names its memory
// report: the file-name part of the workspace name without its last extension.
#pragma once

#include <string>

// At most this many characters.
inline constexpr std::size_t kMaxProblemTitle = 199;

namespace TUPEX {

std::string ProblemTitle(std::string const& workspaceName);

// "MemoryLeaks_Vumi.dll_Release_" + title + ".txt".
std::string LeakReportName(std::string const& title);

}  // namespace TUPEX
