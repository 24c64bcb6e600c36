/*
 * Derives a length-limited title from a workspace name, and a report file name from a title.
 */
#include "ProblemTitle.h"

std::string TUPEX::ProblemTitle(std::string const& workspaceName) {
    std::size_t const slash = workspaceName.rfind('/');
    std::string title = slash == std::string::npos ? workspaceName : workspaceName.substr(slash + 1);
    // Searched after the folder is cut, so "run.1/abc" stays "abc"; "b.c.par" gives "b.c", ".par"
    // an empty title.
    std::size_t const dot = title.rfind('.');
    if (dot != std::string::npos) title.resize(dot);
    if (title.size() > kMaxProblemTitle) title.resize(kMaxProblemTitle);
    return title;
}

std::string TUPEX::LeakReportName(std::string const& title) { return "MemoryLeaks_Vumi.dll_Release_" + title + ".txt"; }
