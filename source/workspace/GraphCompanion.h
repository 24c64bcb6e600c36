// Where the companion of an interaction-graph file goes: the file that gives each rotamer
// of the graph its class (its rotamer numbers in the library). It is a file beside the
// graph, the graph's path with ".rd"; a graph written onto a character device (a terminal,
// /dev/null), beside which no file of the run belongs, takes its companion onto that very
// device, after the graph.
#pragma once

#include <string>

namespace TUPEX {

std::string GraphCompanionPath(std::string const& graph);

}  // namespace TUPEX
