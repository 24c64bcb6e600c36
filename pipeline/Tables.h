// The process-wide tables of a qova run: the domain division fills them and
// domain model building and gap filling read them (building also removes and
// masks templates). Also the point record of the consensus table.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace qova {

struct ModelTables {
    // First and last target position of each domain (0-based, inclusive).
    std::vector<std::array<int, 2>> domain_regions;
    // Template identifiers per domain; one empty text marks a gap domain while dividing.
    std::vector<std::vector<std::string>> temps;
    // Per domain and template: the aligned text over the domain, "-" where it has no residue.
    std::vector<std::vector<std::string>> aligned_seq;
    std::vector<bool> covered;  // per target position: some template has a residue there
    std::map<std::string, double> evalue;
    std::string target_seq;
};

// The one set of tables of the process, empty at start.
ModelTables& tables();

// A template's C-alpha at one position, or the consensus position.
struct point1 {
    float x = 0, y = 0, z = 0;
    float status = -1;  // 1 present, -1 absent or dropped
    float distance = 0; // from the consensus position
};

}  // namespace qova
