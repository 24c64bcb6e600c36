#include "CpuInfo.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <utility>

namespace orv::Utilities {

namespace {

constexpr std::size_t kMaxFieldLength = 255;

bool IsBlank(std::string const& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// The number of processors in the calling thread's affinity mask; 0 when it cannot be read.
int AffinityCount() {
    // The mask grows until it holds every processor the kernel knows of.
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* const set = CPU_ALLOC(size);
        if (set == nullptr) return 0;
        std::size_t const bytes = CPU_ALLOC_SIZE(size);
        int const got = sched_getaffinity(0, bytes, set);
        int const count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got == 0) return count;
        if (errno != EINVAL) return 0;
    }
    return 0;
}

}  // namespace

int CpuInfo::UsableCPUs() const {
    int const described = NumberOfCPUs();
    int const allowed = AffinityCount();
    return std::max(1, allowed > 0 ? std::min(allowed, described) : described);
}

CpuInfo::CpuInfo() {
    std::ifstream file("/proc/cpuinfo");
    if (file) Read(file);
    if (blocks_.empty()) blocks_.emplace_back();
}

CpuInfo::CpuInfo(std::istream& stream) {
    Read(stream);
    if (blocks_.empty()) blocks_.emplace_back();
}

void CpuInfo::Read(std::istream& stream) {
    Block block;
    std::string line;
    while (std::getline(stream, line)) {
        if (IsBlank(line)) {
            if (!block.empty()) blocks_.push_back(std::move(block));
            block.clear();
            continue;
        }
        std::size_t const colon = line.find(':');
        // The key is cut to its field width, then loses the blanks and tabs that align
        // the colons (every trailing character that is not a letter or a digit).
        std::string key = line.substr(0, std::min(colon, kMaxFieldLength));
        while (!key.empty() && !std::isalnum(static_cast<unsigned char>(key.back())))
            key.pop_back();
        if (key.empty()) break;
        // The value starts after the colon and the one blank that follows it.
        std::size_t const value_start = colon == std::string::npos ? line.size() : colon + 2;
        std::string value =
            value_start < line.size() ? line.substr(value_start, kMaxFieldLength) : std::string();
        block.insert_or_assign(std::move(key), std::move(value));
    }
    if (!block.empty()) blocks_.push_back(std::move(block));
}

}  // namespace orv::Utilities
