// The lookups the program makes in a rotamer library: for every residue type and a few
// backbone angles, the nearest bin cut at a probability sum and the rotamers interpolated
// between the four bins around.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "RotLib.h"

namespace fuzz {

struct Angles {
    double phi, psi;
};
inline constexpr Angles kBackbones[] = {{-65, -40}, {-120, 130}, {55, 45}, {175, -175}};

// An error text that is an internal assertion rather than a refusal of the library.
inline bool IsAssertion(char const* text) { return std::strstr(text, "Assertion of") != nullptr; }

// Calls `visit(type, angles, bin, count)` for each bin looked up, after interpolating there.
// With `strict`, an interpolation that ends with an internal assertion is a finding.
template <typename Visit>
void LookUpRotamers(RotamerLibrary const& library, Visit&& visit, bool strict = false) {
    for (int code = 0; code < 20; ++code) {
        Chemistry::ResidueType const type(code, 0);
        std::uint16_t const capacity = library.NumberOfRotamers(type);
        std::vector<RotamerInfo> interpolated(capacity);
        for (Angles const& angles : kBackbones) {
            std::int16_t count = 0;
            RotamerInfo const* const bin = library.GetRotamers(type, angles.phi, angles.psi, &count, 0.9);
            if (count < 0 || count > capacity) __builtin_trap();
            visit(type, angles, bin, count);
            try {
                library.InterpolateRotamers(interpolated.data(), capacity, type, angles.phi + 3.0,
                                            angles.psi - 4.0, 0.95);
            } catch (char const* text) {
                if (strict && IsAssertion(text)) __builtin_trap();
            }
        }
    }
}

}  // namespace fuzz
