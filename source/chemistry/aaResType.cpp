/*
 * Turns residue names and letters into a residue code with a variant byte, and answers questions
 * about that type from one constant table indexed by the code. The constructors and FromLetter set
 * the two bytes; the queries then read them. Queries that need a table row go through Row, which
 * raises an error for a code outside the table, while Name, ChiNumber, HydroxylChi, isSymmetric
 * and FlipAtomId give a neutral answer instead. The chi comparisons at the end take their angle
 * count from the table and the period of each chi from FlippingFactor, so the table columns must
 * agree with each other.
 */
#include "aaResType.h"

#include "CmnDef.h"
#include "UndefinedNumbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Chemistry {

namespace {

// One row per amino acid. The two chi counts differ just for SER, THR and TYR, whose last chi
// places the hydroxyl hydrogen.
struct TypeRow {
    char const* name;
    unsigned char heavyAtoms;
    unsigned char chisFull;
    unsigned char chisHeavy;
    // Chi symmetry, chi1 in the highest nibble: 1 period 360, 2 period 180,
    // 0xA period 180 only for pseudo-symmetric groups, 0 no such chi.
    unsigned short flipping;
    // Six slots hold the longest list, the five names of ARG, and the null that ends it.
    char const* chiAtoms[6];
};

// Row order must match the code constants and LettersSequence, because the code is used directly
// as the index into both. In each row the number of non-zero flipping nibbles must equal chisFull,
// or CheckedFlippingFactor stops the chi comparisons.
constexpr TypeRow kRows[ResidueType::NumberOfTypes] = {
    {"ARG", 7, 4, 4, 0x1111, {" CB ", " CG ", " CD ", " NE ", " CZ ", nullptr}},
    {"ASN", 4, 2, 2, 0x1A00, {" CB ", " CG ", " OD1", nullptr}},
    {"ASP", 4, 2, 2, 0x1200, {" CB ", " CG ", " OD1", nullptr}},
    {"CYS", 2, 1, 1, 0x1000, {" CB ", " SG ", nullptr}},
    {"GLN", 5, 3, 3, 0x11A0, {" CB ", " CG ", " CD ", " OE1", nullptr}},
    {"GLU", 5, 3, 3, 0x1120, {" CB ", " CG ", " CD ", " OE1", nullptr}},
    {"HIS", 6, 2, 2, 0x1A00, {" CB ", " CG ", " ND1", nullptr}},
    {"ILE", 4, 2, 2, 0x1100, {" CB ", " CG1", " CD1", nullptr}},
    {"LEU", 4, 2, 2, 0x1100, {" CB ", " CG ", " CD1", nullptr}},
    {"LYS", 5, 4, 4, 0x1111, {" CB ", " CG ", " CD ", " CE ", " NZ ", nullptr}},
    {"MET", 4, 3, 3, 0x1110, {" CB ", " CG ", " SD ", " CE ", nullptr}},
    {"PHE", 7, 2, 2, 0x1200, {" CB ", " CG ", " CD1", nullptr}},
    {"PRO", 3, 2, 2, 0x1100, {" CB ", " CG ", " CD ", nullptr}},
    {"SER", 2, 2, 1, 0x1100, {" CB ", " OG ", " HG ", nullptr}},
    {"THR", 3, 2, 1, 0x1100, {" CB ", " OG1", " HG1", nullptr}},
    {"TRP", 10, 2, 2, 0x1100, {" CB ", " CG ", " CD1", nullptr}},
    {"TYR", 8, 3, 2, 0x1210, {" CB ", " CG ", " CD1", " HH ", nullptr}},
    {"VAL", 3, 1, 1, 0x1000, {" CB ", " CG1", nullptr}},
    {"ALA", 1, 0, 0, 0x0000, {" CB ", nullptr}},
    {"GLY", 0, 0, 0, 0x0000, {nullptr}},
};

// Protonation states that force fields name apart, whose heavy atoms are those of the
// amino acid (as simulation packages write structures): each is read as that amino acid.
struct ProtonationStateName {
    char const* name;
    signed char code;
};
constexpr ProtonationStateName kProtonationStateNames[] = {
    {"ASH", ResidueType::ASP}, {"GLH", ResidueType::GLU}, {"LYN", ResidueType::LYS},
    {"LSN", ResidueType::LYS}, {"CYM", ResidueType::CYS}};

constexpr char kUnknownName[] = "   ";
// The position of a name here is its case number in the constructor's switch, so inserting or
// reordering names means renumbering those cases.
constexpr char const* kVariantNames[] = {"CYX", "HSD", "HID", "HSE", "HIE",
                                         "HSP", "HIP", "SEP", "THP", "TYP"};

bool IsAminoAcid(ResidueType const& type) { return type.Code >= 0 && type.Code < ResidueType::NumberOfTypes; }

// The table row of an amino acid; a type that is no amino acid (a residue name read as
// the unknown type, or a code above 19) is refused naming the call that needs the row.
TypeRow const& Row(ResidueType const& type, char const* call) {
    // Code is cast to int so that the message shows a number; a signed char would be printed as a
    // character.
    ORV_REQUIRE(IsAminoAcid(type), "aaResType",
                "ResidueType::" << call << " on residue type " << static_cast<int>(type.Code)
                                << ", which is no amino acid: the call takes one of the 20 amino acids, codes 0 to 19");
    return kRows[type.Code];
}

}  // namespace

// Tries the standard names, then the protonation states, then the variant names, and leaves the
// unknown type if none matches. The comparison is exact: lower case or a leading blank does not
// match.
ResidueType::ResidueType(char const* name, bool mustExist) : Code(Unknown), Variant(0) {
    ORV_REQUIRE(name != nullptr, "aaResType", "Null pointer argument: ResidueType takes a residue name");
    std::string_view text(name);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    for (int code = 0; code < NumberOfTypes; ++code) {
        if (text == kRows[code].name) {
            Code = static_cast<signed char>(code);
            return;
        }
    }
    for (ProtonationStateName const& state : kProtonationStateNames) {
        if (text == state.name) {
            Code = state.code;
            return;
        }
    }
    int variant = -1;
    for (int i = 0; i < static_cast<int>(std::size(kVariantNames)); ++i)
        if (text == kVariantNames[i]) variant = i;
    switch (variant) {
    // CYX keeps variant 0, so Name later gives it back as "CYS"; the other names in this list set
    // a variant and keep a name of their own.
    case 0: Code = CYS; return;
    case 1:
    case 2: Code = HIS; Variant = ProtonOnND1; return;
    case 3:
    case 4: Code = HIS; Variant = ProtonOnNE2; return;
    case 5:
    case 6: Code = HIS; Variant = ProtonsOnBoth; return;
    case 7: Code = SER; Variant = Phosphorylated; return;
    case 8: Code = THR; Variant = Phosphorylated; return;
    case 9: Code = TYR; Variant = Phosphorylated; return;
    default: break;
    }
    if (mustExist) ORV_RAISE("aaResType", name << " is unknoun aminoacid type\n");
}

// Clears the variant, since a variant belongs to the amino acid that was there before. The code is
// not checked against the table.
ResidueType& ResidueType::operator=(int code) {
    Code = static_cast<signed char>(code);
    Variant = 0;
    return *this;
}

// Moves the code alone and keeps the variant. Stepping past GLY gives code 20, which the table
// calls refuse and Name shows as blanks, so a loop must stop at NumberOfTypes.
ResidueType& ResidueType::operator++() {
    ++Code;
    return *this;
}

ResidueType ResidueType::operator++(int) {
    ResidueType const before = *this;
    ++Code;
    return before;
}

ResidueType ResidueType::FromLetter(char letter, bool mustExist) {
    char const upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // The zero character is kept away from strchr, which would find the string's terminator and
    // yield code 20.
    char const* found = upper == '\0' ? nullptr : std::strchr(LettersSequence, upper);
    if (found != nullptr) return ResidueType(static_cast<int>(found - LettersSequence), 0);
    if (mustExist) {
        // A letter that prints is quoted; any other byte is given by its number.
        if (std::isprint(static_cast<unsigned char>(letter)))
            ORV_RAISE("aaResType", "'" << letter << "' is unknoun aminoacid type");
        ORV_RAISE("aaResType", "character " << static_cast<int>(static_cast<unsigned char>(letter))
                                            << " is unknoun aminoacid type");
    }
    return ResidueType();
}

void ResidueType::PrintBasicNames(char const* format) {
    // The format receives one string argument per call, so it must hold a single %s conversion.
    for (TypeRow const& row : kRows) std::printf(format, row.name);
}

char const* ResidueType::Name() const {
    if (Code < 0 || Code >= NumberOfTypes) return kUnknownName;
    // The histidine variants are compared as whole values, while the phosphate is tested as a bit.
    // Alternative input names come back in one spelling: HID and HSD both give "HSD".
    switch (Code) {
    case HIS:
        if (Variant == ProtonOnND1) return "HSD";
        if (Variant == ProtonOnNE2) return "HSE";
        if (Variant == ProtonsOnBoth) return "HSP";
        break;
    case SER:
        if (isPhosphorylated()) return "SEP";
        break;
    case THR:
        if (isPhosphorylated()) return "THP";
        break;
    case TYR:
        if (isPhosphorylated()) return "TYP";
        break;
    default: break;
    }
    return kRows[Code].name;
}

char ResidueType::Letter() const {
    // Called for its check alone, so that a bad code raises an error before it can index the
    // letters.
    Row(*this, "Letter");
    return LettersSequence[Code];
}

int ResidueType::ChiNumber(bool full) const {
    if (!IsAminoAcid(*this)) return 0;
    return full ? kRows[Code].chisFull : kRows[Code].chisHeavy;
}

int ResidueType::ChiNumberRLE() const { return ChiNumber(false); }

int ResidueType::HavyAtomsNumber() const {
    // The phosphate adds phosphorus and three oxygens to the hydroxyl oxygen already counted: SEP
    // gives 2 + 4 = 6. The variant bit alone decides, whatever the code.
    return Row(*this, "HavyAtomsNumber").heavyAtoms + (isPhosphorylated() ? 4 : 0);
}

int ResidueType::HydroxylChi(bool zeroBased) const {
    int const chi = Code == TYR ? 3 : (Code == SER || Code == THR) ? 2 : 0;
    // Zero means no hydroxyl chi in either numbering. It stays unambiguous when zero-based because
    // no hydroxyl chi is chi1: SER gives 1 and TYR gives 2.
    return chi != 0 && zeroBased ? chi - 1 : chi;
}

// The types that are true even when strict are those the first switch of FlipAtomId handles; the
// other three are those of its second switch. Keep the two methods in step.
bool ResidueType::isSymmetric(bool strict) const {
    switch (Code) {
    case ARG:
    case ASP:
    case GLU:
    case PHE:
    case TYR: return true;
    case ASN:
    case GLN:
    case HIS: return !strict;
    default: return false;
    }
}

char const* const* ResidueType::MainChainAtomNames(short* count) const {
    // Points into the constant table, so the caller must not free it and it stays valid. The count
    // leaves out the closing null: 5 for ARG, 0 for GLY.
    char const* const* names = Row(*this, "MainChainAtomNames").chiAtoms;
    if (count != nullptr) {
        short n = 0;
        while (names[n] != nullptr) ++n;
        *count = n;
    }
    return names;
}

unsigned char ResidueType::FlippingFactor(unsigned char chi, bool strict) const {
    TypeRow const& row = Row(*this, "FlippingFactor");
    // Also keeps the shift below from going negative.
    if (chi > 3) return 0;  // no amino acid has a fifth chi
    // For GLN (0x11A0) and chi 2 the shift is 4, which leaves 0x11A and so the nibble 0xA: factor
    // 1 when strict, otherwise 2.
    unsigned const nibble = (row.flipping >> (12 - 4 * chi)) & 0xF;
    if (nibble == 0xA) return strict ? 1 : 2;
    return static_cast<unsigned char>(nibble);
}

// Returns the partner's name, or `id` itself when nothing swaps. In the second case the result
// refers to the caller's argument and lives no longer than it.
AtomId const& ResidueType::FlipAtomId(AtomId const& id, bool allowPseudoSymmetry) const {
    // Each type enters the chain at its own step and leaves at the first match.
    switch (Code) {
    case ARG:
        if (id == AtomId::NH1) return AtomId::NH2;
        if (id == AtomId::NH2) return AtomId::NH1;
        [[fallthrough]];
    case ASP:
        if (id == AtomId::OD1) return AtomId::OD2;
        if (id == AtomId::OD2) return AtomId::OD1;
        [[fallthrough]];
    case GLU:
        if (id == AtomId::OE1) return AtomId::OE2;
        if (id == AtomId::OE2) return AtomId::OE1;
        [[fallthrough]];
    case PHE:
    case TYR:
        if (id == AtomId::CD1) return AtomId::CD2;
        if (id == AtomId::CD2) return AtomId::CD1;
        if (id == AtomId::CE1) return AtomId::CE2;
        if (id == AtomId::CE2) return AtomId::CE1;
        return id;
    default: break;
    }
    // Just the types that left the first switch by its default get here; the truly symmetric ones
    // have already returned.
    if (!allowPseudoSymmetry) return id;
    switch (Code) {
    case ASN:
        if (id == AtomId::OD1) return AtomId::ND2;
        if (id == AtomId::ND2) return AtomId::OD1;
        [[fallthrough]];
    case GLN:
        if (id == AtomId::OE1) return AtomId::NE2;
        // GLN must match NE2 here, before the chain reaches the histidine step, where the same
        // name is paired with CE1.
        if (id == AtomId::NE2) return AtomId::OE1;
        [[fallthrough]];
    case HIS:
        if (id == AtomId::ND1) return AtomId::CD2;
        if (id == AtomId::CD2) return AtomId::ND1;
        if (id == AtomId::CE1) return AtomId::NE2;
        if (id == AtomId::NE2) return AtomId::CE1;
        return id;
    default: return id;
    }
}

namespace {
// The comparisons divide by this factor, so a zero, meaning a chi that the counts promise but the
// flipping column lacks, must not get through.
unsigned char CheckedFlippingFactor(ResidueType const& type, int chi, bool strict) {
    unsigned char const flipping_factor = type.FlippingFactor(static_cast<unsigned char>(chi), strict);
    ORV_ASSERT(flipping_factor != 0, "aaResType", "Internal inconsistency");
    return flipping_factor;
}

// A difference of angles is folded into one turn by taking whole turns off it. A value
// that taking a turn leaves unchanged (infinite, or so large that a turn is below its
// precision, as 1e30) holds no angle: it counts as undefined.
template <typename T>
bool TurnsCanBeTaken(T value, T turn) {
    // NaN compares unequal to everything and therefore passes this test, which is why the callers
    // check for undefined angles separately.
    return value - turn != value && value + turn != value;
}

// Beyond this many turns the whole turns are taken off at once (fmod is exact), so that
// folding turn by turn stays short; below it, turn by turn as always.
constexpr int kMostTurnsOneByOne = 1 << 16;

template <typename T>
T FewTurns(T value, T turn) {
    // fmod keeps the sign and leaves less than one turn, so the caller's loops then need at most
    // one more step.
    return std::fabs(value) > kMostTurnsOneByOne * turn ? std::fmod(value, turn) : value;
}

// The chi differences and distance in either precision the interface serves.
template <typename T>
signed char ChiDifferences(ResidueType const& type, T* out, T const* a, T const* b, bool strict) {
    constexpr T kPi = static_cast<T>(3.141592653589793);
    constexpr T kTwoPi = static_cast<T>(6.283185307179586);
    int const n = Row(type, "SubstractChiAngles").chisFull;
    // ALA and GLY have no chis, so null arrays are accepted for them.
    ORV_REQUIRE(n == 0 || (out != nullptr && a != nullptr && b != nullptr), "aaResType",
                "Null pointer argument: ResidueType::SubstractChiAngles takes three arrays of " << n << " angles");
    for (int i = 0; i < n; ++i) {
        T const f = CheckedFlippingFactor(type, i, strict);
        // Scaling by the factor makes the chi's own period equal to a full turn, so one folding
        // serves both periods. For PHE chi2 (factor 2) with a = 3.0 and b = 0.1, d is 5.8, folds
        // to about -0.483 and gives about -0.242 after the division.
        T d = f * (a[i] - b[i]);
        if (orv::isNaN(a[i]) || orv::isNaN(b[i]) || !TurnsCanBeTaken(d, kTwoPi)) {
            // Later chis are dropped even where their angles are defined, so the returned count
            // always describes a leading run of valid results.
            for (int k = i; k < n; ++k) out[k] = orv::MakeNaN<T>();
            return static_cast<signed char>(i);
        }
        d = FewTurns(d, kTwoPi);
        while (d > kPi) d -= kTwoPi;
        while (d < -kPi) d += kTwoPi;
        // Written after a[i] and b[i] have been read, so `out` may be the same array as `a` or
        // `b`.
        out[i] = d / f;
    }
    return static_cast<signed char>(n);
}

// Follows the same steps as ChiDifferences, but on angles in degrees and with a weighted sum of
// squares in place of separate results.
template <typename T>
signed char ChiSquareDistance(ResidueType const& type, T& out, T const* a, T const* b, bool strict) {
    int const n = Row(type, "SquareDistance").chisFull;
    ORV_REQUIRE(n == 0 || (a != nullptr && b != nullptr), "aaResType",
                "Null pointer argument: ResidueType::SquareDistance takes two arrays of " << n << " angles");
    T sum = 0;
    for (int i = 0; i < n; ++i) {
        T const f = CheckedFlippingFactor(type, i, strict);
        // The absolute value is enough because the result is squared, and it means folding is
        // needed from above only.
        T x = f * std::fabs(a[i] - b[i]);
        if (orv::isNaN(a[i]) || orv::isNaN(b[i]) || !TurnsCanBeTaken(x, T{360})) {
            // The sum of the chis before the undefined one is still handed out, 0 if chi1 is
            // already undefined.
            out = sum;
            return static_cast<signed char>(i);
        }
        x = FewTurns(x, T{360});
        while (x > 180) x -= 360;
        x = x / f;
        // For PHE chi2 at 170 and 10 degrees, x is 320, folds to -40 and halves to -20, so it adds
        // 400 * 8 = 3200.
        sum += x * x * static_cast<T>(9 - i);
    }
    out = sum;
    return static_cast<signed char>(n);
}
}  // namespace

signed char ResidueType::SubstractChiAngles(float* out, float const* a, float const* b, bool strict) const {
    return ChiDifferences(*this, out, a, b, strict);
}

signed char ResidueType::SubstractChiAngles(double* out, double const* a, double const* b, bool strict) const {
    return ChiDifferences(*this, out, a, b, strict);
}

// A result below ChiNumber(true) means that `out` covers just the leading chis, so distances are
// comparable only when their counts are equal.
signed char ResidueType::SquareDistance(float& out, float const* a, float const* b, bool strict) const {
    return ChiSquareDistance(*this, out, a, b, strict);
}

signed char ResidueType::SquareDistance(double& out, double const* a, double const* b, bool strict) const {
    return ChiSquareDistance(*this, out, a, b, strict);
}

}  // namespace Chemistry
