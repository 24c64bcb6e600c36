// Processor-time stop watch and the timing line every phase of the program reports.
#pragma once

#include <cstdint>

namespace orv::Utilities {

// Holds the processor-clock reading (one million ticks a second) taken when started.
class StopWatchC {
public:
    StopWatchC();
    void Restart();
    std::int64_t StartTicks() const { return start_; }

private:
    std::int64_t start_;
};

// Seconds between two processor-clock readings; the difference is taken in 64 bits, so
// phases longer than the 32-bit tick range (about 36 minutes) read correctly.
double ElapsedSeconds(std::int64_t start_ticks, std::int64_t now_ticks);
// Seconds of processor time since the watch was started.
double ElapsedSeconds(StopWatchC const& watch);

// Prints "\n<Timing tag = \"<tag>\"  duration = \"<s.sss>\" />\n" through the console
// function (without a tag: "\n<Timing duration = \"<s.sss>\" />\n").
void PrintStopWatch(StopWatchC const& watch, char const* tag);

}  // namespace orv::Utilities
