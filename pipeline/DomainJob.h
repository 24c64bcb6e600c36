// One domain while its model is built: its place in the target, its folders
// and its templates (held in the process-wide tables, which the building changes).
#pragma once

#include <string>
#include <vector>

namespace qova {

struct DomainJob {
    int number = 1;  // 1 for the first domain
    int s = 0, e = 0;  // first and last target position (0-based, inclusive)
    std::string folder;             // output folder + number
    std::string app_dir, targetID;
    std::string R_dir;              // folder of the R program, ending with "/"
    int iterations = 0;             // the num_iterations argument
    std::string variance = "d";     // "d" or "s"
    std::string target_sequence;    // the whole gap-free target
    std::vector<std::string>* ids = nullptr;      // template identifiers
    std::vector<std::string>* aligned = nullptr;  // their aligned texts over the domain

    std::size_t length() const { return static_cast<std::size_t>(e - s + 1); }
    std::string templates_folder() const { return folder + "/temp"; }
    std::string superposed_folder() const { return folder + "/temp_superposed"; }
    std::string tmscore() const { return app_dir + "/tools/TMscore"; }
    std::string model(const std::string& suffix) const { return folder + "/" + targetID + suffix; }
};

}  // namespace qova
