// qova's repair of a model, on the backbone models it writes of real cases of about 370 and
// 450 residues (development structures 7AZ6 chain A and 2SRC, residues numbered from 1, the
// N, CA, C and O atoms of each residue). Such a model never passes (bonded atoms lie closer
// than 1.9 A), so the repair runs all of its 1000 cycles, each asking whether the model
// passes (cells of all its atoms) and making one pass over its C-alpha atoms (cells of those).
// - Repair: the 1000 cycles on a fresh copy of the model, as check_domains runs them.
// - Cells: cells of all the model's atoms built, then the neighbours of every atom asked for.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AtomCells.h"
#include "ModelRepair.h"

namespace {

constexpr int kCycles = 1000;  // check_domains' limit

struct Structure {
    char const* code;
    char chain;
};
constexpr Structure kStructures[] = {{"7AZ6", 'A'}, {"2SRC", 'A'}};

// The backbone atoms of the structure's chain in file order (first alternative place only),
// as qova's model writes them.
qova::RepairAtoms const& Model(int structure) {
    static std::vector<qova::RepairAtoms> const models = [] {
        std::vector<qova::RepairAtoms> read;
        for (Structure const& s : kStructures) {
            std::ifstream in(std::string(TUPEX_SHARED_DIR "/data/bench/dev/") + s.code + ".pdb");
            std::vector<std::string> lines;
            std::string line, residue;
            int number = 0;
            while (std::getline(in, line)) {
                if (line.rfind("ENDMDL", 0) == 0) break;
                if (line.rfind("ATOM  ", 0) != 0 || line.size() < 54 || line[21] != s.chain) continue;
                if (line[16] != ' ' && line[16] != 'A') continue;
                std::string const name = line.substr(12, 4);
                if (name != " N  " && name != " CA " && name != " C  " && name != " O  ") continue;
                if (line.substr(22, 5) != residue) {
                    residue = line.substr(22, 5);
                    ++number;
                }
                char numbered[8];
                std::snprintf(numbered, sizeof numbered, "%4d ", number % 10000);
                lines.push_back(line.substr(0, 22) + numbered + line.substr(27));
            }
            if (lines.empty()) {
                std::fprintf(stderr, "no backbone atoms read for %s\n", s.code);
                std::abort();
            }
            read.push_back(qova::read_repair_atoms(lines));
        }
        return read;
    }();
    return models[static_cast<std::size_t>(structure)];
}

void BM_Repair(benchmark::State& state) {
    qova::RepairAtoms const& model = Model(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<qova::point3> atoms = model.atoms;
        for (int cycle = 1; cycle <= kCycles && !qova::model_passes(atoms); ++cycle)
            qova::repair_pass(atoms, model.names);
        benchmark::DoNotOptimize(atoms.data());
    }
    state.SetLabel(std::string(kStructures[state.range(0)].code) + ", " + std::to_string(model.atoms.size()) +
                   " atoms");
}
BENCHMARK(BM_Repair)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Cells(benchmark::State& state) {
    qova::RepairAtoms const& model = Model(static_cast<int>(state.range(0)));
    std::vector<qova::Position> at;
    for (qova::point3 const& atom : model.atoms) at.push_back({atom.x, atom.y, atom.z});
    std::vector<std::size_t> found;
    for (auto _ : state) {
        qova::AtomCells const cells(at);
        for (qova::Position const& p : at) {
            found.clear();
            cells.near(p, found);
            benchmark::DoNotOptimize(found.data());
        }
    }
    state.SetLabel(std::string(kStructures[state.range(0)].code) + ", " + std::to_string(at.size()) + " atoms");
}
BENCHMARK(BM_Cells)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
