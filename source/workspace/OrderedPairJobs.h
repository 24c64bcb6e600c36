// Runs the pair-energy jobs of the interaction graph on several threads. Each job works on
// two objects and changes their state (side-chain energies, conformation caches, collision
// trees split while queried), so a job starts only when the jobs added before it on either
// object are finished: every object sees its jobs in the order they were added, and the
// result is the one of running all jobs one after the other in that order, whatever the
// number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class OrderedPairJobs {
public:
    explicit OrderedPairJobs(std::uint32_t objects);

    // An order of the pairs (given as positions in `pairs`) in rounds in which no object
    // appears twice: each pair goes to the first round free for both its objects. Jobs added
    // in this order wait for at most as many earlier jobs as there are rounds, where the
    // order of the pairs given can chain every pair to the one before.
    static std::vector<std::uint32_t> RoundOrder(std::vector<std::pair<std::uint32_t, std::uint32_t>> const& pairs,
                                                 std::uint32_t objects);

    // Adds the next job, on objects a and b (equal for a job on one object).
    void Add(std::uint32_t a, std::uint32_t b);

    std::size_t size() const { return jobs_.size(); }

    // Runs work(k) for every job k on up to `threads` threads (1: in the calling thread).
    // A thread goes on with a job released by the one it just ran where there is one, else
    // with the earliest ready job. An error text raised by a job stops the run; once every
    // running job has ended, the first text caught is raised again in the calling thread
    // (with one thread the error leaves the run as it was raised).
    void Run(unsigned threads, std::function<void(std::size_t)> const& work) const;

    // The threads the pair energies use: the processors the process may run on, unless a
    // test set it.
    static unsigned Threads();
    // Sets the number of threads (0: the number of processors again).
    static void SetThreads(unsigned threads);

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Job {
        std::uint32_t next[2] = {kNone, kNone};  // the following job of each object
        std::uint8_t waitsFor = 0;               // earlier jobs of its objects
    };

    std::vector<Job> jobs_;
    std::vector<std::uint32_t> lastJob_;  // per object
};
