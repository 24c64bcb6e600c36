// The checked number reader and writer: any text is either one number, which is finite,
// within the range and written back reads as the same number, or refused with a reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto const range = orv::Numbers::Range::Between(-1e6, 1e6);
    auto const real = orv::Numbers::ReadReal(text, range);
    if (real.error.empty() != static_cast<bool>(real)) __builtin_trap();
    if (real) {
        if (!range.Holds(real.value)) __builtin_trap();
        auto const again = orv::Numbers::ReadReal(orv::Numbers::General(real.value, 17), range);
        if (!again || again.value != real.value) __builtin_trap();
        char field[8];
        if (orv::Numbers::PutFixed(field, sizeof field, real.value, 3) &&
            !orv::Numbers::ReadReal(std::string_view(field, sizeof field)))
            __builtin_trap();
    }
    auto const whole = orv::Numbers::ReadInteger(text, -1000, 1000);
    if (whole && (whole.value < -1000 || whole.value > 1000)) __builtin_trap();
    if (whole && (!real || real.value != static_cast<double>(whole.value))) __builtin_trap();
    double const leading = orv::Numbers::LeadingReal(text);
    if (real && leading != real.value) __builtin_trap();
    return 0;
}
