/*
 * Uses file status to tell where a graph's companion goes and whether it lands right after the
 * graph.
 */
#include "GraphCompanion.h"

#include "SameFile.h"

#include <sys/stat.h>

namespace TUPEX {

std::string GraphCompanionPath(std::string const& graph) {
    struct stat info {};
    if (stat(graph.c_str(), &info) == 0 && orv::KeepsNothingWritten(info)) return graph;
    return graph + ".rd";
}

bool CompanionFollowsGraph(std::FILE* graph, std::FILE* classes) {
    if (graph == classes) return true;
    // A stream gathered in memory has no descriptor.
    struct stat one {}, other {};
    // st_rdev identifies the device itself, so two different nodes of one device still match; a
    // failed fstat gives false.
    return fstat(fileno(graph), &one) == 0 && fstat(fileno(classes), &other) == 0 && orv::KeepsNothingWritten(one) &&
           orv::KeepsNothingWritten(other) && one.st_rdev == other.st_rdev;
}

}  // namespace TUPEX
