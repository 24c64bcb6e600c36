/*
 * Feeds small energy problems to the collision optimizer and compares what comes back with answers
 * obtained another way. A generator fills a Problem from a seeded random engine, and Solve runs
 * Vumi::ReduceCollisions on it and keeps the energy, the chosen states and the console text. Small
 * problems are compared with a brute-force minimum, rings with a min-plus calculation, and
 * problems with many ties with recorded fingerprints. Those fingerprints depend on the exact
 * sequence of random draws, so the generators behind them cannot be reordered freely. Further
 * tests cover error texts, worker threads, unfreed blocks and the text dump of a problem.
 */
#include "CpuInfo.h"
#include "GraphFixtures.h"
#include "ProblemDump.h"
#include "ProblemFixtures.h"
#include "ScratchFolder.h"
#include "Vumi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace optimizer_test {
namespace {

// Solutions are filled with this before each solve, so an entry that still holds it was not
// written by the optimizer.
constexpr unsigned short kUnset = 0xFFFF;

// Returns the text of a thrown C string, or an empty string when the call succeeds. A search for a
// message in that empty string gives npos, so a missing error fails the test too. Exceptions of
// other types pass through to the test framework.
std::string ErrorOf(std::function<void()> const& call) {
    try {
        call();
    } catch (char const* text) {
        return text;
    }
    return "";
}

// Tracked blocks left by the optimizer (nothing is written when there are none).
std::uint32_t LeftBlocks() {
    std::string const path = ::testing::TempDir() + "optimizer_leaks.txt";
    return Vumi::DumpUnfreedMemory(path.c_str(), true, true);
}

struct Solved {
    float energy;
    std::vector<unsigned short> solution;
    std::string console;
};

// Runs the optimizer once on the problem's object list, with its console output captured.
Solved Solve(Problem const& problem) {
    auto list = problem.List();
    // One entry more than there are objects, so that even an empty problem has storage for data()
    // to point to.
    std::vector<unsigned short> solution(problem.objects.size() + 1, kUnset);
    ConsoleCapture console;
    float const energy =
        Vumi::ReduceCollisions(list.data(), &Problem::SelfEnergy, &Problem::Lookup, solution.data(), "test");
    // The console text is read here, while the capture object still exists.
    return {energy, solution, console.text()};
}

// Fills a table with whole numbers from -spread to spread: a spread of 6 takes random() % 13,
// which is 0 to 12, and subtracts 6. Small whole numbers add up exactly in float, so equal minima
// are truly equal. The recorded fingerprints depend on the row by row order of the draws.
std::vector<std::vector<float>> RandomTable(std::mt19937& random, std::size_t rows, std::size_t columns,
                                            int spread) {
    std::vector<std::vector<float>> table(rows, std::vector<float>(columns));
    // The remainder is unsigned, so it is cast to int before the subtraction; otherwise a negative
    // result would wrap to a huge value.
    for (auto& row : table)
        for (float& e : row) e = static_cast<float>(static_cast<int>(random() % (2 * spread + 1)) - spread);
    return table;
}

// Objects with 1 to 4 states, some inactive (now and then all of them), sparse
// symmetric pairs and some interactions of an object with itself; integer energies.
Problem RandomProblem(std::mt19937& random) {
    Problem problem;
    int const n = 1 + static_cast<int>(random() % 9);
    for (int i = 0; i < n; ++i) {
        std::size_t const states = 1 + random() % 4;
        std::vector<float> self(states);
        std::vector<bool> active(states);
        for (std::size_t x = 0; x < states; ++x) {
            self[x] = static_cast<float>(static_cast<int>(random() % 5) - 2);
            // Each state is active with a chance of four in five, so an object with a single state
            // is fully inactive about one time in five.
            active[x] = random() % 5 != 0;
        }
        problem.Add(self, active);
    }
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b <= a; ++b) {
            // An object gets a table with itself in about 20 of 100 cases, and two different
            // objects get one in about 60 of 100.
            if (random() % 100 >= (a == b ? 20u : 60u)) continue;
            std::size_t const rows = problem.objects[a]->self.size();
            std::size_t const columns = problem.objects[b]->self.size();
            auto table = RandomTable(random, rows, columns, 6);
            // A table of an object with itself must read the same both ways, so the upper triangle
            // is copied over the lower one: entry [2][0] takes the value of [0][2].
            if (a == b)
                for (std::size_t x = 0; x < rows; ++x)
                    for (std::size_t y = 0; y < x; ++y) table[x][y] = table[y][x];
            problem.Pair(a, b, table);
        }
    }
    return problem;
}

TEST(ReduceCollisions, RandomProblemsReachTheBruteForceMinimum) {
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        Problem const problem = RandomProblem(random);
        Solved const solved = Solve(problem);
        double const best = problem.BruteForceMinimum();
        ASSERT_NEAR(solved.energy, best, 1e-3) << "round " << round;
        for (std::size_t i = 0; i < problem.objects.size(); ++i) {
            // An object without any active state has nothing to choose, so its entry must be left
            // exactly as it was before the call.
            if (!problem.HasActive(i)) {
                EXPECT_EQ(solved.solution[i], kUnset) << "round " << round;
                continue;
            }
            ASSERT_LT(solved.solution[i], problem.objects[i]->active.size());
            EXPECT_TRUE(problem.objects[i]->active[solved.solution[i]]) << "round " << round;
        }
        // The energy is computed again from the returned states, because a correct minimum could
        // still come with states that do not produce it.
        EXPECT_NEAR(problem.Energy(solved.solution), best, 1e-3) << "round " << round;
        // Counting after each round ties an unfreed block to the problem that left it.
        ASSERT_EQ(LeftBlocks(), 0u) << "round " << round;
    }
}

// Many objects with energies of -1, 0 and 1 only, densely paired: most problems have
// several minima of equal energy, and which one is returned decides the model built.
Problem TiedProblem(std::mt19937& random) {
    Problem problem;
    int const n = 6 + static_cast<int>(random() % 4);
    for (int i = 0; i < n; ++i) {
        std::vector<float> self(2 + random() % 3);
        for (float& e : self) e = static_cast<float>(static_cast<int>(random() % 3) - 1);
        problem.Add(self);
    }
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < a; ++b)
            if (random() % 100 < 45)
                problem.Pair(a, b, RandomTable(random, problem.objects[a]->self.size(),
                                               problem.objects[b]->self.size(), 1));
    return problem;
}

// Solves a fixed series of tied problems, checks each solution's energy against `expected`
// and folds the states returned into one fingerprint.
template <class Make, class Expected>
std::uint64_t TieFingerprint(unsigned seed, int rounds, Make make, Expected expected) {
    std::mt19937 random(seed);
    std::uint64_t fingerprint = 1469598103934665603ull;
    for (int round = 0; round < rounds; ++round) {
        Problem const problem = make(random);
        Solved const solved = Solve(problem);
        EXPECT_NEAR(solved.energy, expected(problem, solved), 1e-3) << "round " << round;
        // The multiplication after each XOR makes the position of a state matter, so swapping two
        // different states changes the result. The arithmetic wraps at 64 bits, and the spare last
        // entry of the solution is left out.
        for (std::size_t i = 0; i < problem.objects.size(); ++i)
            fingerprint = (fingerprint ^ solved.solution[i]) * 1099511628211ull;
    }
    return fingerprint;
}

// The choice among equal minima is part of the result: a fingerprint of the states
// returned for a fixed series of tied problems must not change when the search does.
TEST(ReduceCollisions, EqualMinimaAreResolvedAsRecorded) {
    // A tied problem has at most 4^9 = 262144 assignments, few enough to find the true minimum by
    // brute force in each round.
    auto const minimum = [](Problem const& problem, Solved const&) { return problem.BruteForceMinimum(); };
    EXPECT_EQ(TieFingerprint(7, 200, TiedProblem, minimum), 1661445306275263071ull);
}

// Two cliques of six objects sharing one, with seven states and energies of -1, 0 and
// 1: the searches of the tree nodes run over tens of thousands of combinations per key,
// the range where they leave hopeless prefixes early, and many minima are equal.
Problem TiedCliques(std::mt19937& random) {
    Problem problem;
    int const n = 11;
    for (int i = 0; i < n; ++i) {
        std::vector<float> self(7);
        for (float& e : self) e = static_cast<float>(static_cast<int>(random() % 3) - 1);
        problem.Add(self);
    }
    // Objects 0 to 5 form one clique and 5 to 10 the other, with object 5 in both. Objects 7 and 3
    // get no table, since they lie on different sides. One clique alone has 7^6 = 117649
    // combinations.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < a; ++b)
            if ((a <= 5 && b <= 5) || (a >= 5 && b >= 5)) problem.Pair(a, b, RandomTable(random, 7, 7, 1));
    return problem;
}

// Large searches must return the same minimum among equal ones as a full enumeration.
TEST(ReduceCollisions, EqualMinimaOfLargeSearchesAreResolvedAsRecorded) {
    // The whole problem has 7^11, almost two billion, assignments, too many for brute force. This
    // check therefore only shows that the energy fits the returned states; the recorded
    // fingerprint has to reveal a different choice.
    auto const own = [](Problem const& problem, Solved const& solved) { return problem.Energy(solved.solution); };
    EXPECT_EQ(TieFingerprint(11, 30, TiedCliques, own), 1820612572745493942ull);
}

// `copies` copies of a problem in one list, no pair joining two copies: copy c of object i
// stands at c * n + i, or at i * copies + c when the copies are interleaved.
Problem Copies(Problem const& one, int copies, bool interleaved) {
    int const n = static_cast<int>(one.objects.size());
    // With 4 objects and 3 copies, copy 1 of object 2 stands at 1 * 4 + 2 = 6, or at 2 * 3 + 1 = 7
    // when interleaved.
    auto const place = [&](int c, int i) { return interleaved ? i * copies + c : c * n + i; };
    Problem all;
    for (int k = 0; k < n * copies; ++k) {
        // The inverse of `place`: with the same numbers, position 7 gives 7 / 3 = 2 when
        // interleaved, and position 6 gives 6 % 4 = 2 otherwise.
        ProblemObject const& source = *one.objects[interleaved ? k / copies : k % n];
        all.Add(source.self, source.active);
    }
    // The map holds each pair in both directions and Pair adds the reverse itself, so one
    // direction is enough. The comparison includes equality to keep tables of an object with
    // itself.
    for (auto const& [pair, table] : one.pairs)
        if (pair.first >= pair.second)
            for (int c = 0; c < copies; ++c) all.Pair(place(c, pair.first), place(c, pair.second), table.table);
    return all;
}

// Several unrelated problems in one list (molecules far apart in one structure) are each
// solved as when alone, down to the choice among equal minima, whatever stands before
// them or between their objects.
TEST(ReduceCollisions, UnrelatedCopiesAreEachSolvedAsAlone) {
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        // Rounds 3, 7, 11 and so on use the large cliques, the others the smaller tied problems.
        Problem const one = round % 4 == 3 ? TiedCliques(random) : TiedProblem(random);
        Solved const alone = Solve(one);
        int const n = static_cast<int>(one.objects.size());
        for (bool const interleaved : {false, true}) {
            Solved const all = Solve(Copies(one, 3, interleaved));
            // Individual states are compared, not just energies, since another minimum of equal
            // energy would also count as a change.
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(all.solution[interleaved ? i * 3 + c : c * n + i], alone.solution[i])
                        << "round " << round << (interleaved ? ", interleaved" : "") << ", copy " << c
                        << ", object " << i;
            // No table joins two copies, so their energies simply add up.
            EXPECT_NEAR(all.energy, 3 * alone.energy, 1e-3) << "round " << round;
        }
    }
    EXPECT_EQ(LeftBlocks(), 0u);
}

TEST(ReduceCollisions, AnEmptyListCallsNoCallback) {
    Problem problem;
    // The hook records a failure if a self energy is ever asked for. ADD_FAILURE is used because
    // it does not return from the function, which a lambda with a return value requires.
    problem.selfHook = [](ProblemObject const&, unsigned short, signed char) -> signed char {
        ADD_FAILURE();
        return 0;
    };
    EXPECT_EQ(Solve(problem).energy, 0.0f);
    // A null list counts as empty too, and then neither the solution nor the name is needed.
    EXPECT_EQ(Vumi::ReduceCollisions(nullptr, &Problem::SelfEnergy, &Problem::Lookup, nullptr, nullptr), 0.0f);
}

// Both objects have exactly one active state, so nothing is left to choose and the energy is a
// plain sum.
TEST(ReduceCollisions, SingletsAloneNeedNoSearch) {
    Problem problem;
    problem.Add({5}, {true});
    problem.Add({-1, 3}, {false, true});
    problem.Pair(0, 1, {{0, 2}});
    problem.Pair(1, 1, {{0, 0}, {0, 4}});
    Solved const solved = Solve(problem);
    // 5 and 3 are the self energies of the active states, 2 is entry [0][1] of the pair table and
    // 4 is entry [1][1] of the second object's table with itself.
    EXPECT_FLOAT_EQ(solved.energy, 5 + 3 + 2 + 4);
    // States are numbered with the inactive ones included, so the only active state of the second
    // object is 1, not 0.
    EXPECT_EQ(solved.solution[1], 1);
    // The total printed for the graph stays 0, although the returned energy includes the fixed
    // contributions of both objects.
    EXPECT_NE(solved.console.find("Total minimal energy of the graph = 0\n"), std::string::npos);
}

TEST(ReduceCollisions, ProtocolErrors) {
    {
        // the singlet's only rotamer turns inactive after classification
        Problem problem;
        problem.Add({1, 2}, {true, false});
        int calls = 0;
        problem.selfHook = [&](ProblemObject const&, unsigned short index, signed char status) -> signed char {
            // Only queries for state 0 are counted, because && skips the increment for other
            // states. The first such query sees the real status and later ones see -1.
            return index == 0 && ++calls > 1 ? -1 : status;
        };
        EXPECT_NE(ErrorOf([&] { Solve(problem); }).find("Status of the rotamer has been changed"),
                  std::string::npos);
    }
    {
        Problem problem;
        problem.Add({0, 1});
        problem.Add({0, 1});
        problem.Pair(0, 1, {{1, 0}, {0, 1}});
        // Pair stored the table under {0, 1} and its reverse under {1, 0}; dropping the reverse
        // leaves an edge seen from one side only.
        problem.pairs.erase({1, 0});
        EXPECT_NE(ErrorOf([&] { Solve(problem); }).find("Assymetric edge detected"), std::string::npos);
    }
    {
        Problem problem;
        problem.Add({0, 1});
        problem.Add({0, std::numeric_limits<float>::infinity()});
        EXPECT_NE(ErrorOf([&] { Solve(problem); }).find("not a finite number"), std::string::npos);
    }
    {
        Problem problem;
        problem.Add({0, 1});
        problem.Add({0, 1});
        problem.Pair(0, 1, {{1, 0}, {0, std::numeric_limits<float>::infinity()}});
        EXPECT_NE(ErrorOf([&] { Solve(problem); }).find("not a finite number"), std::string::npos);
    }
    // The last entry is the null that ends the list, which leaves 65536 objects, one more than the
    // largest unsigned short. The entries point at the vector rather than at real objects, so the
    // count must be refused before a callback reads one.
    std::vector<void*> tooMany(65537, &tooMany);
    tooMany.back() = nullptr;
    EXPECT_NE(ErrorOf([&] {
                  Vumi::ReduceCollisions(tooMany.data(), &Problem::SelfEnergy, &Problem::Lookup, nullptr, nullptr);
              }).find("Too many objects"),
              std::string::npos);
    // Each of the failed calls above must have released its blocks on the way out.
    EXPECT_EQ(LeftBlocks(), 0u);
}

// The minimum of a ring by min-plus products of its transfer matrices.
double RingMinimum(Problem const& problem) {
    std::size_t const n = problem.objects.size();
    std::size_t const states = problem.objects[0]->self.size();
    double best = std::numeric_limits<double>::infinity();
    // The ring is cut at object 0: its state is held fixed while the chain is followed, so that
    // the closing edge can be charged for that same state at the end.
    for (std::size_t first = 0; first < states; ++first) {
        std::vector<double> cost(states, std::numeric_limits<double>::infinity());
        cost[first] = problem.objects[0]->self[first];
        for (std::size_t i = 1; i < n; ++i) {
            auto const& table = problem.pairs.at({static_cast<int>(i), static_cast<int>(i - 1)}).table;
            // A separate vector is needed because every new cost is computed from all the old
            // ones. After this step, entry y holds the cheapest chain that ends with object i in
            // state y.
            std::vector<double> next(states, std::numeric_limits<double>::infinity());
            for (std::size_t y = 0; y < states; ++y)
                for (std::size_t x = 0; x < states; ++x)
                    next[y] = std::min(next[y], cost[x] + table[y][x] + problem.objects[i]->self[y]);
            cost = next;
        }
        auto const& closing = problem.pairs.at({static_cast<int>(n - 1), 0}).table;
        for (std::size_t y = 0; y < states; ++y) best = std::min(best, cost[y] + closing[y][first]);
    }
    return best;
}

Problem Ring(std::mt19937& random, int objects, std::size_t states) {
    Problem problem;
    for (int i = 0; i < objects; ++i) {
        std::vector<float> self(states);
        for (float& e : self) e = static_cast<float>(random() % 3);
        problem.Add(self);
    }
    for (int i = 1; i < objects; ++i) problem.Pair(i, i - 1, RandomTable(random, states, states, 9));
    // Closes the chain into a ring. RingMinimum looks the tables up in this orientation, with the
    // later object giving the rows.
    problem.Pair(objects - 1, 0, RandomTable(random, states, states, 9));
    return problem;
}

TEST(ReduceCollisions, ARingIsSolvedOnWorkerThreads) {
    std::mt19937 random(77);
    Problem const problem = Ring(random, 18, 12);
    Solved const solved = Solve(problem);
    double const best = RingMinimum(problem);
    EXPECT_NEAR(solved.energy, best, 1e-3);
    EXPECT_NEAR(problem.Energy(solved.solution), best, 1e-3);
    int const processors = orv::Utilities::CpuInfo().UsableCPUs();
    char threads[64];
    std::snprintf(threads, sizeof threads, "(%i threads involved)", processors);
    // The thread count must appear when several processors are usable and must be absent when
    // there is just one.
    EXPECT_EQ(solved.console.find(threads) != std::string::npos, processors > 1) << solved.console;
    EXPECT_EQ(LeftBlocks(), 0u);
}

TEST(ReduceCollisions, AnErrorInAWorkerReachesTheCaller) {
    std::mt19937 random(78);
    Problem problem = Ring(random, 18, 12);
    std::thread::id const caller = std::this_thread::get_id();
    bool const threaded = orv::Utilities::CpuInfo().UsableCPUs() > 1;
    problem.pairHook = [&] {
        // Raises only away from the calling thread, so the error has to travel from a worker back
        // to the caller.
        if (std::this_thread::get_id() != caller) ORV_RAISE("Vumi", "pair table unavailable");
    };
    std::string const error = ErrorOf([&] { Solve(problem); });
    // With one usable processor no worker exists, the hook never raises and the solve succeeds.
    // Otherwise rfind with position 0 tests that the message starts with the expected text.
    if (threaded)
        EXPECT_EQ(error.rfind("\n\nError: pair table unavailable\nfile \"Vumi\" line ", 0), 0u) << error;
    else
        EXPECT_EQ(error, "");
    EXPECT_EQ(LeftBlocks(), 0u);
}

TEST(ReduceCollisions, AClusterTooWideIsSolvedWithALargerThreshold) {
    std::mt19937 random(79);
    Problem problem;
    int const n = 42;
    for (int i = 0; i < n; ++i) problem.Add({0, static_cast<float>(random() % 3)});
    // Every object is paired with every other, 861 tables in all, so the graph is one cluster with
    // 2^42, about 4.4 trillion, combinations.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < a; ++b) problem.Pair(a, b, RandomTable(random, 2, 2, 1));
    Solved const solved = Solve(problem);
    EXPECT_NE(solved.console.find("Warning! Edge decomposition thresold has been increased to 0.04\n"
                                  "in order to make the task solvable"),
              std::string::npos);
    // The result is compared with the full energy of the returned states, not with a minimum: a
    // larger threshold may cost optimality, but the reported energy must still be exact for those
    // states.
    EXPECT_FLOAT_EQ(solved.energy, static_cast<float>(problem.Energy(solved.solution)));
    EXPECT_EQ(LeftBlocks(), 0u);
}

// A file that cannot be opened yields an empty string, which then fails the comparison in the
// test.
std::string ReadFile(std::string const& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ProblemDump, WritesSelfEnergiesAndPairTables) {
    Problem problem;
    problem.Add({1.5f, -2, 7}, {true, false, true});
    problem.Add({0.25f, 3});
    // Rows are the states of object 1 and columns those of object 0. The middle column belongs to
    // an inactive state, so neither its 9s nor the self energy -2 may show up in the dump.
    problem.Pair(1, 0, {{1, 9, 2}, {3, 9, 4.5f}});
    auto list = problem.List();
    // The dump goes to the working folder: a scratch folder of the test's own while it runs.
    ScratchFolder const folder;
    std::filesystem::path const working = std::filesystem::current_path();
    std::filesystem::current_path(folder / "");
    int const written = WriteGraph(list.data(), &Problem::SelfEnergy, &Problem::Lookup);
    // The old folder is restored before the assertion, since a failed ASSERT returns at once and
    // would leave later tests in a folder about to vanish.
    std::filesystem::current_path(working);
    ASSERT_EQ(written, 1);
    EXPECT_EQ(ReadFile(folder / "VuGraph.pwi"),
              "     1.50000     7.00000\n"
              "     0.25000     3.00000\n"
              "\n"
              "1 - 0\n{\n\t      1.0000      2.0000\n\t      3.0000      4.5000\n}\n");
    EXPECT_EQ(VerifySymmetry(list.data(), &Problem::SelfEnergy, &Problem::Lookup), 1);
}

TEST(ProblemDump, MissingOrUnequalReversesAreRefused) {
    Problem problem;
    problem.Add({0, 0});
    problem.Add({0, 0});
    problem.Pair(1, 0, {{1, 2}, {3, 4}});
    auto list = problem.List();
    // Entry [1][0] of the reverse mirrors entry [0][1] of the table given above, which is 2.
    problem.pairs[{0, 1}].table[1][0] = std::nextafter(2.0f, 3.0f);  // the smallest difference
    EXPECT_NE(ErrorOf([&] { VerifySymmetry(list.data(), &Problem::SelfEnergy, &Problem::Lookup); })
                  .find("Interaction edge is not symmetric"),
              std::string::npos);
    problem.pairs.erase({0, 1});
    EXPECT_NE(ErrorOf([&] { VerifySymmetry(list.data(), &Problem::SelfEnergy, &Problem::Lookup); })
                  .find("Reversed interaction edge is misssing"),
              std::string::npos);
}

}  // namespace
}  // namespace optimizer_test
