// Repair of a C-alpha model in place: pushes C-alpha atoms apart where they
// clash and pulls consecutive ones together across chain breaks, for at most
// 1000 cycles, then rewrites the model with rounded coordinates (keeping a backup).
#pragma once

#include "ModelAtoms.h"

#include <string>
#include <vector>

namespace qova {

struct point3 {
    float x = 0, y = 0, z = 0;
    int res = 0;
};

// Whether a model is good enough to stop repairing: over all atom pairs, at most
// two chain breaks (consecutive residues farther apart than 4.5), none longer
// than 6.0, no pair closer than 1.9 and fewer than 16 pairs closer than 3.5.
bool model_passes(const std::vector<point3>& atoms);

// One repair pass over the pairs of C-alpha atoms; moves made earlier in the pass count.
void repair_pass(std::vector<point3>& atoms, const std::vector<std::string>& names);

// The atoms of a model's ATOM lines in file order, with their two-character names.
struct RepairAtoms {
    std::vector<point3> atoms;
    std::vector<std::string> names;
};
RepairAtoms read_repair_atoms(const std::vector<std::string>& lines);

// The model's ATOM lines, each with the matching atom's coordinates rounded to three
// decimals in columns 31-54; other lines are dropped.
std::vector<std::string> rewritten_model(const std::vector<std::string>& lines, const std::vector<point3>& atoms);

class check_domain {
public:
    // Repairs dir + "/" + file; 1 when it was read and rewritten, 0 when it cannot be opened.
    int check_domains(std::string dir, std::string file);

    static float rndup(float x);
};

}  // namespace qova
