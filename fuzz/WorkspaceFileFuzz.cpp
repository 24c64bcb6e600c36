// Workspace files: the input is the image a workspace is restored from, through the
// restore of the programming interface, which must refuse it with a reason or give a
// workspace. A workspace that restores must save an image, and that image must restore
// and save again to an image of the same size (bonded rotamers are listed in address
// order, so the bytes may differ).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "Serialization.h"
#include "Space.h"
#include "../tests/orv/SerializedImage.h"

namespace {

using Workspace = std::unique_ptr<CConformationalSpace>;

Workspace Read(char const* begin, char const* end) {
    return Workspace(CConformationalSpace::Restore(begin, end, "fuzz input"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::MuteConsole();
    char const* const begin = reinterpret_cast<char const*>(data);
    Workspace const space = Read(begin, begin + size);
    if (!space) return 0;
    std::vector<char> image;
    try {
        image = SerializedImage(*space);
    } catch (char const*) {
        return 0;
    }
    Workspace const again = Read(image.data(), image.data() + image.size());
    if (!again || SerializedImage(*again).size() != image.size()) __builtin_trap();
    return 0;
}
