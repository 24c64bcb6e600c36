#include "GraphCompanion.h"

#include "SameFile.h"

#include <sys/stat.h>

namespace TUPEX {

std::string GraphCompanionPath(std::string const& graph) {
    struct stat info {};
    if (stat(graph.c_str(), &info) == 0 && orv::KeepsNothingWritten(info)) return graph;
    return graph + ".rd";
}

}  // namespace TUPEX
