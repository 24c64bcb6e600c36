// Keyboard polling on the terminal of standard input, for interactive pauses.
#pragma once

namespace orv {

// True when a key is waiting; the key stays readable.
bool KbHit();
// Prints the text (when not null) through the console function, then waits for one
// character from standard input and returns it.
int KbWait(char const* text);
// With `prompt` prints "\nPress any key to continue\n" first.
int KbWait(bool prompt);

}  // namespace orv
