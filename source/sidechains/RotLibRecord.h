// One rotamer of the backbone-dependent rotamer library: probability, rotamer numbers,
// (phi, psi) bin, residue type, chi angles and their spreads, packed in a fixed 28-byte
// little-endian record that is also the record of the binary library file.
#pragma once

#include <cstdint>

#include "aaResType.h"

struct RotamerInfo {
    using element_type = std::uint32_t;

    float probability = 0.0f;
    std::uint8_t r1 = 0;
    std::uint8_t r2 = 0;
    std::uint8_t r3 = 0;
    std::uint8_t r4 = 0;
    // Bits 0 to 10: bin index; bits 11 to 15: residue-type code.
    std::uint16_t binAndType = 0;
    std::uint16_t count = 0;
    std::int16_t chi[4] = {0, 0, 0, 0};
    std::int16_t sigma[4] = {0, 0, 0, 0};

    std::uint16_t bin() const { return binAndType & 0x07FFu; }
    std::uint8_t residueType() const { return static_cast<std::uint8_t>(binAndType >> 11); }
    void setBin(std::uint16_t index) {
        binAndType = static_cast<std::uint16_t>((binAndType & 0xF800u) | (index & 0x07FFu));
    }
    void setResidueType(std::uint8_t code) {
        binAndType = static_cast<std::uint16_t>((binAndType & 0x07FFu) | ((code & 0x1Fu) << 11));
    }

    // r1 to r4 read as one little-endian word, r1 lowest: the same in every bin of a type.
    std::uint32_t Id() const {
        return std::uint32_t{r1} | (std::uint32_t{r2} << 8) | (std::uint32_t{r3} << 16) |
               (std::uint32_t{r4} << 24);
    }
    void setId(std::uint32_t id) {
        r1 = static_cast<std::uint8_t>(id);
        r2 = static_cast<std::uint8_t>(id >> 8);
        r3 = static_cast<std::uint8_t>(id >> 16);
        r4 = static_cast<std::uint8_t>(id >> 24);
    }

    std::uint8_t aaCode() const { return residueType(); }
    Chemistry::ResidueType ResType() const;

    // Angles of the record's bin in whole degrees, -180 to 170.
    int Phi() const;
    int Psi() const;

    // Chi n+1 and its spread in degrees; NaN beyond the type's heavy-atom chi count.
    double Chi(std::int8_t n) const;
    double Sigma(std::int8_t n) const;

    static constexpr int ElementsPerInstance() { return 7; }

    // The record that opens every binary library file, so that a file written with
    // another record layout or byte order is refused.
    static RotamerInfo const& MemLayoutCheckVal();

    static bool ProbabilityGreater(RotamerInfo const& a, RotamerInfo const& b) {
        return a.probability > b.probability;
    }
    static bool IndexLess(RotamerInfo const& a, RotamerInfo const& b) { return a.Id() < b.Id(); }

    // Fills the whole record from one line of the text library; returns its residue type
    // and gives the bin's angles in degrees through the non-null pointers.
    Chemistry::ResidueType Read(char const* line, short* phi, short* psi);

    // The text line of the record (at most 117 characters for a probability within
    // -1 to 1) and its seven words in hexadecimal (76 characters); both NUL-terminated.
    int WriteAsText(char* buffer) const;
    int WriteAsHex(char* buffer) const;

    // Root of the summed squared chi differences in degrees, half turns of two-fold
    // symmetric end groups counting as none.
    double ChiDistance(RotamerInfo const* rotamer) const;
};

static_assert(sizeof(RotamerInfo) == 28, "the rotamer record is 28 bytes without padding");

// Number of leading records whose cumulative probability first reaches p (0 for p <= 0).
std::int16_t count_rotamers(RotamerInfo const* rotamers, double p);

// Library dihedrals per residue-type code, the hydroxyl dihedrals included.
int NumberOfRotLibDihedrals(char code);

namespace Chemistry {

// Index 0 to 35 of the 10-degree bin nearest to an angle in degrees.
std::int16_t NearestBinIndex(double angle);

}  // namespace Chemistry

// Angle in degrees of bin index 0 to 35: 0 to 170, then -180 to -10.
inline int BinAngle(int index) { return index <= 17 ? 10 * index : 10 * index - 360; }
