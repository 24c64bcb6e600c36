// The job queue of the bottom-to-top pass: every non-root tree node is one job, ready
// once its children are finished; workers take the largest ready job first. An error
// in any job empties the queue, and the first error text is kept for the caller.
// The progress mark of each job is printed by the calling thread, never by a worker: the
// client's print function runs on the thread of its call, so that it may call the
// library again (that thread holds the interface's lock).
#pragma once

#include "Runnable.h"
#include "pwiOptimizer.h"

#include <pthread.h>
#include <semaphore.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace orv::Graphs {

class PairwiseInteractionsOptimizer::QueueProcessor : public Threading::IRunnable {
public:
    // One node to process; larger products of key and search counts go first.
    struct JobItem {
        TreeNode* node = nullptr;
        double priority = 0;
        bool operator<(JobItem const& other) const { return priority < other.priority; }
    };

    explicit QueueProcessor(TreeNode* root);
    ~QueueProcessor();
    QueueProcessor(QueueProcessor const&) = delete;
    QueueProcessor& operator=(QueueProcessor const&) = delete;

    // Queues a ready node and posts one unit of work.
    void Push(TreeNode* node);
    // Runs `workers` workers (the calling thread alone for one) until the pass is
    // over; returns the first error text a job raised, or an empty text.
    std::string Run(int workers);

    void run() override;

private:
    void RecordError(char const* text);
    // Records the exception being handled (called inside a catch block): its error text,
    // the out-of-memory text, or "Unknown error".
    void RecordCaughtError();
    // A job starts: its mark is printed now on the calling thread, else passed to it.
    void JobStarted();
    // The last worker has ended.
    void Finished();
    // The calling thread's wait for the workers, printing their jobs' marks.
    void AwaitWorkers();

    TreeNode* root_;
    std::vector<JobItem> jobs_;  // a max-heap
    sem_t jobsSemaphore_;
    sem_t doneSemaphore_;
    std::recursive_mutex queueMutex_;
    std::recursive_mutex workersMutex_;
    int liveWorkers_ = 0;
    pthread_t caller_{};
    int unprintedJobs_ = 0;  // guarded by workersMutex_, as finished_
    bool finished_ = false;
    char errorText_[1024] = {};
};

}  // namespace orv::Graphs
