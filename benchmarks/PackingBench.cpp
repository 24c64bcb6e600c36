// The whole packing of the largest structure of the shared bench set: interaction graph
// (self and pair energies), disulfide bonds and the combinatorial search, as the program
// runs them with its shipped parameters. Every phase's processor time comes from its own timing line and shows as a
// counter, next to the residues, rotamers and the process's peak memory.
#include "CmnDef.h"
#include "ConsoleCapture.h"
#include "Protein.h"
#include "Residue.h"
#include "Space.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <map>
#include <memory>
#include <regex>
#include <string>

namespace {

std::string const kStructure = "2ISK.pdb";

// A workspace with every residue of the structure that has a complete backbone and a
// known type, each with the library rotamers of its type.
std::unique_ptr<CConformationalSpace> LoadWorkspace(Chemistry::Protein const& protein, unsigned& rotamers) {
    auto space = std::make_unique<CConformationalSpace>(TUPEX_PARAMETER_FILE, kStructure.c_str());
    rotamers = 0;
    for (Chemistry::Residue const* const residue : protein.Residues->All) {
        auto const& bb = residue->backbone;
        if (bb.N == nullptr || bb.CA == nullptr || bb.C == nullptr || bb.O == nullptr || residue->rotamers.empty())
            continue;
        Chemistry::ResidueType const type = residue->rotamers.begin()->second->type;
        if (type.Code < 0 || type.Code > 19) continue;
        TUPEX::BackboneCoords coords;
        for (int k = 0; k < 3; ++k) {
            coords.N[k] = bb.N->position[k];
            coords.CA[k] = bb.CA->position[k];
            coords.C[k] = bb.C->position[k];
            coords.O[k] = bb.O->position[k];
        }
        rotamers += space->AddResidue(coords, residue->pdbPos.HashCode())
                        ->CreateDefaultRotamers(TUPEX::ResidueType(type), -1.0f, -1.0f);
    }
    return space;
}

void BM_PackLargestStructure(benchmark::State& state) {
    std::string const path = std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/" + kStructure;
    Chemistry::pdbData const pdb(path.c_str(), nullptr, false);
    Chemistry::Protein protein;
    protein.Add(pdb, nullptr);
    std::regex const timing(R"re(<Timing tag = "(\w+)"  duration = "([0-9.]+)" />)re");
    std::map<std::string, double> phases;
    unsigned rotamers = 0;
    std::size_t residues = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CConformationalSpace> space = LoadWorkspace(protein, rotamers);
        residues = space->rMap.size();
        std::string text;
        {
            ConsoleCapture const console;
            state.ResumeTiming();
            space->ComputeInteractionGraph(nullptr);
            space->DeriveOptimum(nullptr, nullptr);
            state.PauseTiming();
            text = console.text();
        }
        for (std::sregex_iterator m(text.begin(), text.end(), timing), end; m != end; ++m)
            phases[(*m)[1]] += std::stod((*m)[2]);
        space.reset();
        state.ResumeTiming();
    }
    for (auto const& [tag, seconds] : phases)
        state.counters[tag] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    state.counters["residues"] = static_cast<double>(residues);
    state.counters["rotamers"] = rotamers;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_PackLargestStructure)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
