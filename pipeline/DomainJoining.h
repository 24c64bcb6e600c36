// Joining of the domain models into one complete C-alpha model: each further
// domain is placed as a rigid body next to the growing model (first C-alpha
// 3.5 to 4.5 from its last one, as few clashes as possible) and renumbered to follow on.
#pragma once

#include "AtomCells.h"
#include "ModelAtoms.h"

#include <string>
#include <vector>

namespace qova {

// Rotation of a point by an angle about an axis through the origin, in homogeneous form.
struct PointRotation {
    float rotationMatrix[4][4] = {};
    float inputMatrix[4] = {};
    float outputMatrix[4] = {};

    void setUpRotationMatrix(float angle, float u, float v, float w);
    void multiplyMatrix();
};

// Pairs of C-alpha atoms, one of each model, closer than or as close as 2.0 and 3.5.
struct ContactCounts {
    int severe = 0;
    int clashes = 0;
};

struct ModelAtom {
    Position position;
    std::string name;
};

// The C-alpha atoms of the model that stays, with the cells that find those near a point.
struct FixedAlphas {
    explicit FixedAlphas(std::vector<Position> at) : at(std::move(at)), cells(this->at) {}

    std::vector<Position> at;
    AtomCells cells;
};

ContactCounts count_contacts(const FixedAlphas& fixed, const std::vector<ModelAtom>& moving);

class combine2models {
public:
    // Appends model two to model one into `output`; always 0 (the caller looks at the file).
    int combine2model(std::string output_dir, std::string targetID, std::string model_one, std::string model_two,
                      std::string output, std::string R_dir);

    static float rndup(float x);
};

class combine_domains {
public:
    // Joins the n domain models into `complete`; 0 when a domain model could not be read.
    int combine_domain(std::string output_dir, std::string targetID, std::string complete, std::string R_dir, int n);
};

}  // namespace qova
