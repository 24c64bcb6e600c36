#include "CpuInfo.h"

#include <cctype>
#include <fstream>
#include <utility>

namespace orv::Utilities {

namespace {

constexpr std::size_t kMaxFieldLength = 255;

bool IsBlank(std::string const& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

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
