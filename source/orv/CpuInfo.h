// The processor description of the Linux process file system, one block of key and
// value texts per logical processor; its block count, capped by the processors the
// process may run on, sets the number of worker threads.
#pragma once

#include <cstring>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace orv::Utilities {

class CpuInfo {
public:
    // Orders keys as the C library's byte-wise text comparison does.
    struct ltstr {
        bool operator()(std::string const& a, std::string const& b) const {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        }
    };
    using Block = std::map<std::string, std::string, ltstr>;

    // Reads /proc/cpuinfo; a file that cannot be opened gives one empty block.
    CpuInfo();
    // Reads a processor description in the same format from the stream.
    explicit CpuInfo(std::istream& stream);

    // The number of blocks read; at least 1.
    int NumberOfCPUs() const { return static_cast<int>(blocks_.size()); }
    // The processors the calling thread may run on (its affinity mask, as `taskset` sets
    // it), at most NumberOfCPUs(); at least 1. Worker pools take this many threads, so
    // that runs started side by side on a few processors each do not oversubscribe them.
    int UsableCPUs() const;
    std::vector<Block> const& Blocks() const { return blocks_; }

private:
    void Read(std::istream& stream);

    std::vector<Block> blocks_;
};

}  // namespace orv::Utilities
