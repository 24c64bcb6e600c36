/*
 * Checks the shared pointer orv::rc_ptr through its public fields, the object p and the counter
 * rc. The tests copy, assign, release and renew holders, then compare addresses and counts to see
 * who still owns what. Counted::alive is one static counter shared by the tests, so those that use
 * it set it to zero first and read from it whether destructors have run. The last test checks the
 * same ownership against the memory tracker.
 */
#include "MemoryTracker.h"
#include "CaughtErrorText.h"
#include "rc_ptr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts live instances.
struct Counted {
    static inline int alive = 0;
    int value = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

TEST(RcPtr, SharingAndReleasing) {
    Counted::alive = 0;
    {
        orv::rc_ptr<Counted> first;
        EXPECT_EQ(first.p, nullptr);
        EXPECT_EQ(*first.rc, 1);
        first.New()->value = 7;
        orv::rc_ptr<Counted> second(first);
        EXPECT_EQ(second.rc, first.rc);
        EXPECT_EQ(*first.rc, 2);

        // release(true) leaves the holder usable: it gets a new counter of 1, while the old
        // counter drops from 2 to 1 and stays with second.
        first.release(true);
        EXPECT_EQ(first.p, nullptr);
        EXPECT_EQ(*first.rc, 1);
        EXPECT_NE(first.rc, second.rc);
        EXPECT_EQ(*second.rc, 1);
        EXPECT_EQ(second->value, 7);
        EXPECT_EQ(Counted::alive, 1);

        // release(false) by the last holder destroys the object and leaves rc null, so the
        // release(true) that follows has no counter to work on and raises the error.
        second.release(false);
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(second.rc, nullptr);
        EXPECT_EQ(CaughtErrorText([&] { second.release(true); }).rfind(
                      "\n\nError: Invalid ref counter\nAssertion of \"rc != NULL\" faild.\nfile \"rc_ptr\"",
                      0),
                  0u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(RcPtr, NewOnSoleHolderReusesCounterAndOnSharedHolderLeavesTheOld) {
    Counted::alive = 0;
    orv::rc_ptr<Counted> holder;
    Counted* const old = holder.New();
    int* const counter = holder.rc;
    holder.New();
    EXPECT_NE(holder.p, old);
    EXPECT_EQ(holder.rc, counter);
    EXPECT_EQ(*holder.rc, 1);
    EXPECT_EQ(Counted::alive, 1);

    orv::rc_ptr<Counted> other;
    other = holder;
    Counted* const shared = holder.p;
    // The counter stands at 2 here, so New must detach: the old object stays with other at count
    // 1, and two instances are alive.
    holder.New();
    EXPECT_EQ(other.p, shared);
    EXPECT_EQ(*other.rc, 1);
    EXPECT_NE(holder.rc, other.rc);
    EXPECT_EQ(*holder.rc, 1);
    EXPECT_EQ(Counted::alive, 2);
}

TEST(RcPtr, ArrayFlavourDeletesEveryElementAndRefusesEmptyArrays) {
    Counted::alive = 0;
    {
        orv::rc_ptr<Counted, true> array;
        array.New(4);
        array[3].value = 1;
        EXPECT_EQ(Counted::alive, 4);
        // The size is refused before the old array is touched, so the four elements survive the
        // error.
        EXPECT_NE(CaughtErrorText([&] { array.New(0); })
                      .find("Error: New array must have positive size\nAssertion of \"array_size != 0\" faild."),
                  std::string::npos);
        EXPECT_EQ(Counted::alive, 4);
    }
    EXPECT_EQ(Counted::alive, 0);

    orv::rc_ptr<Counted> scalar;
    EXPECT_NE(CaughtErrorText([&] { scalar.New(1); })
                  .find("Error: This template instance can handle only scalar pointers\nAssertion of "
                        "\"array_size == 0\" faild."),
              std::string::npos);
    EXPECT_EQ(Counted::alive, 0);
}

TEST(RcPtr, SharedFlatArraysKeepTheTrackerInformed) {
    using Table = orv::Memory::FlatArray<double>;
    {
        orv::rc_ptr<Table> table;
        table.New()->Reshape(orv::Memory::MultyIndex<100, std::int64_t>(1, 5));
        orv::AddMemoryTrack(table.p, sizeof(Table), "Vumi", 1);
        orv::rc_ptr<Table> view(table);
        // view still owns the table, so the tracker entries must outlast this release and go only
        // when the scope ends.
        table.release(true);
        EXPECT_EQ(orv::DumpUnfreedMemory("/dev/null", false, false), 3u);
    }
    EXPECT_EQ(orv::DumpUnfreedMemory("/dev/null", false, false), 0u);
}

}  // namespace
