// Mutes the console print function for the lifetime of the guard and puts the previous
// one back on every path, so that an error raised meanwhile is still shown.
#pragma once

#include "CmnDef.h"

class SilentConsole {
public:
    SilentConsole() : saved_(orv::get_printf_ptr()) {
        Vumi::SetupConsoleOutput(reinterpret_cast<void*>(&orv::void_print_func), orv::get_cout_ptr());
    }
    SilentConsole(SilentConsole const&) = delete;
    SilentConsole& operator=(SilentConsole const&) = delete;
    ~SilentConsole() { Vumi::SetupConsoleOutput(reinterpret_cast<void*>(saved_), orv::get_cout_ptr()); }

private:
    orv::PrintFunction saved_;
};
