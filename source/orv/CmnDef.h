// Error texts and the process-wide console channel of the whole program.
// Failures are thrown as `char const*` texts of one fixed layout; messages go
// through one replaceable printf-like function and stream, bracketed by colour codes.
#pragma once

#include "TextStream.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace orv {

// Longest error text handed to a catcher, not counting the terminating NUL.
inline constexpr std::size_t kMaxErrorTextLength = 1000;

// Builds "\n\nError: <message>[\nAssertion of \"<condition>\" faild.]\nfile \"<unit>\" line <line>",
// cuts it to 1000 characters and throws a pointer to a per-thread copy that stays
// valid while the catcher works with it (the last 16 texts of a thread stay readable).
// A unit given with a directory (e.g. "source/FastMatrix") is named without it.
[[noreturn]] void RaiseError(std::string_view message, char const* condition, char const* unit,
                             unsigned line);

// The error text of a run that could not get the memory it needed; worker threads hand
// it on to the thread that waits for them, which ends the run with it.
inline constexpr char kMemoryRanOut[] =
    "\n\nError: Memory ran out: the run needs more memory than the system gives it";

// Throws a text as it stands (cut to 1000 characters), without the frame above.
[[noreturn]] void RaiseBareError(std::string_view message);

// Copies a text into the calling thread's error storage and returns the stable copy.
char const* KeepErrorText(std::string_view text);

// The message of an error text, without its heading, its condition and the place in the
// code that raised it: what a user is shown when the text is about their input.
std::string ErrorReason(std::string_view text);

using PrintFunction = int (*)(char const* format, ...);

// The colours of errors and of warnings. The program's own console prints text of these
// colours on the standard error stream and everything else on standard output.
inline constexpr std::uint16_t kErrorColor = 159;
inline constexpr std::uint16_t kWarningColor = 163;
bool IsProblemColor(std::uint16_t code);

// The console the process starts with: printf-like function and stream that write to
// standard output, or to standard error while an error or warning colour is in force.
PrintFunction default_printf_ptr();
std::ostream* default_cout_ptr();

// Which standard streams that console writes to. A program that writes a file of its own
// onto one of them (a model sent to standard output) leaves that stream to the file and
// sends every message to the other one.
enum class ConsoleStreams {
    Split,          // errors and warnings to standard error, the rest to standard output
    AllToError,     // everything to standard error
    AllToOutput,    // everything to standard output
};
void SetConsoleStreams(ConsoleStreams streams);

PrintFunction get_printf_ptr();
std::ostream* get_cout_ptr();
void set_printf_ptr(PrintFunction function);
// A null stream installs one that passes what is written to it to the print function
// in force, a line at a time.
void set_cout_ptr(std::ostream* stream);

// The stream the library writes its messages to: the console stream in force, reached so
// that a write onto a client's own stream that fails (a pipe whose reader has gone) never
// ends the client. Text written to a client's stream reaches it a line at a time.
std::ostream& ConsoleOut();

// A printf-compatible function that prints nothing: mutes a phase.
int void_print_func(char const* format, ...);

// Checks that every encoding of an undefined number is recognised; returns null when all
// are, else the error text of the first that is not (printed in colour 159 when `print`).
char const* NaN_HandlingError(bool print);

// The colour codes bracketing every message. They produce no terminal output on Linux.
namespace Color {
std::uint16_t Push(std::uint16_t code);
void Pop(std::uint16_t count = 1);
void Set(std::uint16_t code);
std::uint16_t Current();
std::size_t Depth();

// Pushes a code for the lifetime of the guard and pops it on every path.
class Scope {
public:
    explicit Scope(std::uint16_t code) { Push(code); }
    ~Scope() { Pop(1); }
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;
};
}  // namespace Color

namespace detail {
// Collects the streamed pieces of a message.
class MessageBuilder {
public:
    template <typename T>
    MessageBuilder& operator<<(T const& value) {
        stream_ << value;
        return *this;
    }
    std::string str() const { return stream_.str(); }

private:
    TextStream stream_;
};
}  // namespace detail

}  // namespace orv

namespace Vumi {
// Installs the console function (when not null) and the console stream (null: silent).
void SetupConsoleOutput(void* print_function, void* stream);
}

// Raise an error text from `unit` (the unit name the texts carry, e.g. "CmnDef").
// The message is a stream expression: ORV_RAISE("Kernel", "bad size " << n).
#define ORV_RAISE(unit, message)                                                         \
    ::orv::RaiseError((::orv::detail::MessageBuilder() << message).str(), nullptr, unit, \
                      __LINE__)

// Raise an error text for a failed condition, quoting the condition as written.
#define ORV_ASSERT(condition, unit, message) \
    ORV_ASSERT_AS(condition, #condition, unit, message)

// As ORV_ASSERT, with the quoted condition text given explicitly.
#define ORV_ASSERT_AS(condition, condition_text, unit, message)                             \
    do {                                                                                    \
        if (!(condition))                                                                   \
            ::orv::RaiseError((::orv::detail::MessageBuilder() << message).str(),           \
                              condition_text, unit, __LINE__);                              \
    } while (0)

// A check on what a caller or a user gave (an argument, an input, the system's answer):
// a failed one raises the message alone, without the condition, as the fault is not the
// program's. ORV_ASSERT is left for the program's own invariants.
#define ORV_REQUIRE(condition, unit, message) \
    do {                                      \
        if (!(condition)) ORV_RAISE(unit, message); \
    } while (0)

// Operations that exist only as declarations.
#define ORV_NOT_IMPLEMENTED(unit) ORV_RAISE(unit, "This feature has not been implemented yet")
