// The names a qova run writes, replaces or removes at the top of its output folder:
// the files named after the target (its models, the division report, the alignment
// without the target's gaps, the joining's scratch file), the model repair's scratch
// file and backup (tmp.pdb, tmp2.pdb), the record of what earlier runs left there, the
// folders named after the target (the template folders) and the numbered domain folders
// 1, 2, .... Every file is written through a temporary file beside it (FileSystem.h).
#pragma once

#include <string>
#include <vector>

namespace qova {

inline constexpr char kRunRecordName[] = "qova.record";
// The domain folder every run makes.
inline constexpr char kFirstDomainFolder[] = "1";

// The files, the record included, without the temporary files they are written through.
std::vector<std::string> run_files(const std::string& targetID);

// The folders named after the target.
std::vector<std::string> run_folders(const std::string& targetID);

// A domain folder's name: the domain's number, from 1, without leading zeros.
bool is_domain_folder_name(const std::string& name);

}  // namespace qova
