/*
 * Measures processor time, not wall time, from std::clock readings and prints it as one timing
 * element, so time a thread spends asleep hardly counts.
 */
#include "StopWatch.h"

#include <ctime>

#include "CmnDef.h"

namespace orv::Utilities {

StopWatchC::StopWatchC() : start_(static_cast<std::int64_t>(std::clock())) {}

void StopWatchC::Restart() { start_ = static_cast<std::int64_t>(std::clock()); }

double ElapsedSeconds(std::int64_t start_ticks, std::int64_t now_ticks) {
    // POSIX fixes the clock at one million ticks a second: 1,500,000 ticks give 1.5 seconds.
    return static_cast<double>(now_ticks - start_ticks) * 1e-6;
}

double ElapsedSeconds(StopWatchC const& watch) {
    return ElapsedSeconds(watch.StartTicks(), static_cast<std::int64_t>(std::clock()));
}

void PrintStopWatch(StopWatchC const& watch, char const* tag) {
    // Taken before any output, so the cost of printing is not part of the reported time.
    double const seconds = ElapsedSeconds(watch);
    Color::Scope markup(34);
    PrintFunction print = get_printf_ptr();
    if (tag == nullptr) {
        print("\n<Timing duration = \"%.3f\" />\n", seconds);
        return;
    }
    print("\n<Timing tag = \"");
    Color::Set(32);
    // The tag goes in as an argument, so a percent sign in it is not taken for a format.
    print("%s", tag);
    Color::Set(34);
    print("\"  ");
    Color::Set(32);
    print("duration = ");
    Color::Set(34);
    print("\"");
    Color::Set(32);
    print("%.3f", seconds);
    Color::Set(34);
    print("\" />\n");
}

}  // namespace orv::Utilities
