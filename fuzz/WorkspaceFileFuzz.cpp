// Workspace files: the input is the file a workspace is restored from, through the
// restore of the programming interface, which must refuse it with a reason or give a
// workspace (inputs without the checksum trailer reach the records' own checks). A
// workspace that restores must save a file, as SaveWorkspace writes it (checksum
// included), that restores and saves again to a file of the same size (bonded rotamers
// are listed in address order, so the bytes may differ).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "Space.h"

namespace {

using Workspace = std::unique_ptr<CConformationalSpace>;

Workspace Read(char const* begin, char const* end) {
    return Workspace(CConformationalSpace::Restore(begin, end, "fuzz input"));
}

// The file the workspace saves; empty when it cannot be saved.
std::vector<char> Saved(CConformationalSpace const& space) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* const stream = open_memstream(&data, &size);
    if (stream == nullptr) __builtin_trap();
    bool const written = space.WriteWorkspace(stream);
    std::fclose(stream);
    std::vector<char> file;
    if (written) file.assign(data, data + size);
    std::free(data);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::MuteConsole();
    char const* const begin = reinterpret_cast<char const*>(data);
    Workspace const space = Read(begin, begin + size);
    if (!space) return 0;
    std::vector<char> const file = Saved(*space);
    if (file.empty()) return 0;
    Workspace const again = Read(file.data(), file.data() + file.size());
    if (!again || Saved(*again).size() != file.size()) __builtin_trap();
    return 0;
}
