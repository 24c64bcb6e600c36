// Refinement of the residues on which a domain's templates disagree: in each
// iteration every unfixed residue tries 100 positions drawn around its
// consensus position, then the whole working model is scored with calRW and
// accepted or rejected by a test with an integer temperature.
#pragma once

#include "Consensus.h"
#include "DomainJob.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qova {

// The number of iterations: `num_iterations` times the unfixed residues, or with 0,
// 1000 / unfixed kept within 20 to 100.
int annealing_iterations(int num_iterations, int unfixed);

// One energy test. The new model is accepted when its energy is lower, or else when
// exp((old - new) / T) exceeds 0.5. The temperature falls by 1 when the energy got
// lower or stayed; otherwise by the rise times 0.2 times (1/N + 1)^i (integer 1/N),
// by at least 1.
struct AnnealingStep {
    bool accepted = false;
    bool lower = false;  // the energy got lower (no test value then)
    float t = 0;         // the test value
    int temperature = 0; // after the step
};
AnnealingStep anneal_step(float old_energy, float new_energy, int temperature, int iterations, int iteration);

// The centre and variances of the draws of one position: its consensus position and
// either ("d") the largest distance of a present template from it on every axis, or
// ("s") the population variance of the present templates on each axis.
struct DrawSpread {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
};
DrawSpread draw_spread(const std::vector<point1>& row, const std::string& variance);

// Refines the unfixed positions of the working model D/targetID_complete_unfixed3.pdb,
// leaving the last accepted model there; snapshots go to _model_<i>.pdb. A failing R
// or calRW stops the run (RunStopped): the domain cannot be built without them.
void refine_unfixed(const DomainJob& job, const ConsensusTable& table, const std::vector<std::size_t>& unfixed);

}  // namespace qova
