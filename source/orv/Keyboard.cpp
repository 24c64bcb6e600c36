/*
 * Polls or waits for a character on standard input, switching the terminal mode only while
 * polling.
 */
#include "Keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "CmnDef.h"

namespace orv {

bool KbHit() {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;  // no terminal: nothing waits
    termios polling = saved;
    // Without line mode and echo, a read returns at the first key, or empty after a tenth of a
    // second.
    polling.c_lflag = 0;
    polling.c_cc[VMIN] = 0;
    polling.c_cc[VTIME] = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &polling);
    int const c = std::getchar();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (c == EOF) {
        // The timeout looks like end of file to stdio, so the flag is cleared for later reads.
        std::clearerr(stdin);
        return false;
    }
    std::ungetc(c, stdin);
    return true;
}

int KbWait(char const* text) {
    if (text != nullptr) get_printf_ptr()("%s", text);
    return std::getchar();
}

int KbWait(bool prompt) { return KbWait(prompt ? "\nPress any key to continue\n" : nullptr); }

}  // namespace orv
