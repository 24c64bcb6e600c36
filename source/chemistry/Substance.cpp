/*
 * Keeps one shared object for each combination of element, rounded radius and rounded charge. Make
 * validates and rounds the values, and the registry looks up their packed key under a lock,
 * filling the next slot when the key is new. Serialization writes just that key, and reading it
 * back goes through Make again, so a serial number may differ between processes while the key does
 * not.
 */
#include "Substance.h"

#include "CmnDef.h"
#include "Elements.h"

#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace Chemistry {

struct SubstanceRegistry {
    // One slot more than the limit lets a serial index the array directly, with slot 0 left empty.
    // The array never grows, so the pointers handed out stay valid.
    std::array<Substance, Substance::MaxTypes + 1> slots{};
    std::unordered_map<std::uint32_t, unsigned short> serials;
    unsigned short lastSerial = 0;
    std::recursive_mutex mutex;

    SubstanceRegistry() { serials.reserve(100); }

    Substance* Intern(ElementInfo const* element, std::uint8_t radius100, std::int16_t charge100) {
        // Radius 1.70, tag 6 and charge -0.50 give bytes AA and 06 and the low half FFCE, so
        // 0xAA06FFCE. The 16-bit cast keeps a negative charge from spreading its sign bits over
        // the radius and tag.
        std::uint32_t const key =
            ((static_cast<std::uint32_t>(radius100) << 8 | element->tag) << 16) |
            static_cast<std::uint16_t>(charge100);
        std::lock_guard<std::recursive_mutex> const lock(mutex);
        auto const known = serials.find(key);
        if (known != serials.end()) return &slots[known->second];
        // Tested after the lookup, so a full table still returns the types it knows.
        if (lastSerial >= Substance::MaxTypes)
            ORV_RAISE("Atoms", "Number of substance types exceeds the limit");
        ++lastSerial;
        serials.emplace(key, lastSerial);
        Substance& slot = slots[lastSerial];
        slot.serial_ = lastSerial;
        slot.charge_ = charge100 * 0.01;
        slot.radius_ = radius100 * 0.01;
        slot.element_ = element;
        slot.key_ = key;
        return &slot;
    }
};

namespace {
SubstanceRegistry& Registry() {
    static SubstanceRegistry registry;
    return registry;
}
}  // namespace

Substance* Substance::Make(ElementInfo const* element, double charge, double radius) {
    SubstanceRegistry& registry = Registry();
    if (element == nullptr) return nullptr;
    double const atom_radius = radius > 0.0 ? radius : element->defaultRadius;
    // The upper bound keeps the rounded radius at 254 or less, which fits its byte.
    ORV_ASSERT_AS(0.0 < atom_radius && atom_radius < 2.54,
                  "0.0 < atom_radius && atom_radius < 2.54", "Atoms", "Invalid atom radius");
    double const partial_charge = charge;
    ORV_ASSERT(partial_charge > -16.0 && partial_charge < 16.0, "Atoms", "Invalid partial charge");
    auto const radius100 = static_cast<std::uint8_t>(std::floor(atom_radius * 100 + 0.5));
    // Halves round upward for both signs: a charge of -0.125 becomes -12.5, then -12.
    auto const charge100 = static_cast<std::int16_t>(std::floor(partial_charge * 100 + 0.5));
    return registry.Intern(element, radius100, charge100);
}

Substance* Substance::Get(unsigned short serial) {
    ORV_ASSERT(serial <= MaxTypes, "Atoms", "Invalid substance serial number");
    return &Registry().slots[serial];
}

Substance* Substance::FromKey(std::uint32_t key) {
    ElementInfo const* element = ElementInfo::FromTag(static_cast<unsigned char>(key >> 16));
    double const charge = static_cast<std::int16_t>(key & 0xFFFF) * 0.01;
    double const radius = (key >> 24) * 0.01;
    return Make(element, charge, radius);
}

Substance* Substance::Deserialize(orv::deserlztn_stream& ds) {
    std::uint32_t key = 0;
    ds >> key;
    return FromKey(key);
}

void Substance::Serialize(orv::serialztn_stream& ss) const { ss << key_; }

}  // namespace Chemistry
