// The name of an atom inside a residue, held in the four-column layout of the PDB
// atom-name field ([ CA ], [1HB ], [ OXT]) and compared as one 32-bit word. It keys
// every atom map of the program; the named constants cover the names used in code.
#pragma once

#include <cstdint>

#include "Serialization.h"

namespace Chemistry {

struct ElementInfo;

class AtomId {
public:
    // Four blanks.
    constexpr AtomId() : bytes_{' ', ' ', ' ', ' ', 0, 0, 0, 0} {}
    // Four blanks, then the text assigned as by operator=; a malformed name raises.
    AtomId(char const* text);

    // Copies up to four characters of the text, upper-cased, over the current ones
    // (a shorter text leaves the rest in place), then justifies the name; a malformed
    // name raises the atom-name error text.
    AtomId& operator=(char const* text);

    // Validates and justifies the four characters in place. A malformed name returns
    // false (and is left unchanged) when silent, and raises the error text otherwise.
    bool MakeNice(bool silent);

    // True for the 17 names of backbone atoms and their hydrogens.
    bool isAnyOfBackbone() const;

    // The four characters as a NUL-terminated text.
    char const* Text() const { return bytes_; }
    char operator[](unsigned i) const { return bytes_[i]; }

    // The order of atom maps: byte 3 is the most significant, byte 0 the least.
    constexpr std::uint32_t Word() const {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[0])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[3])) << 24;
    }
    friend constexpr bool operator==(AtomId const& a, AtomId const& b) { return a.Word() == b.Word(); }
    friend constexpr bool operator<(AtomId const& a, AtomId const& b) { return a.Word() < b.Word(); }

    // A name given exactly as its four characters, without justification.
    static constexpr AtomId Raw(char const (&text)[5]) {
        AtomId id;
        for (int i = 0; i < 4; ++i) id.bytes_[i] = text[i];
        return id;
    }

    static AtomId const Default;
    static AtomId const N, H, C, O, CA, CB, HA, OXT, H1, H2, H3;
    static AtomId const CG, CG1, CG2, CD, CD1, CD2, CE, CE1, CE2, CZ;
    static AtomId const OG, OG1, OG2, OD, OD1, OD2, OE, OE1, OE2;
    static AtomId const ND, ND1, ND2, NE, NE1, NE2, NH1, NH2;

private:
    friend orv::deserlztn_stream& operator>>(orv::deserlztn_stream& ds, AtomId& id);
    char bytes_[8];  // four name characters, then four zero bytes
};

static_assert(sizeof(AtomId) == 8);

inline constexpr AtomId AtomId::Default = AtomId::Raw("    ");
inline constexpr AtomId AtomId::N = AtomId::Raw(" N  ");
inline constexpr AtomId AtomId::H = AtomId::Raw(" H  ");
inline constexpr AtomId AtomId::C = AtomId::Raw(" C  ");
inline constexpr AtomId AtomId::O = AtomId::Raw(" O  ");
inline constexpr AtomId AtomId::CA = AtomId::Raw(" CA ");
inline constexpr AtomId AtomId::CB = AtomId::Raw(" CB ");
inline constexpr AtomId AtomId::HA = AtomId::Raw(" HA ");
inline constexpr AtomId AtomId::OXT = AtomId::Raw(" OXT");
inline constexpr AtomId AtomId::H1 = AtomId::Raw(" H1 ");
inline constexpr AtomId AtomId::H2 = AtomId::Raw(" H2 ");
inline constexpr AtomId AtomId::H3 = AtomId::Raw(" H3 ");
inline constexpr AtomId AtomId::CG = AtomId::Raw(" CG ");
inline constexpr AtomId AtomId::CG1 = AtomId::Raw(" CG1");
inline constexpr AtomId AtomId::CG2 = AtomId::Raw(" CG2");
inline constexpr AtomId AtomId::CD = AtomId::Raw(" CD ");
inline constexpr AtomId AtomId::CD1 = AtomId::Raw(" CD1");
inline constexpr AtomId AtomId::CD2 = AtomId::Raw(" CD2");
inline constexpr AtomId AtomId::CE = AtomId::Raw(" CE ");
inline constexpr AtomId AtomId::CE1 = AtomId::Raw(" CE1");
inline constexpr AtomId AtomId::CE2 = AtomId::Raw(" CE2");
inline constexpr AtomId AtomId::CZ = AtomId::Raw(" CZ ");
inline constexpr AtomId AtomId::OG = AtomId::Raw(" OG ");
inline constexpr AtomId AtomId::OG1 = AtomId::Raw(" OG1");
inline constexpr AtomId AtomId::OG2 = AtomId::Raw(" OG2");
inline constexpr AtomId AtomId::OD = AtomId::Raw(" OD ");
inline constexpr AtomId AtomId::OD1 = AtomId::Raw(" OD1");
inline constexpr AtomId AtomId::OD2 = AtomId::Raw(" OD2");
inline constexpr AtomId AtomId::OE = AtomId::Raw(" OE ");
inline constexpr AtomId AtomId::OE1 = AtomId::Raw(" OE1");
inline constexpr AtomId AtomId::OE2 = AtomId::Raw(" OE2");
inline constexpr AtomId AtomId::ND = AtomId::Raw(" ND ");
inline constexpr AtomId AtomId::ND1 = AtomId::Raw(" ND1");
inline constexpr AtomId AtomId::ND2 = AtomId::Raw(" ND2");
inline constexpr AtomId AtomId::NE = AtomId::Raw(" NE ");
inline constexpr AtomId AtomId::NE1 = AtomId::Raw(" NE1");
inline constexpr AtomId AtomId::NE2 = AtomId::Raw(" NE2");
inline constexpr AtomId AtomId::NH1 = AtomId::Raw(" NH1");
inline constexpr AtomId AtomId::NH2 = AtomId::Raw(" NH2");

// Record: the four name bytes, raw.
orv::serialztn_stream& operator<<(orv::serialztn_stream& ss, AtomId const& id);
orv::deserlztn_stream& operator>>(orv::deserlztn_stream& ds, AtomId& id);

// The element an atom name stands for, by the PDB rule that a two-letter symbol
// starts in the first column and a one-letter symbol in the second. Without an
// element the undefined record is returned, or the error text raised when the
// element must exist.
ElementInfo const* RetrieveElementFromAtomName(char const* name, bool mustExist);

}  // namespace Chemistry
