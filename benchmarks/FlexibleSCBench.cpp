// Free pair energies between two side chains in contact, with every sub-rotamer of both:
// the rate the packing workspace can expect for its side-chain pair tables.
#include <benchmark/benchmark.h>

#include <memory>

#include "FlexibleSC.h"

namespace {

using Chemistry::FlexibleSideChain;
using orv::Math::Vector3D;

Chemistry::ChiVector Chi(double c1, double c2, double c3, double c4) {
    Chemistry::ChiVector v;
    v[0] = c1;
    v[1] = c2;
    v[2] = c3;
    v[3] = c4;
    return v;
}

std::unique_ptr<FlexibleSideChain> Make(int code, Chemistry::ChiVector const& chi, Vector3D const& shift) {
    std::unique_ptr<FlexibleSideChain> sc(FlexibleSideChain::CreateNew(Chemistry::ResidueType(code, 0)));
    sc->Initialize(Vector3D{-0.525, 1.363, 0.0} + shift, shift, Vector3D{1.526, 0.0, 0.0} + shift, chi,
                   Chi(10, 10, 10, 10), nullptr);
    return sc;
}

// Two lysines (nine conformations each) whose long chains meet; with the workspace's
// habit of holding every chunk, or computing the partner's chunk for each call.
void BM_LysineLysinePairEnergy(benchmark::State& state) {
    auto a = Make(Chemistry::ResidueType::LYS, Chi(-65, 180, 180, 180), Vector3D{0, 0, 0});
    auto b = Make(Chemistry::ResidueType::LYS, Chi(60, 180, 180, 180), Vector3D{2.0, 3.0, 4.0});
    bool const held = state.range(0) != 0;
    if (held) {
        a->ConfChunk_Compute(1);
        b->ConfChunk_Compute(1);
    }
    double sum = 0.0;
    for (auto _ : state) sum += a->GetPairwiseEnergy(b.get(), Chemistry::Atom::PwEnergyCalculator::Default, 0.6);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    if (held) {
        a->ConfChunk_Release(true);
        b->ConfChunk_Release(true);
    }
}
BENCHMARK(BM_LysineLysinePairEnergy)->Arg(0)->Arg(1);

// A lysine against a threonine, whose hydroxyl meets the amine group.
void BM_LysineThreoninePairEnergy(benchmark::State& state) {
    auto a = Make(Chemistry::ResidueType::LYS, Chi(-65, 180, 180, 180), Vector3D{0, 0, 0});
    auto b = Make(Chemistry::ResidueType::THR, Chi(60, 180, 0, 0), Vector3D{1.5, 1.0, 1.5});
    double sum = 0.0;
    for (auto _ : state) sum += a->GetPairwiseEnergy(b.get(), Chemistry::Atom::PwEnergyCalculator::Default, 0.6);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LysineThreoninePairEnergy);

}  // namespace
