// Test helper: collects everything printed through the console print function while
// it lives, and puts the previous function back afterwards. Worker threads may print
// at the same time, so the text grows under a lock.
#pragma once

#include "CmnDef.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() : previous_(orv::get_printf_ptr()) {
        Text().clear();
        orv::set_printf_ptr(&Collect);
    }
    ~ConsoleCapture() { orv::set_printf_ptr(previous_); }
    ConsoleCapture(ConsoleCapture const&) = delete;
    ConsoleCapture& operator=(ConsoleCapture const&) = delete;

    std::string const& text() const { return Text(); }

    static std::string& Text() {
        static std::string text;
        return text;
    }

private:
    static int Collect(char const* format, ...) {
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        char buffer[4096];
        va_list arguments;
        va_start(arguments, format);
        int const written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
        va_end(arguments);
        Text() += buffer;
        return written;
    }

    orv::PrintFunction previous_;
};
