// Workspace files: the input is the image a workspace is restored from. A workspace that
// reads must save an image, and that image must read back and save again to an image of
// the same size (bonded rotamers are listed in address order, so the bytes may differ).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "FuzzInput.h"
#include "Serialization.h"
#include "Space.h"
#include "../tests/orv/SerializedImage.h"

namespace {

using Workspace = std::unique_ptr<CConformationalSpace>;

// The restored workspace, or null when the image is refused: by an error text, or by the
// container's own exception for a bond naming a rotamer beyond its residue's.
Workspace Read(char const* begin, char const* end) {
    try {
        orv::deserlztn_stream ds(begin, end);
        return Workspace(new CConformationalSpace(ds));
    } catch (char const*) {
    } catch (std::out_of_range const&) {
    }
    return nullptr;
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
