/*
 * Keeps a map from block address to source file, line and size, and writes whatever is left in it
 * as a text report. The free functions at the end forward to one static tracker, whose mutex
 * guards both the map and the report name. Blocks enter by an add or a realloc and leave by a
 * remove, a free or a clearing dump. The tracker's destructor appends a last report at exit, under
 * the name set by then.
 */
#include "MemoryTracker.h"

#include "CmnDef.h"
#include "Paths.h"
#include "WriteSignals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace orv {

namespace {

constexpr std::size_t kReportNameSize = 1024;

// The one tracker of the process. It is created before main, after the colour stack,
// so that its exit report runs while colour codes can still be pushed and popped.
class mem_dumper {
public:
    mem_dumper() {
        Color::Current();
        std::snprintf(report_name_, sizeof report_name_, "MemoryLeaks_%.1000s.txt", "Unknown");
    }
    ~mem_dumper() { Dump(report_name_, true, true); }

    mem_dumper(mem_dumper const&) = delete;
    mem_dumper& operator=(mem_dumper const&) = delete;

    void Add(void const* block, MemAllocInfo const& info) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        records_[block] = info;
    }

    bool Remove(void const* block) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return records_.erase(block) != 0;
    }

    void* Realloc(void* block, std::size_t size, char const* file, std::uint32_t line) {
        // The lock spans realloc and the map update: once realloc releases the old address,
        // another thread may be given it and record it, and an erase coming after that would drop
        // the new record.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        void* const resized = std::realloc(block, size);
        if (resized != nullptr) {
            // Erase comes before insert because realloc may return the same address; the other
            // order would delete the record just made.
            if (block != nullptr) records_.erase(block);
            records_[resized] = MemAllocInfo{file, line, static_cast<std::uint32_t>(size)};
        } else if (size == 0 && block != nullptr) {
            records_.erase(block);
        }
        return resized;
    }

    void SetReportName(char const* name) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // strncpy writes no terminator when the name fills its limit, so the zeroed last byte is
        // what ends a name of 1023 characters or more.
        std::memset(report_name_, 0, sizeof report_name_);
        std::strncpy(report_name_, name, kReportNameSize - 1);
    }

    std::uint32_t Dump(char const* path, bool append, bool clear) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto const found = static_cast<std::uint32_t>(records_.size());
        // Returning before fopen matters in "wt" mode, which would empty an existing report even
        // with nothing to list.
        if (found == 0) return 0;
        WriteSignalsHeld const signals;
        if (FILE* report = std::fopen(path, append ? "at" : "wt")) {
            WriteReport(report);
            std::fclose(report);
        } else {
            Color::Scope colour(159);
            get_printf_ptr()("\n\nError: Can't open %s for dumping memory leaks info\n\n", path);
        }
        if (clear) records_.clear();
        return found;
    }

private:
    void WriteReport(FILE* report) const {
        std::time_t const now = std::time(nullptr);
        std::int32_t total = 0;
        for (auto const& [block, info] : records_) {
            std::fprintf(report, "%-35s :\t\tline %d,\t%10d bytes at 0x%p\n",
                         GetFilename(info.file, nullptr), static_cast<int>(info.line),
                         static_cast<int>(info.size), block);
            // Adding as unsigned makes a large sum wrap instead of overflowing a signed integer,
            // which would be undefined.
            total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + info.size);
        }
        std::fprintf(report, "-----------------------------------------------------------\n");
        std::tm local{};
        localtime_r(&now, &local);
        char when[64];
        std::fprintf(report, "Total %d bytes unfreed", total);
        std::fprintf(report, " as on %s\n", asctime_r(&local, when));
    }

    std::recursive_mutex mutex_;
    std::map<void const*, MemAllocInfo> records_;
    char report_name_[kReportNameSize]{};
};

mem_dumper& Tracker() {
    // Built on the first call, so a static initializer elsewhere that tracks a block before
    // startup_tracker is set still finds a working tracker.
    static mem_dumper tracker;
    return tracker;
}

// Brings the tracker up before main, so that it exists from start-up to exit.
[[maybe_unused]] mem_dumper& startup_tracker = Tracker();

}  // namespace

void AddMemoryTrack(void* block, std::uint32_t size, char const* file, std::uint32_t line) {
    Tracker().Add(block, MemAllocInfo{file, line, size});
}

bool RemoveMemoryTrack(void* block) { return Tracker().Remove(block); }

void TracingMemFree(void* block) {
    // The record goes first: after free, another thread could receive and record the same address,
    // and this removal would then erase its entry.
    Tracker().Remove(block);
    std::free(block);
}

void* TracingMemRealloc(void* block, std::size_t size, char const* file, std::uint32_t line) {
    return Tracker().Realloc(block, size, file, line);
}

void SetUnfreedMemFile(char const* name) { Tracker().SetReportName(name); }

std::uint32_t DumpUnfreedMemory(char const* path, bool append, bool clear) {
    return Tracker().Dump(path, append, clear);
}

}  // namespace orv
