#include "PairEnergy.h"

#include "Elements.h"
#include "Substance.h"

#include <array>
#include <atomic>
#include <mutex>
#include <cmath>
#include <algorithm>

namespace Chemistry {

namespace {

constexpr double kRepulsionCore = 0.8254;
constexpr float kRepulsionCeiling = 10.0f;
constexpr double kWellBottom = 1.111111111;
constexpr double kWellInnerScale = 9.000000009;
constexpr double kWellSteepness = 5.25264095185567;
constexpr double kWellOuterScale = 4.5000000045;
constexpr double kWellOuterSpan = 0.222222222;
constexpr double kReach = 1.333333333;

double SumOfRadii(Substance const* a, Substance const* b) { return a->Radius() + b->Radius(); }

double Repulsion(double R, float r) {
    double const core = kRepulsionCore * R;
    if (r <= core) return kRepulsionCeiling;
    return kRepulsionCeiling * (R - r) / (R - core);
}

double Well(Substance const* a, Substance const* b, double R, float r) {
    double const w = a->Element()->wellDepth * b->Element()->wellDepth;
    if (w <= 0) return 0;
    double const e = std::sqrt(w);
    double const y = r / R - kWellBottom;
    if (y < 0) return (std::pow(-kWellInnerScale * y, kWellSteepness / e) - 1) * e;
    if (y <= kWellOuterSpan) {
        double const x = kWellOuterScale * y;
        return e * (x * x - 1);
    }
    return 0;
}

// Tables are made on first use, possibly by several pair-energy threads at once.
using TableGrid = std::array<std::array<std::atomic<EnergyTable const*>, Substance::MaxTypes + 1>,
                             Substance::MaxTypes + 1>;

std::mutex& TablesMutex() {
    static std::mutex mutex;
    return mutex;
}

TableGrid& Tables() {
    static TableGrid grid{};
    return grid;
}

}  // namespace

namespace VdW {

double InteractionEnergy(Substance const* a, Substance const* b, double squaredDistance) {
    float const r = std::sqrt(static_cast<float>(squaredDistance));
    double const R = SumOfRadii(a, b);
    if (r < R) return Repulsion(R, r);
    return Well(a, b, R, r);
}

double AtomRadius(Substance const* type) { return type->Radius() * kReach; }

double RepulsionTerm(Substance const* a, Substance const* b, double r) {
    double const R = SumOfRadii(a, b);
    return r < R ? Repulsion(R, static_cast<float>(r)) : 0.0;
}

double VdW_Pit(Substance const* a, Substance const* b, double r) {
    return Well(a, b, SumOfRadii(a, b), static_cast<float>(r));
}

}  // namespace VdW

namespace Classic {

double AtomRadius(Substance const* type) { return type->Radius(); }

double RepulsionTerm(Substance const* a, Substance const* b, double r) {
    return VdW::RepulsionTerm(a, b, r);
}

double InteractionEnergy(Substance const* a, Substance const* b, double squaredDistance) {
    return RepulsionTerm(a, b, std::sqrt(static_cast<float>(squaredDistance)));
}

}  // namespace Classic

EnergyTable::EnergyTable(Substance const* a, Substance const* b) {
    double const reach = kReach * a->Radius() + kReach * b->Radius();
    squaredCutoff_ = reach * reach;
    double const step = squaredCutoff_ / Samples;
    inverseStep_ = 1 / step;
    for (int k = 0; k < Samples; ++k) {
        samples_[k].energy = static_cast<float>(VdW::InteractionEnergy(a, b, (k + 1) * step));
        if (k > 0) samples_[k].difference = samples_[k].energy - samples_[k - 1].energy;
    }
    // Below the first sample the line of the next two differences is extended.
    samples_[0].difference = 2 * samples_[1].difference - samples_[2].difference;
}

EnergyTable const* EnergyTable::Item(Substance const* a, Substance const* b) {
    TableGrid& grid = Tables();
    std::atomic<EnergyTable const*>& entry = grid[a->Serial()][b->Serial()];
    if (EnergyTable const* const made = entry.load(std::memory_order_acquire)) return made;
    std::lock_guard<std::mutex> const lock(TablesMutex());
    if (EnergyTable const* const made = entry.load(std::memory_order_acquire)) return made;
    auto const* const table = new EnergyTable(a, b);
    grid[b->Serial()][a->Serial()].store(table, std::memory_order_release);
    entry.store(table, std::memory_order_release);
    return table;
}

}  // namespace Chemistry
