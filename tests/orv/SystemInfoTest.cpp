/*
 * Checks what the program learns about its machine, and how its threads end after an error.
 * CpuInfo is fed prepared text through a stream, so that the counts don't depend on the host, and
 * then reads the real machine, where only bounds can be tested. The memory sum is tested as plain
 * arithmetic. The thread tests start a job through IRunnable::thread_func and expect an error text
 * thrown by run to stop there.
 */
#include "AvailableMemory.h"
#include "CpuInfo.h"
#include "Runnable.h"

#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

namespace {

using orv::Utilities::CpuInfo;

CpuInfo Parse(std::string const& text) {
    std::istringstream stream(text);
    return CpuInfo(stream);
}

// The second block ends without a blank line, so the parser has to count a block that is closed by
// the end of the text.
constexpr char kTwoProcessors[] =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu MHz\t\t: 2.4\n"
    "power management:\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: GenuineIntel\n"
    "power management:\n";

TEST(CpuInfo, CountsBlocksWithOrWithoutAFinalBlankLine) {
    EXPECT_EQ(Parse(kTwoProcessors).NumberOfCPUs(), 2);
    EXPECT_EQ(Parse(std::string(kTwoProcessors) + "\n").NumberOfCPUs(), 2);
    EXPECT_EQ(Parse(std::string(kTwoProcessors) + "\n\n\nprocessor\t: 2\n").NumberOfCPUs(), 3);
    // A text without any block still counts as one processor, so callers never get zero.
    EXPECT_EQ(Parse("").NumberOfCPUs(), 1);
    EXPECT_EQ(Parse("\n\n").NumberOfCPUs(), 1);
}

TEST(CpuInfo, KeysLoseTheirAlignmentAndValuesTheirLeadingBlank) {
    CpuInfo const info = Parse(kTwoProcessors);
    CpuInfo::Block const& first = info.Blocks().front();
    EXPECT_EQ(first.at("cpu MHz"), "2.4");
    EXPECT_EQ(first.at("vendor_id"), "GenuineIntel");
    EXPECT_EQ(first.at("power management"), "");
    EXPECT_EQ(info.Blocks().back().at("processor"), "1");
}

TEST(CpuInfo, LongValuesAreCutAndAnEmptyKeyEndsTheReading) {
    std::string const flags(300, 'f');
    // The value is cut to 255 characters and the rest of its line is skipped, or the remainder
    // would be taken for the next line and model would be lost. The line with no key before the
    // colon stops the reading, so processor is not stored.
    CpuInfo const info = Parse("flags\t\t: " + flags + "\nmodel\t: 7\n: stray\nprocessor\t: 9\n");
    ASSERT_EQ(info.NumberOfCPUs(), 1);
    CpuInfo::Block const& block = info.Blocks().front();
    EXPECT_EQ(block.at("flags"), flags.substr(0, 255));
    EXPECT_EQ(block.at("model"), "7");
    EXPECT_EQ(block.count("processor"), 0u);
}

TEST(CpuInfo, TheMachineHasAtLeastOneProcessor) { EXPECT_GE(CpuInfo().NumberOfCPUs(), 1); }

TEST(CpuInfo, UsableProcessorsFollowTheAffinityMaskAndTheDescription) {
    CpuInfo const machine;
    EXPECT_GE(machine.UsableCPUs(), 1);
    EXPECT_LE(machine.UsableCPUs(), machine.NumberOfCPUs());
    // The description has two processors, which caps the result however many the affinity mask
    // allows.
    EXPECT_LE(Parse(kTwoProcessors).UsableCPUs(), 2);

    // A thread bound to one of the processors it may use, as `taskset -c` binds a process.
    int pinned = 0;
    // The mask is set for the calling thread only, so a thread of its own keeps the rest of the
    // test program unbound. If an assertion in it fails, the lambda returns early, pinned stays 0
    // and the last check fails too.
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        // Processor 0 may be outside the allowed set, so the first permitted one is looked up.
        int first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        pinned = machine.UsableCPUs();
    }).join();
    EXPECT_EQ(pinned, 1);
}

TEST(AvailableMemory, SumsWithoutWrappingAndSaturatesAt32Bits) {
    constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint64_t kGiB = 1ull << 30;
    struct Case {
        std::uint64_t free, shared, buffer, unit;
        std::uint32_t bytes;
    };
    // 3 GiB still fits in 32 bits, while 4 GiB is one more than the largest value and would wrap
    // to 0. In the last case 2^40 times 2^40 is 2^80, which would wrap to 0 even in 64 bits.
    Case const cases[] = {
        {100, 20, 3, 4096, 123u * 4096u},
        {kGiB, kGiB, kGiB, 1, 3u * (1u << 30)},
        {2 * kGiB, kGiB, kGiB, 1, kLargest},       // exactly 4 GiB
        {kLargest, 0, 0, 1, kLargest},
        {3'000'000, 1'000'000, 500'000, 4096, kLargest},  // 17 GiB in pages
        {~0ull, 1, 0, 1, kLargest},                // the sum itself overflows
        {1ull << 40, 0, 0, 1ull << 40, kLargest},  // the product overflows
    };
    for (Case const& c : cases)
        EXPECT_EQ(orv::Utilities::SaturatedMemoryBytes(c.free, c.shared, c.buffer, c.unit), c.bytes);
    EXPECT_GT(orv::Utilities::GetAvailableMemory(), 0u);
}

// Work whose run raises an error text, as the optimizer's jobs may.
class FailingWork : public orv::Threading::IRunnable {
public:
    void run() override { throw "\n\nError: job failed"; }
};

class FailingWorkWithHook : public FailingWork {
public:
    bool hook_called = false;
    void OnError() override { hook_called = true; }
};

void RunOnThread(orv::Threading::IRunnable& work) {
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, &orv::Threading::IRunnable::thread_func, &work), 0);
    // Starts as a non-null pointer, so that the null found after the join must come from the
    // thread.
    void* result = &work;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, nullptr);
}

TEST(IRunnable, AnErrorLeavingRunEndsTheThreadNormally) {
    ConsoleCapture console;
    FailingWork quiet;
    RunOnThread(quiet);
    // Without an OnError of its own the job ends silently: nothing reaches the console.
    EXPECT_EQ(console.Text(), "");

    FailingWorkWithHook hooked;
    RunOnThread(hooked);
    EXPECT_TRUE(hooked.hook_called);
}

}  // namespace
