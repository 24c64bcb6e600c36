/*
 * Builds and recognises the names a run uses in its output folder, so that the checks and the
 * writing code can agree on them.
 */
#include "RunNames.h"

#include <algorithm>
#include <cctype>

namespace qova {

std::vector<std::string> run_files(const std::string& targetID)
{
    std::vector<std::string> names{"tmp.pdb", "tmp2.pdb", kRunRecordName};
    for (const char* suffix : {"_align.pir", ".txt", "_complete.pdb", "_tmp.pdb", "_complete.rebuilt.pdb",
                               "_complete_Tupex.pdb", ".pdb"})
        names.push_back(targetID + suffix);
    return names;
}

std::vector<std::string> run_folders(const std::string& targetID)
{
    std::vector<std::string> names;
    for (const char* suffix : {"_temp", "_temp_cut", "_temp1", "_temp2"})
        names.push_back(targetID + suffix);
    return names;
}

// Accepts 1 and 10 but not 0 or 01. The test for an empty name is needed because all_of is true
// for an empty range.
bool is_domain_folder_name(const std::string& name)
{
    return !name.empty() && name[0] != '0' &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace qova
