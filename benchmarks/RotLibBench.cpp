// Rotamer lookups and interpolations per second over random backbone angles and residue
// types, on the program's binary library with every visited bin already read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "RotLib.h"

namespace {

struct Query {
    Chemistry::ResidueType type;
    double phi;
    double psi;
};

// The fixed seed gives both benchmarks the same 4096 queries, which Library relies on.
std::vector<Query> RandomQueries() {
    std::mt19937 random(20101);
    std::uniform_int_distribution<int> code(0, 17);
    std::uniform_real_distribution<double> angle(-180.0, 180.0);
    std::vector<Query> queries(4096);
    for (Query& q : queries) q = {Chemistry::ResidueType(code(random), 0), angle(random), angle(random)};
    return queries;
}

// The library, opened once, with the bins of all queries and their neighbours loaded.
RotamerLibrary const& Library(std::vector<Query> const& queries) {
    // Initialised by the first call only; the queries of a later call are ignored. The bins are
    // warm for both benchmarks because each passes the same list.
    static std::unique_ptr<RotamerLibrary> const library = [&queries] {
        std::unique_ptr<RotamerLibrary> opened;
        try {
            opened.reset(RotamerLibrary::FromBinaryFile(TUPEX_ROTLIB_BINARY));
            RotamerInfo out[182];
            // Interpolating every query once reads the bins here, before any timing starts.
            for (Query const& q : queries) opened->InterpolateRotamers(out, 182, q.type, q.phi, q.psi, -1);
        } catch (char const* error) {
            std::fprintf(stderr, "%s\n", error);
            std::abort();
        }
        return opened;
    }();
    return *library;
}

void BM_GetRotamers(benchmark::State& state) {
    std::vector<Query> const queries = RandomQueries();
    // Fetched ahead of the loop so that opening and filling the library is not timed.
    RotamerLibrary const& library = Library(queries);
    std::size_t i = 0;
    for (auto _ : state) {
        // Walks the queries in order and starts again at the first after 4096 iterations.
        Query const& q = queries[i++ % queries.size()];
        std::int16_t count = 0;
        benchmark::DoNotOptimize(library.GetRotamers(q.type, q.phi, q.psi, &count, 0.95));
        benchmark::DoNotOptimize(count);
    }
    // One lookup per iteration, so the item rate is lookups per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetRotamers);

void BM_InterpolateRotamers(benchmark::State& state) {
    std::vector<Query> const queries = RandomQueries();
    RotamerLibrary const& library = Library(queries);
    // Reused by every iteration; its length matches the 182 passed with it.
    RotamerInfo out[182];
    std::size_t i = 0;
    for (auto _ : state) {
        Query const& q = queries[i++ % queries.size()];
        benchmark::DoNotOptimize(library.InterpolateRotamers(out, 182, q.type, q.phi, q.psi, 0.95));
        // Makes the compiler treat the rotamers written to `out` as used, since nothing here reads
        // them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpolateRotamers);

}  // namespace
