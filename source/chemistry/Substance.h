// Interned atom types: an element with a partial charge and an interaction radius,
// both rounded to hundredths. Each distinct combination exists once per process and
// carries a serial number from 1 to 50 that indexes the pair-energy tables.
#pragma once

#include <cstdint>

#include "Serialization.h"

namespace Chemistry {

struct ElementInfo;

class Substance : public orv::ISerializable {
public:
    static constexpr unsigned short MaxTypes = 50;

    // The shared type of an element, a charge and a radius (0 or less: the element's
    // default radius); null for a null element. Raises for a radius outside (0, 2.54),
    // a charge outside (-16, 16) and a 51st distinct type.
    static Substance* Make(ElementInfo const* element, double charge, double radius);
    // The slot of a serial number, 0 to 50 (slot 0 is never handed out).
    static Substance* Get(unsigned short serial);
    // The type of a 32-bit key, made anew in this process.
    static Substance* FromKey(std::uint32_t key);
    // Reads a key record and returns its type.
    static Substance* Deserialize(orv::deserlztn_stream& ds);

    // Writes the 4-byte key.
    void Serialize(orv::serialztn_stream& ss) const override;

    unsigned short Serial() const { return serial_; }
    double Charge() const { return charge_; }
    double Radius() const { return radius_; }
    ElementInfo const* Element() const { return element_; }
    // Radius in hundredths (bits 24-31), element tag (16-23), charge in hundredths
    // as a signed 16-bit value (0-15).
    std::uint32_t Key() const { return key_; }

private:
    friend struct SubstanceRegistry;

    unsigned short serial_ = 0;
    double charge_ = 0;
    double radius_ = 0;
    ElementInfo const* element_ = nullptr;
    std::uint32_t key_ = 0;
};

}  // namespace Chemistry
