// Side-chain records of workspace files: the input is the image a side chain is rebuilt
// from. A side chain that reads has its conformations built and its energies profiled,
// and must write an image that reads back to the same image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FlexibleSC.h"
#include "FuzzInput.h"
#include "Serialization.h"
#include "../tests/orv/SerializedImage.h"

namespace {

using Chemistry::FlexibleSideChain;
using SideChain = std::unique_ptr<FlexibleSideChain>;

SideChain Read(char const* begin, char const* end) {
    orv::deserlztn_stream ds(begin, end);
    return SideChain(FlexibleSideChain::Deserialize(ds));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::MuteConsole();
    char const* const begin = reinterpret_cast<char const*>(data);
    SideChain sc;
    try {
        sc = Read(begin, begin + size);
    } catch (char const*) {
        return 0;
    }
    std::vector<char> image;
    try {
        image = SerializedImage(*sc);
        std::int16_t const conformations = sc->GetNumberOfConformations();
        for (int i = -1; i < conformations && i < 64; ++i) sc->BuildConformation(i);
        (void)sc->GetInternalEnergiesHash();
        (void)sc->GetBoundingBox();
    } catch (char const*) {
        return 0;
    }
    SideChain const again = Read(image.data(), image.data() + image.size());
    if (SerializedImage(*again) != image) __builtin_trap();
    return 0;
}
