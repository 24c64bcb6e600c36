// Building a workspace for the largest development structure: the workspace made through
// the programming interface with the shipped parameters, every residue with a complete
// backbone added with capped chain ends, and the library rotamers of its own type created
// for each. Reports the rotamers made and the process's peak resident memory.
// Settling disulfide bonds between two cysteines that are each given many rigid rotamers
// through the interface (crambin's cysteines 3 and 40, chi1 in even steps, every other
// residue with its library rotamers): the interaction graph's time, against the same
// rotamers given as serines. Restoring a saved crambin workspace while no other workspace
// holds its rotamer library.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CmnDef.h"
#include "Protein.h"
#include "Space.h"
#include "TupexEx.h"
#include "pdbIO.h"

namespace {

constexpr char kStructure[] = TUPEX_SHARED_DIR "/data/bench/dev/2ISK.pdb";
constexpr char kCrambin[] = TUPEX_SHARED_DIR "/data/bench/dev/1CRN.pdb";

TUPEX::BackboneCoords Backbone(Chemistry::BackbonePointers const& bb) {
    TUPEX::BackboneCoords coords{};
    for (unsigned i = 0; i < 3; ++i) {
        coords.N[i] = bb.N->position[i];
        coords.CA[i] = bb.CA->position[i];
        coords.C[i] = bb.C->position[i];
        coords.O[i] = bb.O->position[i];
    }
    return coords;
}

unsigned BuildWorkspace(Chemistry::Protein const& protein) {
    TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(TUPEX_PARAMETER_FILE, "2ISK.pdb");
    unsigned rotamers = 0;
    for (Chemistry::Residue* residue : protein.Residues->All) {
        if (residue->rotamers.empty()) continue;
        Chemistry::ResidueRotamer const& first = *residue->rotamers.begin()->second;
        Chemistry::BackbonePointers const& bb = first.backbone;
        if (bb.N == nullptr || bb.CA == nullptr || bb.C == nullptr || bb.O == nullptr) continue;
        TUPEX::IResidue* const made = space->AddResidue(Backbone(bb), residue->pdbPos.HashCode());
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

// Crambin with `count` rigid rotamers of the given type (chi1 every 360 / count degrees) at
// residues 3 and 40; its interaction graph is computed.
void ComputeCrambinGraph(Chemistry::Protein const& protein, int count, int typeCode) {
    TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(TUPEX_PARAMETER_FILE, "1CRN.pdb");
    for (Chemistry::Residue* residue : protein.Residues->All) {
        if (residue->rotamers.empty()) continue;
        Chemistry::ResidueRotamer const& first = *residue->rotamers.begin()->second;
        Chemistry::BackbonePointers const& bb = first.backbone;
        if (bb.N == nullptr || bb.CA == nullptr || bb.C == nullptr || bb.O == nullptr || first.type.Code < 0) continue;
        TUPEX::IResidue* const made = space->AddResidue(Backbone(bb), residue->pdbPos.HashCode());
        if (residue->Neighbors.Previous() == nullptr || residue->Neighbors.Next() == nullptr)
            made->AllowPendentCompletion(true);
        if (residue->pdbPos.resSeq != 3 && residue->pdbPos.resSeq != 40) {
            made->CreateDefaultRotamers(TUPEX::ResidueType(first.type), -1.0f, -1.0f);
            continue;
        }
        for (int k = 0; k < count; ++k) {
            float const chi[4] = {-180.0f + 360.0f * static_cast<float>(k) / static_cast<float>(count), 180.0f, 0.0f,
                                  0.0f};
            made->CreateRotamer(1.0 / count, TUPEX::ResidueType(typeCode, 0), chi, nullptr, 0);
        }
    }
    space->ComputeInteractionGraph(nullptr);
    TUPEX::DeleteConformationalSpace(space);
}

void CrambinWithManyRotamers(benchmark::State& state, int typeCode) {
    orv::set_printf_ptr(&orv::void_print_func);
    Chemistry::pdbData const pdb(kCrambin, nullptr, false);
    Chemistry::Protein protein;
    protein.Add(pdb, nullptr);
    try {
        for (auto _ : state) ComputeCrambinGraph(protein, static_cast<int>(state.range(0)), typeCode);
    } catch (char const* error) {
        std::fprintf(stderr, "%s\n", error);
        std::abort();
    }
    state.counters["rotamers_each"] = static_cast<double>(state.range(0));
}

void BM_DisulfideBetweenCysteinesWithManyRotamers(benchmark::State& state) { CrambinWithManyRotamers(state, 3); }
BENCHMARK(BM_DisulfideBetweenCysteinesWithManyRotamers)
    ->Arg(36)->Arg(45)->Arg(72)->Arg(144)->Arg(288)->Arg(576)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SameRotamersAsSerines(benchmark::State& state) { CrambinWithManyRotamers(state, 13); }
BENCHMARK(BM_SameRotamersAsSerines)->Arg(72)->Arg(576)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Restoring a saved crambin workspace (fitted rotamers, interaction graph) while no other
// workspace of the process holds its rotamer library, then deleting it.
void BM_RestoreWorkspace(benchmark::State& state) {
    orv::set_printf_ptr(&orv::void_print_func);
    char folder[] = "/tmp/restore_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    std::string const saved = std::string(folder) + "/1CRN.ws";
    try {
        TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(TUPEX_PARAMETER_FILE, "1CRN.pdb");
        space->LoadResidues(kCrambin, true, nullptr);
        space->ComputeInteractionGraph("");
        bool const saved_ok = space->SaveWorkspace(saved.c_str());
        TUPEX::DeleteConformationalSpace(space);
        if (!saved_ok) std::abort();
        for (auto _ : state) {
            TUPEX::IConformationalSpace* const restored = TUPEX::RestoreWorkspace(saved.c_str());
            if (restored == nullptr) std::abort();
            TUPEX::DeleteConformationalSpace(restored);
        }
    } catch (char const* error) {
        std::fprintf(stderr, "%s\n", error);
        std::abort();
    }
    std::remove(saved.c_str());
    rmdir(folder);
}
BENCHMARK(BM_RestoreWorkspace)->Unit(benchmark::kMillisecond);

}  // namespace
