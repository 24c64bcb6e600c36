// Where the companion of an interaction-graph file goes: the file that gives each rotamer
// of the graph its class (its rotamer numbers in the library). It is a file beside the
// graph, the graph's path with ".rd"; a graph written onto a character device (a terminal,
// /dev/null), beside which no file of the run belongs, takes its companion onto that very
// device, after the graph. A companion that follows its graph so starts on a line of its
// own: the graph's last line is then ended, while a graph file of its own keeps its text.
#pragma once

#include <cstdio>
#include <string>

namespace TUPEX {

std::string GraphCompanionPath(std::string const& graph);

// Whether the companion written into `classes` lands right after the graph written into
// `graph`: the one stream, or two streams onto one character device.
bool CompanionFollowsGraph(std::FILE* graph, std::FILE* classes);

}  // namespace TUPEX
