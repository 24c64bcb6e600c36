/*
 * Runs the bottom-to-top pass over a tree, children before parents, on one or several threads.
 * BottomToTop queues the nodes without pending children, checks memory and picks the worker count;
 * each worker then takes a job, processes it and queues the parent once its last child is done.
 * One semaphore counts queued jobs plus a stop signal, the other wakes the calling thread to print
 * marks or to see the end. An empty queue behind a posted unit means stop.
 */
#include "QueueProcessor.h"

#include "AvailableMemory.h"
#include "CmnDef.h"
#include "CpuInfo.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace orv::Graphs {

namespace {

// Below this many combinations the pass runs in the calling thread.
constexpr double kThreadedCombinations = 10000;

// Retries when a signal interrupts the wait; returning early would let a worker go on without a
// unit of work.
void Wait(sem_t* semaphore) {
    while (sem_wait(semaphore) != 0 && errno == EINTR) {
    }
}

}  // namespace

PairwiseInteractionsOptimizer::QueueProcessor::QueueProcessor(TreeNode* root) : root_(root) {
    sem_init(&jobsSemaphore_, 0, 0);
    sem_init(&doneSemaphore_, 0, 0);
}

PairwiseInteractionsOptimizer::QueueProcessor::~QueueProcessor() {
    sem_destroy(&jobsSemaphore_);
    sem_destroy(&doneSemaphore_);
}

// The job enters the heap before its unit is posted; in the other order a worker could wake, find
// the heap empty and take that for the end of the pass. The priority is the node's number of
// combinations: 100 keys with a search count of 50 rank as 5000.
void PairwiseInteractionsOptimizer::QueueProcessor::Push(TreeNode* node) {
    {
        std::lock_guard<std::recursive_mutex> lock(queueMutex_);
        jobs_.push_back({node, node->keys * node->search});
        std::push_heap(jobs_.begin(), jobs_.end());
    }
    sem_post(&jobsSemaphore_);
}

std::string PairwiseInteractionsOptimizer::QueueProcessor::Run(int workers) {
    errorText_[0] = '\0';
    // Set to the full count before any thread exists, so that early workers cannot bring it to
    // zero while others are still being started.
    liveWorkers_ = workers;
    caller_ = pthread_self();
    std::vector<pthread_t> threads;
    if (workers > 1) {
        for (int i = 0; i < workers; ++i) {
            pthread_t thread;
            if (pthread_create(&thread, nullptr, &Threading::IRunnable::thread_func,
                               static_cast<Threading::IRunnable*>(this)) == 0)
                threads.push_back(thread);
        }
        // Threads that failed to start are taken off the count. With four wanted and two started,
        // both may already have ended and left 2; the subtraction then reaches 0 and the end must
        // be signalled here. With none started, the calling thread becomes the one worker.
        if (threads.size() < static_cast<std::size_t>(workers)) {
            std::lock_guard<std::recursive_mutex> lock(workersMutex_);
            liveWorkers_ -= workers - static_cast<int>(threads.size());
            if (threads.empty()) liveWorkers_ = 1;
            else if (liveWorkers_ <= 0) Finished();
        }
    }
    if (threads.empty()) run();
    // After a run in this thread the end is already posted, so the wait returns without blocking.
    AwaitWorkers();
    // The workers are joined, so none of them touches the queue once it is released.
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    return errorText_;
}

void PairwiseInteractionsOptimizer::QueueProcessor::JobStarted() {
    if (pthread_equal(pthread_self(), caller_)) {
        get_printf_ptr()(".");
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(workersMutex_);
        ++unprintedJobs_;
    }
    sem_post(&doneSemaphore_);
}

// The flag is set before the post, so the thread this wakes for the end is sure to see it. Run may
// call this with workersMutex_ already held, which the recursive mutex allows.
void PairwiseInteractionsOptimizer::QueueProcessor::Finished() {
    {
        std::lock_guard<std::recursive_mutex> lock(workersMutex_);
        finished_ = true;
    }
    sem_post(&doneSemaphore_);
}

void PairwiseInteractionsOptimizer::QueueProcessor::AwaitWorkers() {
    for (bool finished = false; !finished;) {
        Wait(&doneSemaphore_);
        int marks = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(workersMutex_);
            // Marks are taken as a batch and printed outside the lock, so a slow print function
            // does not hold up workers at this mutex. One wake may cover several posts; later
            // wakes can then find zero marks.
            marks = unprintedJobs_;
            unprintedJobs_ = 0;
            finished = finished_;
        }
        // A print function that raises ends the pass as a failing job would; the workers
        // are still waited for.
        try {
            for (; marks > 0; --marks) get_printf_ptr()(".");
        } catch (...) {
            RecordCaughtError();
        }
    }
}

void PairwiseInteractionsOptimizer::QueueProcessor::run() {
    for (;;) {
        Wait(&jobsSemaphore_);
        JobItem job;
        {
            std::unique_lock<std::recursive_mutex> lock(queueMutex_);
            // A unit without a job is the stop signal. A worker that gets it posts it again for
            // the next, so one signal ends them all, and the last worker reports the end.
            if (jobs_.empty()) {
                lock.unlock();
                bool last = false;
                {
                    std::lock_guard<std::recursive_mutex> workersLock(workersMutex_);
                    last = --liveWorkers_ <= 0;
                }
                if (last)
                    Finished();
                else
                    sem_post(&jobsSemaphore_);
                return;
            }
            std::pop_heap(jobs_.begin(), jobs_.end());
            job = jobs_.back();
            jobs_.pop_back();
        }
        try {
            JobStarted();
            ProcessJobItem(job.node);
            // The children's minima are read only by their parent's tables, now complete.
            for (std::size_t c = job.node->inVertex.size(); c-- > 0;) job.node->inVertex[c]->minTable.release(true);
            TreeNode* const parent = TreeDec::Parent(job.node);
            bool ready = false;
            {
                // Siblings can finish at the same moment on different threads; under the parent's
                // mutex just one of them sees the count reach zero, so the parent is queued once.
                std::lock_guard<std::recursive_mutex> lock(parent->nodeMutex);
                ready = --parent->pendingChildren == 0;
            }
            if (!ready) continue;
            // The root is not a job: when its last child is done, a unit is posted without a job,
            // which starts the shutdown.
            if (parent != root_)
                Push(parent);
            else
                sem_post(&jobsSemaphore_);
        } catch (...) {
            // A job that fails in processing leaves its parent's count untouched, so the parent
            // never becomes ready; the stop signal comes from RecordError instead.
            RecordCaughtError();
        }
    }
}

// The bare throw raises the current exception again to sort it by type in one place; outside a
// catch block it would terminate the program.
void PairwiseInteractionsOptimizer::QueueProcessor::RecordCaughtError() {
    try {
        throw;
    } catch (char const* text) {
        RecordError(text);
    } catch (std::bad_alloc const&) {
        RecordError(orv::kMemoryRanOut);
    } catch (...) {
        RecordError("Unknown error");
    }
}

// Keeps the first text, cut to 1023 characters, and drops the waiting jobs. The post wakes a
// worker even if nothing was queued; units left over from dropped jobs act as stop signals too.
void PairwiseInteractionsOptimizer::QueueProcessor::RecordError(char const* text) {
    {
        std::lock_guard<std::recursive_mutex> lock(queueMutex_);
        if (errorText_[0] == '\0') {
            std::strncpy(errorText_, text, sizeof errorText_ - 1);
            errorText_[sizeof errorText_ - 1] = '\0';
        }
        jobs_.clear();
    }
    sem_post(&jobsSemaphore_);
}

void PairwiseInteractionsOptimizer::BottomToTop(TreeDec& tree) {
    TreeNode* const root = tree.Root();
    std::string error;
    {
        QueueProcessor processor(root);
        double intersections = 0;
        double exclusions = 0;
        double total = 0;
        double largestKey = 0;
        double largestTables = 0;
        for (std::uint32_t p = 0; p < tree.VertexCount(); ++p) {
            TreeNode* const node = tree.VertexAt(p);
            // A node's table is counted together with those of its children, the root included.
            // Keys of 1000 with children of 200 and 300 make 1500 doubles, or 12000 bytes, to
            // compare with the available memory.
            double tables = node->keys;
            for (std::size_t c = 0; c < node->inVertex.size(); ++c) tables += node->inVertex[c]->keys;
            largestTables = std::max(largestTables, tables);
            if (node == root) continue;
            intersections += node->keys;
            exclusions += node->search;
            total += node->keys * node->search;
            if (node->keys > largestKey) largestKey = node->keys;
            if (node->pendingChildren == 0) processor.Push(node);
        }
        auto const print = get_printf_ptr();
        print("\n===============================");
        print("\nLaunching bottom-to-top process");
        print("\nCombinations:\n\tin intersections - %3.2g\n\tin exclusions   -  %3.2g\n\ttotal to search  - %3.2g\n",
              intersections, exclusions, total);
        print("\nMaximal size of a key is %g elements\n", largestKey);
        double const availableMemory = Utilities::GetAvailableMemory();
        ORV_ASSERT_AS(largestTables * sizeof(double) < availableMemory,
                      "MaxAllocatedElements * EpsilonMapping::size_of_element < availableMemory", "pwiOptimizer",
                      "Failed to solve the problem due to memory lack");
        print("\nProcessing nodes ");
        int workers = 1;
        if (total >= kThreadedCombinations) {
            workers = Utilities::CpuInfo().UsableCPUs();
            if (workers > 1) print("(%i threads involved)", workers);
        }
        Color::Scope colour(35);
        error = processor.Run(workers);
    }
    // The text is raised from storage that outlives the queue.
    if (!error.empty()) RaiseBareError(error);
}

}  // namespace orv::Graphs
