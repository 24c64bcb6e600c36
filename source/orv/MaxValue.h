// The largest value of an arithmetic type, usable in constant expressions and checks.
#pragma once

#include <limits>

namespace orv {

template <typename T>
constexpr T max_value() {
    return std::numeric_limits<T>::max();
}

}  // namespace orv
