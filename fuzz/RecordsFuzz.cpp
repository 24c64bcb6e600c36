// Binary workspace records: the first byte picks the record (an atom of any kind, or a
// residue's atom cache with its k-DOP shapes and atom sets), the rest is the image it is
// read from. A record that reads must write an image that reads back to the same image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "AtomsCache.h"
#include "Atoms.h"
#include "FuzzInput.h"
#include "Serialization.h"
#include "../tests/orv/SerializedImage.h"

namespace {

// Reads the record of kind `Record` from the image; null when the image does not hold one.
template <typename Record>
std::unique_ptr<Record> Read(char const* begin, char const* end);

template <>
std::unique_ptr<Chemistry::Atom> Read(char const* begin, char const* end) {
    orv::deserlztn_stream ds(begin, end);
    return std::unique_ptr<Chemistry::Atom>(Chemistry::Atom::Deserialize(ds));
}

template <>
std::unique_ptr<kDOPsAtomCache> Read(char const* begin, char const* end) {
    orv::deserlztn_stream ds(begin, end);
    return std::make_unique<kDOPsAtomCache>(ds);
}

void Use(Chemistry::Atom& atom) {
    char text[4096];
    atom.Write(text);
    (void)atom.InteractionRadius();
    (void)atom.InteractionEnergy(atom);
}

void Use(kDOPsAtomCache& cache) {
    cache.Print();
    kDOPsAtomCache::AtomMap atoms;
    for (std::uint16_t slot = 0; slot < cache.SlotCount(); ++slot) cache.ReadAtoms(static_cast<std::uint8_t>(slot), atoms);
    if (cache.SlotCount() > 2) {
        std::uint8_t const pair[2] = {1, 2};
        cache.GenerateIntersection(pair, 2);
        cache.GenerateDifference(1, 2);
    }
    kDOPsAtomCache copy(cache);
    copy.Translate({1.0, -2.0, 0.5});
}

template <typename Record>
void RoundTrip(char const* begin, char const* end) {
    std::unique_ptr<Record> record;
    try {
        record = Read<Record>(begin, end);
    } catch (char const*) {
        return;
    }
    if (record == nullptr) return;
    std::vector<char> image;
    try {
        Use(*record);
        image = SerializedImage(*record);
    } catch (char const*) {
        // A record that the writer refuses (an atom without a known element) was never
        // written by the program.
        return;
    }
    std::unique_ptr<Record> const again = Read<Record>(image.data(), image.data() + image.size());
    if (again == nullptr || SerializedImage(*again) != image) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::MuteConsole();
    char const* const begin = reinterpret_cast<char const*>(data + 1);
    char const* const end = reinterpret_cast<char const*>(data + size);
    if (data[0] % 2 == 0)
        RoundTrip<Chemistry::Atom>(begin, end);
    else
        RoundTrip<kDOPsAtomCache>(begin, end);
    return 0;
}
