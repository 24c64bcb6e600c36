/*
 * Checks the tracker's records, its text report and the report written when a process exits. Most
 * tests register made-up addresses, which works because the tracker uses them as keys; real blocks
 * appear only where memory is freed or reallocated. The exit report can be seen only after a
 * process has ended, so those tests run their body in a child process and then read its file or
 * its output. The fixture requires an empty tracker before each test and clears it afterwards.
 */
#include "ChildProcess.h"
#include "ConsoleCapture.h"
#include "LinearContainers.h"
#include "MemoryTracker.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uint32_t RecordCount() { return orv::DumpUnfreedMemory("/dev/null", false, false); }

std::vector<std::string> ReadLines(std::string const& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The result is a key only. It must not be dereferenced or given to TracingMemFree or
// TracingMemRealloc, since no memory stands behind it.
void* Address(std::uintptr_t value) { return reinterpret_cast<void*>(value); }

// Every test leaves the tracker empty, so that the exit report of the test process is empty.
class MemoryTracker : public ::testing::Test {
protected:
    // Stops the test at once if records are left from earlier code, because every expected count
    // starts from zero.
    void SetUp() override { ASSERT_EQ(RecordCount(), 0u); }
    void TearDown() override { orv::DumpUnfreedMemory("/dev/null", false, true); }
    ScratchFolder folder_;
};

TEST_F(MemoryTracker, ReportListsBlocksByAddressWithLaterRecordAndTotal) {
    orv::AddMemoryTrack(Address(0x3000), 5, "source/optimizer/Graph", 10);
    orv::AddMemoryTrack(Address(0x1000), 7, "Vumi", 20);
    // The same address again replaces the first record, so the total is 7 + 30 = 37 and the 5
    // bytes are not counted.
    orv::AddMemoryTrack(Address(0x3000), 30, "source/orv/LinearContainers", 694);

    std::string const path = folder_ / "MemoryLeaks_a.txt";
    EXPECT_EQ(orv::DumpUnfreedMemory(path.c_str(), false, false), 2u);

    auto const lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 5u);
    char expected[200];
    // The expected text goes through the same format because the output of %p depends on the
    // platform. The second line also shows that folders are cut from the source name.
    std::snprintf(expected, sizeof expected, "%-35s :\t\tline %d,\t%10d bytes at 0x%p", "Vumi", 20, 7,
                  Address(0x1000));
    EXPECT_EQ(lines[0], expected);
    std::snprintf(expected, sizeof expected, "%-35s :\t\tline %d,\t%10d bytes at 0x%p",
                  "LinearContainers", 694, 30, Address(0x3000));
    EXPECT_EQ(lines[1], expected);
    EXPECT_EQ(lines[2], std::string(59, '-'));
    EXPECT_EQ(lines[3].rfind("Total 37 bytes unfreed as on ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "");
}

TEST_F(MemoryTracker, AppendAddsReportsAndClearEmptiesTracker) {
    std::string const path = folder_ / "MemoryLeaks_b.txt";
    orv::AddMemoryTrack(Address(0x10), 1, "a", 1);
    EXPECT_EQ(orv::DumpUnfreedMemory(path.c_str(), false, false), 1u);
    EXPECT_EQ(orv::DumpUnfreedMemory(path.c_str(), true, false), 1u);
    // A report on one record has four lines: the record, the rule, the total and a blank one. Two
    // appended reports make eight.
    EXPECT_EQ(ReadLines(path).size(), 8u);

    // The return value counts the records before they are cleared. Without append the file is
    // overwritten and is back to four lines.
    EXPECT_EQ(orv::DumpUnfreedMemory(path.c_str(), false, true), 1u);
    EXPECT_EQ(ReadLines(path).size(), 4u);
    EXPECT_EQ(RecordCount(), 0u);

    std::string const untouched = folder_ / "MemoryLeaks_none.txt";
    // With nothing to report, the file is not even created.
    EXPECT_EQ(orv::DumpUnfreedMemory(untouched.c_str(), false, true), 0u);
    EXPECT_FALSE(std::filesystem::exists(untouched));
}

TEST_F(MemoryTracker, RemoveAndFreeForgetRecords) {
    EXPECT_FALSE(orv::RemoveMemoryTrack(Address(0x40)));
    orv::AddMemoryTrack(Address(0x40), 1, "a", 1);
    EXPECT_TRUE(orv::RemoveMemoryTrack(Address(0x40)));

    void* block = std::malloc(16);
    orv::AddMemoryTrack(block, 16, "a", 1);
    orv::TracingMemFree(block);
    EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(MemoryTracker, ReallocMovesRecordAndUntracksOnZeroSize) {
    void* block = orv::TracingMemRealloc(nullptr, 64, "a", 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(RecordCount(), 1u);

    // A large growth may move the block. Either way a single record must remain, and removing it
    // by the new address proves that it followed the block.
    block = orv::TracingMemRealloc(block, 1 << 20, "a", 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(RecordCount(), 1u);
    EXPECT_TRUE(orv::RemoveMemoryTrack(block));
    // Puts the record back, so that the call with size 0 has one to remove.
    orv::AddMemoryTrack(block, 1 << 20, "a", 2);

    EXPECT_EQ(orv::TracingMemRealloc(block, 0, "a", 3), nullptr);
    EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(MemoryTracker, UnopenableReportKeepsRecordsUnlessCleared) {
    orv::AddMemoryTrack(Address(0x50), 1, "a", 1);
    std::string const path = folder_ / "missing/MemoryLeaks_c.txt";
    ConsoleCapture console;
    EXPECT_EQ(orv::DumpUnfreedMemory(path.c_str(), false, false), 1u);
    // Compared before the second dump, which fails to open the same path again.
    EXPECT_EQ(ConsoleCapture::Text(), "\n\nError: Can't open " + path + " for dumping memory leaks info\n\n");
    EXPECT_EQ(RecordCount(), 1u);
    // Clearing happens even though the report could not be written, so these records are lost.
    EXPECT_EQ(orv::DumpUnfreedMemory(path.c_str(), false, true), 1u);
    EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(MemoryTracker, ThreadsTrackAndReleaseConcurrently) {
    std::vector<std::thread> workers;
    for (std::uintptr_t worker = 0; worker < 4; ++worker) {
        workers.emplace_back([worker] {
            for (std::uintptr_t i = 1; i <= 5000; ++i) {
                // The worker number fills the upper 32 bits and i the lower ones, so no two
                // threads share an address: worker 1 with i = 2 gives 0x100000002.
                void* const block = Address(worker << 32 | i);
                orv::AddMemoryTrack(block, 8, "a", 1);
                if (i % 2 == 0) orv::RemoveMemoryTrack(block);
            }
        });
    }
    for (auto& worker : workers) worker.join();
    // Each worker removes its even entries and leaves 2500 of 5000, 10000 in all.
    EXPECT_EQ(RecordCount(), 4u * 2500u);
}

// A tracked container left on the heap at exit is named in the exit report. The pointer
// stays readable at exit, so the leak checker sees the block as reachable.
using LeftOver = orv::Memory::DynamicContainer<orv::Memory::Allocator<double, false, false, true>>;
// The pointer itself is volatile, so the store to it cannot be optimised away.
LeftOver* volatile left_over = nullptr;

TEST_F(MemoryTracker, ExitReportListsTheOneBlockLeftOnTheHeap) {
    std::string const path = folder_ / "MemoryLeaks_exit.txt";
    orv_test::RunInChildProcess([&] {
        orv::SetUnfreedMemFile(path.c_str());
        using Freed = orv::Memory::DynamicContainer<orv::Memory::Allocator<int, false, false, true>>;
        // Released when the lambda returns, so it must not show up in the report.
        Freed freed(100, 0);
        // 25 doubles of 8 bytes make the 200 bytes expected below.
        left_over = new LeftOver(25, 0);
    });
    auto const lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("LinearContainers                    :\t\tline ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(",\t       200 bytes at 0x"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2].rfind("Total 200 bytes unfreed as on ", 0), 0u);
}

TEST_F(MemoryTracker, ExitWithEverythingFreedWritesNoReport) {
    std::string const path = folder_ / "MemoryLeaks_clean.txt";
    orv_test::RunInChildProcess([&] {
        orv::SetUnfreedMemFile(path.c_str());
        orv::Memory::DynamicContainer<orv::Memory::Allocator<int, false, false, true>> freed(100, 0);
    });
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(MemoryTracker, ReportNameKeepsFirst1023Characters) {
    ScratchFolder const folder;
    // The folder does not exist, so opening fails and the error message reveals the name that was
    // stored.
    std::string const name = folder / ("missing/" + std::string(2000, 'n'));
    std::string const printed = orv_test::RunInChildProcess([&] {
        orv::SetUnfreedMemFile(name.c_str());
        // Without a record there would be no report to write at exit, and so no message.
        orv::AddMemoryTrack(Address(0x60), 1, "a", 1);
    }, STDERR_FILENO);
    EXPECT_EQ(printed, "\n\nError: Can't open " + name.substr(0, 1023) +
                           " for dumping memory leaks info\n\n");
}

}  // namespace
