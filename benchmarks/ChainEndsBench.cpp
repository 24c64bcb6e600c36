// Joining residues into chains as the input grows. The structures are copies of 2ISK
// (eight chains of about 219 residues), each copy moved 200 A along x and numbered 300
// on from the one before; a "pocket" keeps every other residue of each chain, so that no
// residue bonds to another and every one of them is a chain end.
// - Protein: the protein model built from a pocket of 1 to 16 copies (876 to 13,952
//   residues), as the program and LoadResidues build it from a file.
// - AddResidue: a workspace filled one residue at a time through the programming
//   interface, in chain order, in a shuffled order, and with every other residue left
//   out (unbonded), and with identifier 0 (the smallest free one) for every residue;
//   LoadResidues of the same residues from a file beside them.
// - Teardown: deleting a workspace of unbonded residues (each leaves the chains).
// Processor time of the whole process; the workspace's creation (which reads the rotamer
// library) is not timed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "CmnDef.h"
#include "Protein.h"
#include "TupexEx.h"
#include "pdbIO.h"

namespace {

constexpr char kStructure[] = TUPEX_SHARED_DIR "/data/bench/dev/2ISK.pdb";
constexpr double kCopyShift = 200.0;
constexpr int kCopyNumbering = 300;

// A folder of its own for the files written, removed when the process ends.
std::filesystem::path const& Scratch() {
    static std::filesystem::path const folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "chainends_bench_XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] { std::filesystem::remove_all(Scratch()); });
        return std::filesystem::path(name);
    }();
    return folder;
}

// The ATOM lines of the structure, grouped by residue in file order.
std::vector<std::vector<std::string>> const& SourceResidues() {
    static std::vector<std::vector<std::string>> const residues = [] {
        std::vector<std::vector<std::string>> grouped;
        std::ifstream in(kStructure);
        std::string line, last;
        while (std::getline(in, line)) {
            if (line.rfind("ATOM  ", 0) != 0 || line.size() < 54) continue;
            std::string const position = line.substr(21, 6);
            if (grouped.empty() || position != last) grouped.emplace_back();
            grouped.back().push_back(line);
            last = position;
        }
        return grouped;
    }();
    return residues;
}

// Copies of the structure as a PDB file; a pocket keeps every other residue.
std::string WriteCopies(int copies, bool pocket) {
    std::string const path =
        (Scratch() / ("copies" + std::to_string(copies) + (pocket ? "_pocket" : "") + ".pdb")).string();
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path);
    char field[16];
    for (int copy = 0; copy < copies; ++copy) {
        std::size_t index = 0;
        for (std::vector<std::string> const& residue : SourceResidues()) {
            if (pocket && index++ % 2 == 1) continue;
            for (std::string line : residue) {
                std::snprintf(field, sizeof field, "%4d", std::stoi(line.substr(22, 4)) + copy * kCopyNumbering);
                line.replace(22, 4, field);
                std::snprintf(field, sizeof field, "%8.3f", std::stod(line.substr(30, 8)) + copy * kCopyShift);
                line.replace(30, 8, field);
                out << line << '\n';
            }
        }
    }
    out << "END\n";
    return path;
}

struct Backbone {
    TUPEX::BackboneCoords coords;
    unsigned id;
};

// The backbones of enough copies for `count` residues, in chain order; with every other
// residue left out when unbonded.
std::vector<Backbone> Backbones(std::size_t count, bool unbonded) {
    std::size_t const perCopy = SourceResidues().size() / (unbonded ? 2 : 1);
    int const copies = static_cast<int>((count + perCopy - 1) / perCopy);
    Chemistry::pdbData const pdb(WriteCopies(copies, unbonded).c_str(), nullptr, false);
    std::vector<Backbone> backbones;
    for (auto const& [chain, records] : pdb.chains) {
        for (auto const& [position, source] : records.residues) {
            Chemistry::Residue residue(&source, ' ', nullptr);
            if (residue.rotamers.empty()) continue;
            Chemistry::BackbonePointers const& bb = residue.rotamers.begin()->second->backbone;
            if (bb.N == nullptr || bb.CA == nullptr || bb.C == nullptr || bb.O == nullptr) continue;
            Backbone made{};
            for (int k = 0; k < 3; ++k) {
                made.coords.N[k] = bb.N->position[k];
                made.coords.CA[k] = bb.CA->position[k];
                made.coords.C[k] = bb.C->position[k];
                made.coords.O[k] = bb.O->position[k];
            }
            made.id = residue.pdbPos.HashCode();
            backbones.push_back(made);
        }
    }
    if (backbones.size() < count) {
        std::fprintf(stderr, "only %zu residues for %zu\n", backbones.size(), count);
        std::abort();
    }
    backbones.resize(count);
    return backbones;
}

// The same residues in an order that stays the same from run to run.
std::vector<Backbone> Shuffled(std::vector<Backbone> backbones) {
    std::mt19937 random(56);
    for (std::size_t k = backbones.size(); k > 1; --k)
        std::swap(backbones[k - 1], backbones[random() % k]);
    return backbones;
}

TUPEX::IConformationalSpace* NewSpace() {
    static std::ostream silent(nullptr);
    orv::set_printf_ptr(&orv::void_print_func);
    orv::set_cout_ptr(&silent);
    return TUPEX::CreateConformationalSpace(TUPEX_PARAMETER_FILE, "chain ends");
}

void Fail(char const* error) {
    std::fprintf(stderr, "%s\n", error);
    std::abort();
}

void BM_ProteinFromPocket(benchmark::State& state) {
    Chemistry::pdbData const pdb(WriteCopies(static_cast<int>(state.range(0)), true).c_str(), nullptr, false);
    std::size_t residues = 0, ends = 0;
    try {
        for (auto _ : state) {
            Chemistry::Protein protein;
            protein.Add(pdb, nullptr);
            residues = protein.Residues->All.size();
            ends = protein.Residues->NTerms.size();
        }
    } catch (char const* error) {
        Fail(error);
    }
    state.counters["residues"] = static_cast<double>(residues);
    state.counters["chains"] = static_cast<double>(ends);
}
BENCHMARK(BM_ProteinFromPocket)->RangeMultiplier(2)->Range(1, 16)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void AddResidues(benchmark::State& state, std::vector<Backbone> const& backbones) {
    try {
        for (auto _ : state) {
            state.PauseTiming();
            TUPEX::IConformationalSpace* const space = NewSpace();
            state.ResumeTiming();
            for (Backbone const& backbone : backbones) space->AddResidue(backbone.coords, backbone.id);
            state.PauseTiming();
            TUPEX::DeleteConformationalSpace(space);
            state.ResumeTiming();
        }
    } catch (char const* error) {
        Fail(error);
    }
    state.counters["residues"] = static_cast<double>(backbones.size());
}

void BM_AddResidueChainOrder(benchmark::State& state) {
    AddResidues(state, Backbones(static_cast<std::size_t>(state.range(0)), false));
}
BENCHMARK(BM_AddResidueChainOrder)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AddResidueShuffled(benchmark::State& state) {
    AddResidues(state, Shuffled(Backbones(static_cast<std::size_t>(state.range(0)), false)));
}
BENCHMARK(BM_AddResidueShuffled)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AddResidueUnbonded(benchmark::State& state) {
    AddResidues(state, Backbones(static_cast<std::size_t>(state.range(0)), true));
}
BENCHMARK(BM_AddResidueUnbonded)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Every residue given identifier 0, so that each call takes the smallest free one.
void BM_AddResidueIdentifierZero(benchmark::State& state) {
    std::vector<Backbone> backbones = Backbones(static_cast<std::size_t>(state.range(0)), false);
    for (Backbone& backbone : backbones) backbone.id = 0;
    AddResidues(state, backbones);
}
BENCHMARK(BM_AddResidueIdentifierZero)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// LoadResidues of a file of copies: all of each chain, or a pocket of every other residue.
void LoadResidues(benchmark::State& state, bool pocket) {
    std::string const path = WriteCopies(static_cast<int>(state.range(0)), pocket);
    unsigned loaded = 0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            TUPEX::IConformationalSpace* const space = NewSpace();
            state.ResumeTiming();
            loaded = space->LoadResidues(path.c_str(), false, nullptr);
            state.PauseTiming();
            TUPEX::DeleteConformationalSpace(space);
            state.ResumeTiming();
        }
    } catch (char const* error) {
        Fail(error);
    }
    state.counters["residues"] = loaded;
}

void BM_LoadResiduesCopies(benchmark::State& state) { LoadResidues(state, false); }
BENCHMARK(BM_LoadResiduesCopies)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LoadResiduesPocket(benchmark::State& state) { LoadResidues(state, true); }
BENCHMARK(BM_LoadResiduesPocket)->RangeMultiplier(2)->Range(1, 16)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DeleteWorkspaceUnbonded(benchmark::State& state) {
    std::vector<Backbone> const backbones = Backbones(static_cast<std::size_t>(state.range(0)), true);
    try {
        for (auto _ : state) {
            state.PauseTiming();
            TUPEX::IConformationalSpace* const space = NewSpace();
            for (Backbone const& backbone : backbones) space->AddResidue(backbone.coords, backbone.id);
            state.ResumeTiming();
            TUPEX::DeleteConformationalSpace(space);
        }
    } catch (char const* error) {
        Fail(error);
    }
    state.counters["residues"] = static_cast<double>(backbones.size());
}
BENCHMARK(BM_DeleteWorkspaceUnbonded)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
