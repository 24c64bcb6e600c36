/*
 * Converts rotamer records between their packed form and text, and supplies the angle arithmetic
 * by which bins are found. Angles are held as 16-bit tenths of a degree, and a (phi, psi) pair as
 * the single number phi index * 36 + psi index, so a record remembers its bin and not the exact
 * angles of the line it came from. Read parses a line into a record and WriteAsText puts the same
 * seventeen fields out in the same order. How many of the four chi and sigma slots count follows
 * from the stored residue type, which the accessors, the text form and ChiDistance all consult.
 */
#include "RotLibRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "CmnDef.h"
#include "NumberText.h"
#include "UndefinedNumbers.h"

static_assert(std::endian::native == std::endian::little,
              "the rotamer record and the library file are little-endian");
// WriteAsHex copies the record as raw memory, so moving a field would change its output without
// any other sign.
static_assert(offsetof(RotamerInfo, r1) == 4 && offsetof(RotamerInfo, binAndType) == 8 &&
                  offsetof(RotamerInfo, count) == 10 && offsetof(RotamerInfo, chi) == 12 &&
                  offsetof(RotamerInfo, sigma) == 20,
              "the rotamer record's fields lie at fixed offsets");

namespace {

constexpr char kUnit[] = "RotLib";

// Stored tenths to degrees with the single-precision 0.1 of the text forms.
float TenthsToDegrees(std::int16_t tenths) { return tenths * 0.1f; }

// Degrees to tenths, rounded to the nearest; fails for what a 16-bit field cannot hold.
std::int16_t DegreesToTenths(float degrees, char const* line) {
    // Halves go upward for either sign: 0.25 becomes 3 and -0.25 becomes -2. A NaN fails both
    // comparisons below and is refused like a value out of range.
    double const tenths = std::floor(10.0 * degrees + 0.5);
    ORV_ASSERT_AS(tenths >= std::numeric_limits<std::int16_t>::min() &&
                      tenths <= std::numeric_limits<std::int16_t>::max(),
                  "angle fits 16-bit tenths", kUnit,
                  "Angle out of range in rotamer library line\n" << line);
    return static_cast<std::int16_t>(tenths);
}

// Bin index 0 to 35 of a text line's angle: the 10-degree bin at or below it.
int TextBinIndex(short angle) {
    // Negative angles are lifted first because % keeps the sign: -52 becomes 308 and falls into
    // bin 30, while -180 and 180 both give 18.
    int a = angle;
    while (a < 0) a += 360;
    return (a % 360) / 10;
}

}  // namespace

Chemistry::ResidueType RotamerInfo::ResType() const {
    return Chemistry::ResidueType(residueType(), 0);
}

// Undoes the packing phi index * 36 + psi index: bin 1112 gives 30 here and 32 in Psi.
int RotamerInfo::Phi() const { return BinAngle(bin() / 36); }

int RotamerInfo::Psi() const { return BinAngle(bin() % 36); }

double RotamerInfo::Chi(std::int8_t n) const {
    // Slots count from 0. One beyond the type's chi angles gives NaN, so that its stored filler
    // cannot pass for a real angle of zero.
    if (n >= ResType().ChiNumberRLE()) return std::numeric_limits<double>::quiet_NaN();
    return chi[n] * 0.1;
}

double RotamerInfo::Sigma(std::int8_t n) const {
    if (n >= ResType().ChiNumberRLE()) return std::numeric_limits<double>::quiet_NaN();
    return sigma[n] * 0.1;
}

// Gives the same fixed record on each call, built once on the first. The probability is set from
// its bit pattern, so no decimal conversion can alter it.
RotamerInfo const& RotamerInfo::MemLayoutCheckVal() {
    static RotamerInfo const probe = [] {
        RotamerInfo r;
        std::uint32_t const probability_bits = 0xbf7cd6e4u;
        std::memcpy(&r.probability, &probability_bits, sizeof probability_bits);
        r.setId(0xfecba987u);
        r.setBin(1234);
        r.setResidueType(19);
        r.count = 28;
        std::int16_t const chis[4] = {1371, -3123, 742, 2487};
        std::int16_t const sigmas[4] = {-1541, 437, 5933, -4335};
        std::memcpy(r.chi, chis, sizeof chis);
        std::memcpy(r.sigma, sigmas, sizeof sigmas);
        return r;
    }();
    return probe;
}

// Fills this record from one text line and returns its residue type. Everything is gathered in
// locals and assigned only after the last angle has passed its range check.
Chemistry::ResidueType RotamerInfo::Read(char const* line, short* phi, short* psi) {
    char name[4] = {};
    short phi_deg = 0;
    short psi_deg = 0;
    short count_read = 0;
    short numbers[4] = {};
    float prob = 0.0f;
    float chis[4] = {};
    float sigmas[4] = {};
    // Seventeen words: the residue name, seven whole numbers and nine decimal numbers,
    // read the same in every locale; words after them are ignored.
    std::vector<std::string_view> words;
    // Cuts the line at white space, stopping at the seventeenth word or at the end of the text, so
    // a short line shows up as too few words.
    for (std::string_view rest = line; words.size() < 17;) {
        std::size_t const first = rest.find_first_not_of(" \t\r\n\v\f");
        if (first == std::string_view::npos) break;
        rest.remove_prefix(first);
        std::size_t const end = std::min(rest.find_first_of(" \t\r\n\v\f"), rest.size());
        words.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    // Word 0 is the name, 1 to 7 are the whole numbers and 8 to 16 the decimal ones. The name may
    // have three characters at most, since the buffer holds those and a closing zero.
    bool parsed = words.size() == 17 && words[0].size() <= 3;
    if (parsed) words[0].copy(name, 3);
    short* const whole[7] = {&phi_deg, &psi_deg, &count_read, &numbers[0], &numbers[1], &numbers[2], &numbers[3]};
    for (int k = 0; parsed && k < 7; ++k) {
        // The limits passed here keep the narrowing to short exact. The first failed word ends
        // this loop and skips the next, so each parse failure is reported by the one assertion
        // below.
        auto const reading = orv::Numbers::ReadInteger(words[1 + k], std::numeric_limits<short>::min(),
                                                       std::numeric_limits<short>::max());
        parsed = static_cast<bool>(reading);
        *whole[k] = static_cast<short>(reading.value);
    }
    float* const decimal[9] = {&prob, &chis[0], &chis[1], &chis[2], &chis[3], &sigmas[0], &sigmas[1], &sigmas[2], &sigmas[3]};
    for (int k = 0; parsed && k < 9; ++k) {
        auto const reading = orv::Numbers::ReadReal(words[8 + k]);
        parsed = static_cast<bool>(reading);
        *decimal[k] = static_cast<float>(reading.value);
    }
    ORV_ASSERT_AS(parsed, "fields_read == 17", kUnit, "Failed to parse line from rotamer library\n" << line);

    Chemistry::ResidueType const named(name, true);
    RotamerInfo record;
    record.setResidueType(static_cast<std::uint8_t>(named.Code));
    record.count = static_cast<std::uint16_t>(count_read);
    record.setBin(static_cast<std::uint16_t>(TextBinIndex(phi_deg) * 36 + TextBinIndex(psi_deg)));
    // Only the low eight bits are kept. WriteAsText reads them back as signed, so -60 is stored as
    // 196 and printed as -60 again.
    record.r1 = static_cast<std::uint8_t>(numbers[0]);
    record.r2 = static_cast<std::uint8_t>(numbers[1]);
    record.r3 = static_cast<std::uint8_t>(numbers[2]);
    record.r4 = static_cast<std::uint8_t>(numbers[3]);
    record.probability = prob;
    for (int j = 0; j < 4; ++j) {
        record.chi[j] = DegreesToTenths(chis[j], line);
        record.sigma[j] = DegreesToTenths(sigmas[j], line);
    }
    *this = record;

    // The caller receives the angles of the bin, not those written in the line; either pointer may
    // be null.
    if (phi) *phi = static_cast<short>(Phi());
    if (psi) *psi = static_cast<short>(Psi());
    return ResType();
}

namespace {

// printf's "%<width>.<decimals>f" in the "C" locale: right-aligned in at least `width`.
std::string FixedText(double value, std::size_t width, int decimals) {
    std::string text = orv::Numbers::Fixed(value, decimals);
    // The size test also keeps the unsigned subtraction from wrapping; a text longer than the
    // width is left whole.
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

// Writes the record and a closing zero, and returns the length without that zero. The caller
// provides the buffer: 33 characters of names and whole numbers and 67 of decimals make 100, plus
// the zero, when each value fits its width, and more when one does not.
int RotamerInfo::WriteAsText(char* buffer) const {
    Chemistry::ResidueType const type = ResType();
    int const chi_count = type.ChiNumberRLE();
    // Only whole numbers and the name go through sprintf, whose decimal point would depend on the
    // locale.
    int length = std::sprintf(buffer, "%3s %4d %4d %5d  %2d %2d %2d %2d ", type.Name(), Phi(), Psi(),
                              static_cast<int>(count), static_cast<std::int8_t>(r1), static_cast<std::int8_t>(r2),
                              static_cast<std::int8_t>(r3), static_cast<std::int8_t>(r4));
    auto shown = [chi_count](std::int16_t const* values, int j) {
        float const degrees = j < chi_count ? TenthsToDegrees(values[j]) : 0.0f;
        return static_cast<double>(orv::isNaN(degrees) ? 0.0f : degrees);
    };
    std::string text = FixedText(static_cast<double>(probability), 9, 6);
    text += "  ";
    for (int j = 0; j < 4; ++j) {
        text += FixedText(shown(chi, j), 6, 1);
        text += ' ';
    }
    for (int j = 0; j < 4; ++j) {
        text += ' ';
        text += FixedText(shown(sigma, j), 6, 1);
    }
    std::memcpy(buffer + length, text.c_str(), text.size() + 1);
    return length + static_cast<int>(text.size());
}

// Writes the record's memory word by word, separated by commas, and returns the length without the
// closing zero. The first word takes 10 characters and each further one 11; a zero word appears as
// ten zeros, because the # flag adds no 0x to it.
int RotamerInfo::WriteAsHex(char* buffer) const {
    element_type words[ElementsPerInstance()];
    std::memcpy(words, this, sizeof words);
    int length = std::sprintf(buffer, "%#010x", words[0]);
    for (int k = 1; k < ElementsPerInstance(); ++k)
        length += std::sprintf(buffer + length, ",%#010x", words[k]);
    return length;
}

// Root of the summed squares of the chi differences in degrees, each taken the short way round; a
// type without chi angles gives 0.
double RotamerInfo::ChiDistance(RotamerInfo const* rotamer) const {
    ORV_ASSERT_AS(this->aaCode() == rotamer->aaCode(), "this->aaCode() == rotamer->aaCode()",
                  kUnit, "Amino-acid types don't match");
    Chemistry::ResidueType const type = ResType();
    double sum = 0.0;
    for (int i = 0; i < type.ChiNumberRLE(); ++i) {
        double const a = TenthsToDegrees(chi[i]);
        double const b = TenthsToDegrees(rotamer->chi[i]);
        double const f = type.FlippingFactor(static_cast<std::uint8_t>(i), true);
        // Scaling by the symmetry factor before wrapping makes equivalent angles coincide. With
        // factor 2, 80 against -85 differs by 165, doubled to 330, wrapped to -30 and halved to
        // -15; a difference of 180 comes out as 0.
        double d = f * (a - b);
        while (d > 180.0) d -= 360.0;
        while (d < -180.0) d += 360.0;
        d /= f;
        sum += d * d;
    }
    return std::sqrt(sum);
}

// Number of leading records whose probabilities add up to at least p, the one that reaches it
// included: 0.5, 0.3, 0.2 with p = 0.6 give 2. A p of zero or less, or NaN, gives 0. The records
// must sum to p or more, as that is what ends the loop.
std::int16_t count_rotamers(RotamerInfo const* rotamers, double p) {
    if (!(p > 0.0)) return 0;
    double sum = 0.0;
    std::int16_t n = 0;
    do {
        sum += rotamers[n].probability;
        ++n;
    } while (sum < p);
    return n;
}

// The argument is a residue type's number, 0 to 19, and not its letter.
int NumberOfRotLibDihedrals(char code) {
    static constexpr int kDihedrals[20] = {4, 2, 2, 1, 3, 3, 2, 2, 2, 4,
                                           3, 2, 2, 2, 2, 2, 3, 1, 0, 0};
    return kDihedrals[static_cast<unsigned char>(code)];
}

std::int16_t Chemistry::NearestBinIndex(double angle) {
    ORV_ASSERT_AS(std::isfinite(angle), "std::isfinite( angle )", kUnit,
                  "Backbone angle is undefined");
    // The sum is formed with a 64-bit significand and only then rounded to double, so
    // that an angle of exactly -5 degrees falls into the bin of -10.
    long double const scaled = static_cast<long double>(angle) * static_cast<long double>(0.1) + 0.5L;
    // For -5 the double 0.1, a little above a tenth, leaves the sum just below 0, so the floor is
    // -1 and the index 35. For 5 the sum rounds to 1, and the index is 1.
    double const floored = std::floor(static_cast<double>(scaled));
    // Taken modulo 2^16 like any 16-bit index, then wrapped into 0 to 35.
    auto index = static_cast<std::int16_t>(static_cast<long long>(std::fmod(floored, 65536.0)));
    if (index > 35) index = static_cast<std::int16_t>(index % 36);
    // The remainder of a negative index is zero or negative, hence the added 36; the outer %
    // brings -36 to 0 instead of 36.
    if (index < 0) index = static_cast<std::int16_t>((index % 36 + 36) % 36);
    return index;
}
