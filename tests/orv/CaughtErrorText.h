// Test helper: runs an action and returns the error text it raised (empty when it raised
// none), so that tests can compare whole texts.
#pragma once

#include <string>

template <typename Action>
std::string CaughtErrorText(Action&& action) {
    try {
        action();
    } catch (char const* text) {
        return text;
    }
    return {};
}
