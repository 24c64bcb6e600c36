// Speed of Vumi::ReduceCollisions on side-chain-like problems: objects scattered in a
// box, 1 to 30 states each, pair tables only between near objects; and one large
// cluster whose bottom-to-top pass runs on worker threads.
#include "CmnDef.h"
#include "Vumi.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// One entry per state, so the vector's length is the object's number of states. The object's
// address is its identity: it is the key in Problem::pairs and the pointer handed to the solver.
struct Object {
    std::vector<float> self;
};

// Pair energies by rows: the row is the state of the first object, the column that of the second,
// and `columns` is the second object's number of states.
struct Table {
    std::vector<float> energies;
    std::size_t columns;
};

struct Problem {
    std::vector<std::unique_ptr<Object>> objects;
    std::map<std::pair<Object const*, Object const*>, Table> pairs;

    // Answers 0 for an index past the last state, so a caller can tell where the states end.
    // `energy` may be null when only the existence of the state is asked.
    static signed char Self(void const* object, unsigned short index, float* energy) {
        auto const& o = *static_cast<Object const*>(object);
        if (index >= o.self.size()) return 0;
        if (energy != nullptr) *energy = o.self[index];
        return 1;
    }
    static float Pair(void const* data, unsigned short a, unsigned short b) {
        auto const& t = *static_cast<Table const*>(data);
        // With 10 columns, states a = 2 and b = 3 read entry 23. Neither index is checked against
        // the table.
        return t.energies[a * t.columns + b];
    }
    // The lookup callback receives only the two objects, so the problem it searches has to be
    // reachable through a static pointer, set before the solver runs.
    static Problem* current;
    // The key is ordered, so (a, b) and (b, a) find different tables. Null means the two objects
    // do not interact. The address given back points into a map node, which stays put while the
    // entry exists.
    static Vumi::PairEnergyFn Lookup(void const* a, void const* b, void const** data) {
        auto const found = current->pairs.find({static_cast<Object const*>(a), static_cast<Object const*>(b)});
        if (found == current->pairs.end()) return nullptr;
        *data = &found->second;
        return &Pair;
    }

    // Draws one energy per pair of states and stores it in both directions, the second table
    // transposed, so either order of the objects gives the same value. With m = 2 and n = 3,
    // states x = 1, y = 0 land in forward entry 3 and backward entry 1.
    void Connect(std::mt19937& random, Object const* a, Object const* b, float scale) {
        std::normal_distribution<float> energy(0.0f, scale);
        std::size_t const m = a->self.size();
        std::size_t const n = b->self.size();
        Table forward{std::vector<float>(m * n), n};
        Table backward{std::vector<float>(m * n), m};
        for (std::size_t x = 0; x < m; ++x)
            for (std::size_t y = 0; y < n; ++y) {
                float const e = energy(random);
                forward.energies[x * n + y] = e;
                backward.energies[y * m + x] = e;
            }
        pairs[{a, b}] = forward;
        pairs[{b, a}] = backward;
    }
};
Problem* Problem::current = nullptr;

// `count` objects in a cube with about 6 neighbours within the cut-off each.
Problem SideChainLike(unsigned seed, int count) {
    std::mt19937 random(seed);
    // The volume grows with the count, 30 cubic units per object, so the density stays the same:
    // 200 objects get a side of about 18.2.
    std::uniform_real_distribution<double> coordinate(0, std::cbrt(count * 30.0));
    std::uniform_int_distribution<int> states(1, 30);
    std::normal_distribution<float> self(0.0f, 2.0f);
    Problem problem;
    std::vector<std::array<double, 3>> place(count);
    for (int i = 0; i < count; ++i) {
        auto object = std::make_unique<Object>();
        object->self.resize(states(random));
        for (float& e : object->self) e = self(random);
        problem.objects.push_back(std::move(object));
        place[i] = {coordinate(random), coordinate(random), coordinate(random)};
    }
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < i; ++j) {
            double distance2 = 0;
            for (int k = 0; k < 3; ++k) distance2 += (place[i][k] - place[j][k]) * (place[i][k] - place[j][k]);
            // The squared distance is compared, so the cut-off is 5.
            if (distance2 < 25.0)
                problem.Connect(random, problem.objects[i].get(), problem.objects[j].get(), 1.0f);
        }
    return problem;
}

// A 5 x 5 lattice of 10-state objects with strong neighbour coupling: one cluster of
// width 5 that dead-end elimination cannot break up.
Problem Lattice(unsigned seed) {
    std::mt19937 random(seed);
    Problem problem;
    constexpr int kSide = 5;
    // Self energies are all zero, so only the pair energies tell the states apart.
    for (int i = 0; i < kSide * kSide; ++i)
        problem.objects.push_back(std::make_unique<Object>(Object{std::vector<float>(10, 0.0f)}));
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            Object const* here = problem.objects[r * kSide + c].get();
            // Linking only to the right and downward neighbours makes each of the 40 edges once.
            if (c + 1 < kSide) problem.Connect(random, here, problem.objects[r * kSide + c + 1].get(), 3.0f);
            if (r + 1 < kSide) problem.Connect(random, here, problem.objects[(r + 1) * kSide + c].get(), 3.0f);
        }
    return problem;
}

std::string& Console() {
    static std::string text;
    return text;
}

// Stands in for printf while the solver runs and keeps only the latest message about threads. Text
// beyond 511 characters is cut off, though the returned length counts it.
int Collect(char const* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int const n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (std::strstr(buffer, "threads involved") != nullptr) Console() = buffer;
    return n;
}

void Solve(benchmark::State& state, Problem& problem) {
    Problem::current = &problem;
    std::vector<void*> list;
    for (auto const& object : problem.objects) list.push_back(object.get());
    // The list ends with a null pointer, which also makes `solution` one entry longer than the
    // number of objects.
    list.push_back(nullptr);
    std::vector<unsigned short> solution(list.size());
    orv::PrintFunction const previous = orv::get_printf_ptr();
    orv::set_printf_ptr(&Collect);
    // Clears what an earlier benchmark left, so its thread count cannot be reported for this one.
    Console().clear();
    for (auto _ : state) {
        float const energy =
            Vumi::ReduceCollisions(list.data(), &Problem::Self, &Problem::Lookup, solution.data(), "bench");
        benchmark::DoNotOptimize(energy);
    }
    orv::set_printf_ptr(previous);
    // Stays 1 when no message about threads was collected, as the scan then assigns nothing.
    int threads = 1;
    std::sscanf(Console().c_str(), "(%i threads involved)", &threads);
    state.counters["threads"] = threads;
}

void BM_SideChainLike(benchmark::State& state) {
    Problem problem = SideChainLike(static_cast<unsigned>(state.range(1)), static_cast<int>(state.range(0)));
    Solve(state, problem);
}
// The arguments are the number of objects and the random seed.
BENCHMARK(BM_SideChainLike)->Args({200, 1})->Args({400, 2})->Unit(benchmark::kMillisecond);

void BM_LargeCluster(benchmark::State& state) {
    Problem problem = Lattice(3);
    Solve(state, problem);
}
BENCHMARK(BM_LargeCluster)->Unit(benchmark::kMillisecond);

}  // namespace
