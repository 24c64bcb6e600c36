// What qova reads back from its outside programs: the first byte picks the reader and
// the rest is the program's output — R's printed samples (tried in a small model, and
// read as the gap filling reads them), calRW's energy line, TMscore's report, and the
// superposition TMscore writes, checked as the backbone and side-chain models are.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "FuzzInput.h"
#include "ModelCompleteness.h"
#include "ModelEnergy.h"
#include "RSampling.h"
#include "RunStopped.h"
#include "SampledPoints.h"
#include "TextInput.h"
#include "TmScoreOutput.h"

namespace {

const char kModel[] =
    "ATOM      1  CA  ALA     1       0.000   0.000   0.000  1.00  0.00\n"
    "ATOM      2  CA  ALA     2       3.800   0.000   0.000  1.00  0.00\n"
    "ATOM      3  CA  GLY     3       7.600   3.000   0.000  1.00  0.00\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0) return 0;
    std::cout.setstate(std::ios::badbit);
    const std::string path = fuzz::InputFile("output.txt", data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        const std::string model = fuzz::ScratchFolder::Instance().File("model.pdb");
        std::ofstream(model) << kModel;
        try {
            qova::check_sampled_points().check_sampled_point(path, model, 3);
        } catch (const qova::RunStopped&) {
            // A sample that cannot be written into its columns stops the run, as intended.
        }
        break;
    }
    case 1:
        (void)qova::read_samples(path, qova::gap_sample);
        break;
    case 2:
        if (const auto lines = qova::read_lines(path))
            (void)qova::energy_from_output(*lines);
        break;
    case 3:
        if (const auto lines = qova::read_lines(path)) {
            try {
                (void)qova::read_tm_score(*lines);
            } catch (const qova::RunStopped&) {
                // A score that is not a number from 0 to 1 stops the run, as intended.
            }
            (void)qova::reports_no_common_residues(*lines);
        }
        break;
    default:
        if (const auto lines = qova::read_lines(path)) {
            // The superposition, and the same lines as a model PULCHRA or Tupex4 wrote.
            (void)qova::model_fault(qova::superposed_atoms(*lines), {1, 2, 3}, {"CA"});
            (void)qova::model_fault(*lines, qova::alpha_residues(*lines), {"N", "CA", "C", "O"});
        }
        break;
    }
    return 0;
}
