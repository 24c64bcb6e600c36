/*
 * Converts between text and numbers with from_chars and to_chars, which ignore the locale. The
 * strict readers trim blanks, check the syntax themselves, convert, and then check the range,
 * leaving a sentence in the error when a step fails. LeadingReal skips the syntax check and takes
 * whatever prefix converts. The writers build a string first, and the field functions copy it into
 * place when it fits. Nothing here keeps state between calls.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace orv::Numbers {

namespace {

// The same value as the default ends of a Range, so an included end equal to it reads as no bound
// in Range::Text.
constexpr double kUnbounded = std::numeric_limits<double>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // The result is a view into the caller's text, not a copy, so it is valid only as long as that
    // text.
    return text;
}

// A bound as the messages show it: as few digits as name it exactly (up to 15).
std::string BoundText(double value) { return General(value, 15); }

// True when the text is a plain decimal number: sign, digits with at most one point (at
// least one digit), and an exponent of a sign and digits.
bool IsDecimalSyntax(std::string_view text, bool integer_only) {
    // One pass with i as the cursor: "1.5e-3" counts two digits, stops at 'e', reads the sign and
    // one exponent digit, and ends at the text's length. "5." and ".5" pass, "." has no digit, and
    // "1.2.3" stops at its second point, short of the end.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        char const c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point && !integer_only) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    // With integer_only the 'e' is left unread, so "1e2" fails the final length test.
    if (i < text.size() && !integer_only && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == text.size();
}

// True when the decimal number (its syntax checked) is below 1 in magnitude: the power of
// ten of its first nonzero digit, its exponent added, is negative. A number that overflows
// or underflows a double is told apart by this.
bool BelowOne(std::string_view number) {
    // Without an exponent e is npos, and substr(0, npos) then yields the whole number as mantissa.
    std::size_t const e = number.find_first_of("eE");
    std::string_view const mantissa = number.substr(0, e);
    // For "0.00012e3" the three zeros after the point bring power to -3, so the first nonzero
    // digit stands at 10^-4; adding the exponent 3 gives -1, and the number (0.12) is below one.
    // For "123.4" power reaches 3 and the digit stands at 10^2.
    long power = 0;
    bool seen = false;
    bool point = false;
    for (char const c : mantissa) {
        if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (!seen && c != '0') seen = true;
            if (seen && !point) ++power;
            if (!seen && point) --power;
        }
    }
    // power counts the digits before the point from the first nonzero one, or, negative,
    // the zeros after the point before it; the first nonzero digit stands at 10^(power - 1).
    long const first = power - 1;
    long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        bool const negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        // The cap keeps a long run of exponent digits from overflowing the long, while 100000 is
        // still far beyond a double's exponents.
        for (char const c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
        if (negative) exponent = -exponent;
    }
    return first + exponent < 0;
}

}  // namespace

std::string Shown(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return text.size() > kShown ? shown + "..." : shown;
}

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += Shown(text);
    quoted += '\'';
    return quoted;
}

bool Range::Holds(double value) const {
    if (std::isnan(value)) return false;
    bool const above_low = low_included ? value >= low : value > low;
    bool const below_high = high_included ? value <= high : value < high;
    return above_low && below_high;
}

std::string Range::Text() const {
    // An excluded end counts as a bound even at the largest double, since it still rules out one
    // value.
    bool const has_low = low > -kUnbounded || !low_included;
    bool const has_high = high < kUnbounded || !high_included;
    std::string const from = (low_included ? "at least " : "above ") + BoundText(low);
    std::string const to = (high_included ? "at most " : "below ") + BoundText(high);
    if (has_low && has_high) {
        if (low_included && high_included) return "from " + BoundText(low) + " to " + BoundText(high);
        return from + " and " + to;
    }
    if (has_low) return from;
    if (has_high) return to;
    return "any number";
}

Reading<double> ReadReal(std::string_view text, Range const& range) {
    Reading<double> reading;
    std::string_view const number = Trimmed(text);
    if (number.empty()) {
        reading.error = "no number is given";
        return reading;
    }
    // This has to come before from_chars, which would accept "inf" and "nan" and would stop
    // quietly after the 2 of "2abc".
    if (!IsDecimalSyntax(number, false)) {
        reading.error = Quoted(number) + " is not a number";
        return reading;
    }
    // from_chars takes no leading plus sign.
    std::string_view const digits = number.front() == '+' ? number.substr(1) : number;
    auto const [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), reading.value);
    if (status == std::errc::result_out_of_range) {
        // Too large for a double, or so small that it rounds to nothing.
        if (!BelowOne(digits)) {
            reading.error = Quoted(number) + " is not a finite number";
            return reading;
        }
        // from_chars leaves the value untouched when out of range, so the rounded zero is set
        // here, with its sign kept. The range check below still applies: "1e-400" becomes 0 and is
        // refused by Range::Above(0).
        reading.value = digits.front() == '-' ? -0.0 : 0.0;
    } else if (status != std::errc() || end != digits.data() + digits.size()) {
        reading.error = Quoted(number) + " is not a number";
        return reading;
    }
    if (!std::isfinite(reading.value)) {
        reading.error = Quoted(number) + " is not a finite number";
    } else if (!range.Holds(reading.value)) {
        // The value read stays in the result beside the error, so a caller has to test the Reading
        // before using its value.
        reading.error = Quoted(number) + " is out of range: the value must be " + range.Text();
    }
    return reading;
}

Reading<long long> ReadInteger(std::string_view text, long long low, long long high) {
    Reading<long long> reading;
    std::string_view const number = Trimmed(text);
    if (number.empty()) {
        reading.error = "no number is given";
        return reading;
    }
    if (!IsDecimalSyntax(number, true)) {
        reading.error = Quoted(number) + " is not a whole number";
        return reading;
    }
    std::string_view const digits = number.front() == '+' ? number.substr(1) : number;
    auto const [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), reading.value);
    // A number too long for long long leaves the value at 0, which may lie within the limits;
    // testing fits first keeps "99999999999999999999" from passing as 0.
    bool const fits = status == std::errc() && end == digits.data() + digits.size();
    if (!fits || reading.value < low || reading.value > high) {
        reading.error = Quoted(number) + " is out of range: the value must be from " + std::to_string(low) +
                        " to " + std::to_string(high);
    }
    return reading;
}

double LeadingReal(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    bool const plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    // A second sign after a plus is no number ("+-1"), as for strtod.
    if (plus && !text.empty() && text.front() == '-') return 0.0;
    double value = 0.0;
    // Converts the longest prefix that is a number: "2,3" gives 2 and "12abc" gives 12, while
    // "abc" reports an error and ends as 0.
    auto const [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status == std::errc::result_out_of_range) {
        // Beyond a double's range: as strtod, the largest magnitude or zero.
        std::string_view const read(text.data(), static_cast<std::size_t>(end - text.data()));
        // Only the characters from_chars matched are examined, so text after the number cannot be
        // taken for an exponent. "-1e999kg" is read as "-1e999", is not below one, and returns
        // negative infinity.
        double const magnitude = BelowOne(read) ? 0.0 : HUGE_VAL;
        return !read.empty() && read.front() == '-' ? -magnitude : magnitude;
    }
    return status == std::errc() ? value : 0.0;
}

std::string Fixed(double value, int decimals) {
    // The largest double has 309 digits before the point; with a sign and the point, 89 places
    // remain for decimals.
    char buffer[400];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return std::isnan(value) ? "nan" : "inf";
    return std::string(buffer, result.ptr);
}

std::string General(double value, int digits) {
    char buffer[64];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    if (result.ec != std::errc()) return "?";
    return std::string(buffer, result.ptr);
}

bool PutField(char* field, std::size_t width, std::string_view text) {
    // Tested before any byte is written, so a refused text leaves the field as it was. On success
    // exactly width bytes are written, with no terminating NUL.
    if (text.size() > width) return false;
    std::size_t const pad = width - text.size();
    std::memset(field, ' ', pad);
    std::memcpy(field + pad, text.data(), text.size());
    return true;
}

bool PutFixed(char* field, std::size_t width, double value, int decimals) {
    // The finite test keeps "nan" and "inf" out of a field. Rounding can add a digit: 9.996 with
    // two decimals becomes "10.00", which a field of four characters refuses.
    return std::isfinite(value) && PutField(field, width, Fixed(value, decimals));
}

bool PutInteger(char* field, std::size_t width, long long value) {
    return PutField(field, width, std::to_string(value));
}

}  // namespace orv::Numbers
