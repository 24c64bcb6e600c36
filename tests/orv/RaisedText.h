// Test helper: runs an action and returns the error text it raised, or "" when it
// raised none.
#pragma once

#include <string>

template <typename Action>
std::string RaisedText(Action&& action) {
    try {
        action();
    } catch (char const* text) {
        return text;
    }
    return "";
}
