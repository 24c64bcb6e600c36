// The process-wide table of chemical elements, tags 0 (undefined) to 109, with the
// default interaction radius and the attraction well depth that the energy terms use.
// Records are found by atomic number, by symbol (one or two letters) or by full name.
#pragma once

#include <cstdint>

namespace Chemistry {

struct ElementInfo {
    static constexpr unsigned kTagCount = 110;

    std::uint8_t tag;
    std::uint8_t period;
    std::uint8_t category;
    std::uint8_t periodCopy;
    double mass;
    double atomicRadius;
    double defaultRadius;  // given to atom types made without a radius
    double vdwRadius;
    double secondRadius;
    double wellDepth;  // negative depth of the attraction well
    double electronegativity;
    double electronAffinity;
    double specificHeat;
    char const* symbol;
    char const* name;

    // The record of an atomic number; 110 or more throws the bare text
    // "Invalid chemical element's tag".
    static ElementInfo const* FromTag(unsigned char tag);
    // Lookups by text; anything not registered gives record 0, the undefined element.
    static ElementInfo const* FromShortName(char const* symbol);
    static ElementInfo const* FromTwoLetters(char first, char second);
    static ElementInfo const* FromOneLetter(char letter);
    static ElementInfo const* FromFullName(char const* name);

    // Changes the radius that atom types made from now on receive by default;
    // atom types made earlier keep theirs.
    static void ResetDefaultRadius(unsigned char tag, double radius);

    static ElementInfo const* const H;
    static ElementInfo const* const C;
    static ElementInfo const* const N;
    static ElementInfo const* const O;
    static ElementInfo const* const S;
    static ElementInfo const* const P;
};

// The atomic number behind a symbol or a name; 0 when the text is not registered.
namespace ElementTag {
// Leading blanks and tabs are skipped and the case normalised ("fe" and " FE" are iron).
std::uint8_t FromShortName(char const* symbol);
std::uint8_t FromTwoLetters(char first, char second);
std::uint8_t FromOneLetter(char letter);
// Case-normalised, no blanks skipped ("IRON" is iron).
std::uint8_t FromFullName(char const* name);
char const* GetShortName(unsigned char tag);
char const* GetFullName(unsigned char tag);
}  // namespace ElementTag

}  // namespace Chemistry
