// Clash queries between two hierarchies of atom-sized spheres: building the tree lazily
// during the first query, and querying a tree that is already built.
#include "ClashHandler.h"
#include "ShapesContainer.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using Tetrahedral = orv::kDOPs::Geometry::Tetrahedral;
using Spheres = orv::kDOPs::ShapesContainer<Tetrahedral, unsigned, 0>;
using Collector = orv::kDOPs::ClashCollector<Tetrahedral>;

void Fill(Spheres& spheres, unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(0.0, 30.0);
    for (unsigned i = 0; i < count; ++i)
        spheres.AddSphere({coordinate(random), coordinate(random), coordinate(random)}, 2.2, i);
}

// Clash search between two random sphere sets; the second argument says whether the
// trees are rebuilt in every iteration (1) or built once before timing (0).
void BM_FindClashes(benchmark::State& state) {
    unsigned const count = static_cast<unsigned>(state.range(0));
    bool const rebuild = state.range(1) != 0;
    Spheres a(count), b(count);
    Fill(a, count, 1);
    Fill(b, count, 2);
    Collector collector(count * count);
    for (auto _ : state) {
        if (rebuild) {
            a.invalidate();
            b.invalidate();
        }
        collector.clear();
        benchmark::DoNotOptimize(a.GetBVHRoot()->FindClashes(b.GetBVHRoot(), &collector, 65535));
    }
}
BENCHMARK(BM_FindClashes)->ArgNames({"spheres", "rebuild"})->ArgsProduct({{100, 1000}, {1, 0}});

}  // namespace
