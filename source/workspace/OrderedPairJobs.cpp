#include "OrderedPairJobs.h"

#include "CmnDef.h"
#include "CpuInfo.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <queue>
#include <string>
#include <system_error>
#include <thread>

namespace {

std::atomic<unsigned> configuredThreads{0};

}  // namespace

OrderedPairJobs::OrderedPairJobs(std::uint32_t objects) : lastJob_(objects, kNone) {}

void OrderedPairJobs::Add(std::uint32_t a, std::uint32_t b) {
    auto const k = static_cast<std::uint32_t>(jobs_.size());
    jobs_.emplace_back();
    std::uint32_t const objects[2] = {a, b};
    for (unsigned side = 0; side < (a == b ? 1u : 2u); ++side) {
        std::uint32_t& last = lastJob_[objects[side]];
        if (last != kNone) {
            Job& before = jobs_[last];
            // The earlier job may share both objects with this one: one link is enough.
            if (before.next[0] != k && before.next[1] != k) {
                before.next[before.next[0] == kNone ? 0 : 1] = k;
                ++jobs_[k].waitsFor;
            }
        }
        last = k;
    }
}

std::vector<std::uint32_t> OrderedPairJobs::RoundOrder(
    std::vector<std::pair<std::uint32_t, std::uint32_t>> const& pairs, std::uint32_t objects) {
    std::vector<std::vector<bool>> busy(objects);  // per object, the rounds it is in
    std::vector<std::uint32_t> round(pairs.size());
    std::uint32_t rounds = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        std::vector<bool>& a = busy[pairs[k].first];
        std::vector<bool>& b = busy[pairs[k].second];
        std::uint32_t r = 0;
        while ((r < a.size() && a[r]) || (r < b.size() && b[r])) ++r;
        for (std::vector<bool>* taken : {&a, &b}) {
            if (taken->size() <= r) taken->resize(r + 1, false);
            (*taken)[r] = true;
        }
        round[k] = r;
        rounds = std::max(rounds, r + 1);
    }
    // Counting sort by round keeps the given order within a round.
    std::vector<std::uint32_t> start(rounds + 1, 0);
    for (std::uint32_t const r : round) ++start[r + 1];
    for (std::uint32_t r = 0; r < rounds; ++r) start[r + 1] += start[r];
    std::vector<std::uint32_t> order(pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) order[start[round[k]]++] = static_cast<std::uint32_t>(k);
    return order;
}

unsigned OrderedPairJobs::Threads() {
    unsigned const set = configuredThreads.load();
    if (set != 0) return set;
    static unsigned const processors = static_cast<unsigned>(orv::Utilities::CpuInfo().UsableCPUs());
    return processors;
}

void OrderedPairJobs::SetThreads(unsigned threads) { configuredThreads.store(threads); }

void OrderedPairJobs::Run(unsigned threads, std::function<void(std::size_t)> const& work) const {
    std::size_t const count = jobs_.size();
    std::vector<std::uint8_t> waiting(count);
    // Ready jobs, earliest first, so the run follows the order of addition where it can.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ready;
    for (std::size_t k = 0; k < count; ++k) {
        waiting[k] = jobs_[k].waitsFor;
        if (waiting[k] == 0) ready.push(static_cast<std::uint32_t>(k));
    }
    // After job k the thread that ran it goes on with a job that k released, which shares an
    // object with k and so finds that object's data still at hand; the other released jobs
    // become ready for any thread. Returns that job, or kNone, and the count of the others.
    auto const release = [&](std::uint32_t k, unsigned& others) {
        std::uint32_t mine = kNone;
        others = 0;
        for (std::uint32_t const next : jobs_[k].next)
            if (next != kNone && --waiting[next] == 0) {
                if (mine == kNone) {
                    mine = next;
                } else {
                    ready.push(next);
                    ++others;
                }
            }
        return mine;
    };

    if (threads <= 1 || count < 2) {
        std::uint32_t next = kNone;
        for (std::size_t done = 0; done < count; ++done) {
            std::uint32_t k = next;
            if (k == kNone) {
                k = ready.top();
                ready.pop();
            }
            work(k);
            unsigned others = 0;
            next = release(k, others);
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t unfinished = count;
    std::string error;
    bool failed = false;
    bool ranOutOfMemory = false;  // told apart without allocating: memory is gone then

    auto const worker = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        std::uint32_t next = kNone;
        for (;;) {
            if (failed) return;
            std::uint32_t k = next;
            if (k == kNone) {
                changed.wait(lock, [&] { return failed || unfinished == 0 || !ready.empty(); });
                if (failed || unfinished == 0) return;
                k = ready.top();
                ready.pop();
            }
            lock.unlock();
            std::string caught;
            bool ok = true;
            bool memory = false;
            try {
                work(k);
            } catch (char const* text) {
                ok = false;
                caught = text;
            } catch (std::bad_alloc const&) {
                ok = false;
                memory = true;
            } catch (...) {
                ok = false;
                caught = "Unknown error";
            }
            lock.lock();
            --unfinished;
            if (!ok && !failed) {
                failed = true;
                ranOutOfMemory = memory;
                error = std::move(caught);
            }
            unsigned others = 0;
            next = release(k, others);
            // One waiting thread is woken for each job made ready for others, and all of them
            // when the run ends, instead of every thread waking after every job.
            if (failed || unfinished == 0) {
                changed.notify_all();
                if (failed) return;
            } else {
                for (unsigned woken = 0; woken < others; ++woken) changed.notify_one();
            }
        }
    };

    unsigned const helpers = static_cast<unsigned>(std::min<std::size_t>(threads, count)) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (unsigned t = 0; t < helpers; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (std::system_error const&) {
            break;  // fewer threads do the same work
        } catch (std::bad_alloc const&) {
            break;  // no memory for one more thread's start: the same
        }
    }
    worker();
    for (std::thread& thread : pool) thread.join();
    if (failed) orv::RaiseBareError(ranOutOfMemory ? orv::kMemoryRanOut : error);
}
