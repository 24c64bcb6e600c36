// Building a workspace for the largest development structure: the workspace made through
// the programming interface with the shipped parameters, every residue with a complete
// backbone added with capped chain ends, and the library rotamers of its own type created
// for each. Reports the rotamers made and the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "CmnDef.h"
#include "Protein.h"
#include "Space.h"
#include "TupexEx.h"
#include "pdbIO.h"

namespace {

constexpr char kStructure[] = TUPEX_SHARED_DIR "/data/bench/dev/2ISK.pdb";

unsigned BuildWorkspace(Chemistry::Protein const& protein) {
    TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(TUPEX_PARAMETER_FILE, "2ISK.pdb");
    unsigned rotamers = 0;
    for (Chemistry::Residue* residue : protein.Residues->All) {
        if (residue->rotamers.empty()) continue;
        Chemistry::ResidueRotamer const& first = *residue->rotamers.begin()->second;
        Chemistry::BackbonePointers const& bb = first.backbone;
        if (bb.N == nullptr || bb.CA == nullptr || bb.C == nullptr || bb.O == nullptr) continue;
        TUPEX::BackboneCoords coords{};
        for (unsigned i = 0; i < 3; ++i) {
            coords.N[i] = bb.N->position[i];
            coords.CA[i] = bb.CA->position[i];
            coords.C[i] = bb.C->position[i];
            coords.O[i] = bb.O->position[i];
        }
        TUPEX::IResidue* const made = space->AddResidue(coords, residue->pdbPos.HashCode());
        if (residue->Neighbors.Previous() == nullptr || residue->Neighbors.Next() == nullptr)
            made->AllowPendentCompletion(true);
        if (first.type.Code >= 0) rotamers += made->CreateDefaultRotamers(TUPEX::ResidueType(first.type), -1.0f, -1.0f);
    }
    TUPEX::DeleteConformationalSpace(space);
    return rotamers;
}

void BM_BuildWorkspaceWithLibraryRotamers(benchmark::State& state) {
    orv::set_printf_ptr(&orv::void_print_func);
    Chemistry::pdbData const pdb(kStructure, nullptr, false);
    Chemistry::Protein protein;
    protein.Add(pdb, nullptr);
    unsigned rotamers = 0;
    try {
        for (auto _ : state) rotamers = BuildWorkspace(protein);
    } catch (char const* error) {
        std::fprintf(stderr, "%s\n", error);
        std::abort();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["residues"] = static_cast<double>(protein.Residues->All.size());
    state.counters["rotamers"] = rotamers;
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_BuildWorkspaceWithLibraryRotamers)->Unit(benchmark::kMillisecond);

}  // namespace
