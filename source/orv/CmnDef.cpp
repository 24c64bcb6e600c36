#include "CmnDef.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <optional>
#include <string>

#include <stdio_ext.h>

#include "Paths.h"
#include "UndefinedNumbers.h"
#include "WriteSignals.h"

namespace orv {

namespace {

// Per-thread ring of error texts: a text stays valid until 16 newer texts were raised
// on the same thread, long enough for any catcher to report or copy it.
constexpr std::size_t kErrorSlots = 16;

char const* StoreErrorText(std::string_view text) {
    thread_local std::array<std::array<char, kMaxErrorTextLength + 1>, kErrorSlots> slots{};
    thread_local std::size_t next = 0;
    auto& slot = slots[next];
    next = (next + 1) % kErrorSlots;
    std::size_t const length = std::min(text.size(), kMaxErrorTextLength);
    std::memcpy(slot.data(), text.data(), length);
    slot[length] = '\0';
    return slot.data();
}

std::atomic<ConsoleStreams> console_streams{ConsoleStreams::Split};

// Whether writing `count` bytes of `text` onto the stream makes stdio write to the file
// now: an unbuffered stream (or one without a buffer yet) always does, a line-buffered one
// at a line break, and a fully buffered one when the text does not fit in what its buffer
// has left. Only such writes can raise SIGPIPE or SIGXFSZ; the caller holds the stream.
bool ReachesFile(std::FILE* file, char const* text, std::size_t count) {
    std::size_t const size = __fbufsize(file);
    if (size <= 1) return true;
    if (__flbf(file) != 0 && std::memchr(text, '\n', count) != nullptr) return true;
    return count >= size - std::min(size, __fpending(file));
}

// The console of a library's client may be a pipe whose reader has gone: the message is
// lost then, and the client lives. The write signals are held only around the writes
// that reach the file.
std::size_t Write(std::FILE* file, char const* text, std::size_t count) {
    flockfile(file);
    std::size_t written = 0;
    {
        std::optional<WriteSignalsHeld> signals;
        if (ReachesFile(file, text, count)) signals.emplace();
        written = std::fwrite(text, 1, count, file);
    }
    funlockfile(file);
    return written;
}

int Flush(std::FILE* file) {
    flockfile(file);
    int result = 0;
    {
        std::optional<WriteSignalsHeld> signals;
        if (__fpending(file) != 0) signals.emplace();
        result = std::fflush(file);
    }
    funlockfile(file);
    return result;
}

// Errors and warnings go to the standard error stream, everything else (the log) to
// standard output, unless the program sends everything to one of them. Standard output is
// flushed first, so that both streams read in order where they end up in one file.
std::FILE* ConsoleFile() {
    switch (console_streams.load()) {
    case ConsoleStreams::AllToError: return stderr;
    case ConsoleStreams::AllToOutput: return stdout;
    case ConsoleStreams::Split: break;
    }
    if (!IsProblemColor(Color::Current())) return stdout;
    Flush(stdout);
    return stderr;
}

// Every message ends with a line break, also one printed without it: a problem message's
// line left open is ended before the log goes on, and at the end of the process whatever
// line is still open on either stream is ended, so that no line runs into the shell's
// prompt (with the log redirected, standard error alone shows on the terminal).
std::atomic<bool> open_line_out{false};
std::atomic<bool> open_line_err{false};

void EndOpenLines() {
    if (open_line_err.exchange(false)) Write(stderr, "\n", 1);
    if (open_line_out.exchange(false)) Write(stdout, "\n", 1);
    Flush(stdout);
}

std::size_t WriteToConsole(char const* text, std::size_t count) {
    static bool const ended_at_exit = std::atexit(EndOpenLines) == 0;
    (void)ended_at_exit;
    std::FILE* const file = ConsoleFile();
    if (file == stdout && open_line_err.exchange(false)) Write(stderr, "\n", 1);
    std::size_t const written = Write(file, text, count);
    if (count != 0) (file == stdout ? open_line_out : open_line_err) = text[count - 1] != '\n';
    return written;
}

int PrintToConsole(char const* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    char small[512];
    int const length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return length;
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        va_end(again);
        return static_cast<int>(WriteToConsole(small, static_cast<std::size_t>(length)));
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    return static_cast<int>(WriteToConsole(text.data(), static_cast<std::size_t>(length)));
}

// The stream side of the same console: every character goes straight to the file its
// colour chooses, so that text written through the stream and through the print function
// keeps its order.
class ConsoleBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char const character = traits_type::to_char_type(c);
        return WriteToConsole(&character, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(char const* text, std::streamsize count) override {
        return static_cast<std::streamsize>(WriteToConsole(text, static_cast<std::size_t>(count)));
    }
    int sync() override { return Flush(stdout) == 0 && Flush(stderr) == 0 ? 0 : -1; }
};

std::ostream& ConsoleStream() {
    // Lives to the end of the process, so that messages written during exit find it.
    static ConsoleBuffer* const buffer = new ConsoleBuffer;
    static std::ostream* const stream = new std::ostream(buffer);
    return *stream;
}

struct ConsoleChannel {
    PrintFunction print = &PrintToConsole;
    std::ostream* stream = &ConsoleStream();
};

ConsoleChannel& Console() {
    static ConsoleChannel channel;
    return channel;
}

// A stream buffer that collects what is written to it and hands it on a line at a time,
// and what is left at a flush.
class LineBuffer : public std::streambuf {
public:
    void PassPending() {
        if (pending_.empty()) return;
        std::string text;
        text.swap(pending_);
        Pass(text);
    }

protected:
    virtual void Pass(std::string const& text) = 0;

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char const character = traits_type::to_char_type(c);
        pending_ += character;
        if (character == '\n') PassPending();
        return c;
    }
    std::streamsize xsputn(char const* text, std::streamsize count) override {
        if (count <= 0) return 0;
        pending_.append(text, static_cast<std::size_t>(count));
        if (text[count - 1] == '\n') PassPending();
        return count;
    }
    int sync() override {
        PassPending();
        return 0;
    }

private:
    std::string pending_;
};

// The stream of a console that has a print function and no stream of its own: what is
// written to it goes to the print function in force, so that the print function receives
// every message.
class PrintFunctionBuffer final : public LineBuffer {
protected:
    void Pass(std::string const& text) override { Console().print("%s", text.c_str()); }
};

std::ostream& PrintFunctionStream() {
    // Lives to the end of the process, so that messages written during exit find it too.
    static std::ostream* const stream = new std::ostream(new PrintFunctionBuffer);
    return *stream;
}

// What the library writes onto a client's own console stream: each line written and
// flushed with the write signals held, so that a stream on a pipe whose reader has gone
// (std::cout of a client run as `client | head -1`) loses the line and sets its own error
// flags, as a write onto the library's console would, and the client lives.
class ClientStreamBuffer final : public LineBuffer {
protected:
    void Pass(std::string const& text) override {
        std::ostream& stream = *Console().stream;
        WriteSignalsHeld const signals;
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        stream.flush();
    }
};

ClientStreamBuffer& ClientStream() {
    static ClientStreamBuffer* const buffer = new ClientStreamBuffer;
    return *buffer;
}

// The colour stack starts holding 40 with 40 in force; at exit the start-up entry is popped.
struct ColorStack {
    std::uint16_t current = 40;
    std::deque<std::uint16_t> line;
    bool pushed_at_startup = false;

    ColorStack() {
        line.push_back(current);
        pushed_at_startup = true;
    }
    ~ColorStack() {
        if (pushed_at_startup) Pop(1);
    }

    void Pop(std::uint16_t count) {
        while (count != 0) {
            if (line.empty()) {
                current = 0;
                return;
            }
            --count;
            if (count == 0) current = line.back();
            line.pop_back();
        }
    }
};

ColorStack& Colors() {
    static ColorStack stack;
    return stack;
}

// Makes the colour stack exist before main, so it outlives later-built process values.
[[maybe_unused]] ColorStack& startup_colors = Colors();

}  // namespace

char const* KeepErrorText(std::string_view text) { return StoreErrorText(text); }

void RaiseError(std::string_view message, char const* condition, char const* unit,
                unsigned line) {
    std::string text = "\n\nError: ";
    text.append(message);
    if (condition != nullptr) {
        text += "\nAssertion of \"";
        text += condition;
        text += "\" faild.";
    }
    text += "\nfile \"";
    text += GetFilename(unit);
    text += "\" line ";
    text += std::to_string(line);
    throw StoreErrorText(text);
}

void RaiseBareError(std::string_view message) { throw StoreErrorText(message); }

std::string ErrorReason(std::string_view text) {
    std::string reason(text);
    std::size_t const heading = reason.find("Error: ");
    if (heading != std::string::npos) reason.erase(0, heading + 7);
    std::size_t const end = std::min(reason.find("\nAssertion of "), reason.find("\nfile \""));
    if (end != std::string::npos) reason.erase(end);
    return reason;
}

bool IsProblemColor(std::uint16_t code) { return code == kErrorColor || code == kWarningColor; }

void SetConsoleStreams(ConsoleStreams streams) {
    std::fflush(stdout);
    console_streams = streams;
}

PrintFunction default_printf_ptr() { return &PrintToConsole; }
std::ostream* default_cout_ptr() { return &ConsoleStream(); }

PrintFunction get_printf_ptr() { return Console().print; }
std::ostream* get_cout_ptr() { return Console().stream; }
void set_printf_ptr(PrintFunction function) { Console().print = function; }
void set_cout_ptr(std::ostream* stream) {
    // A line begun on the stream in force ends there.
    ClientStream().PassPending();
    Console().stream = stream != nullptr ? stream : &PrintFunctionStream();
}

std::ostream& ConsoleOut() {
    std::ostream* const stream = Console().stream;
    if (stream == &ConsoleStream() || stream == &PrintFunctionStream()) return *stream;
    // Lives to the end of the process, so that messages written during exit find it too.
    static std::ostream* const guarded = new std::ostream(&ClientStream());
    guarded->clear();
    return *guarded;
}

int void_print_func(char const*, ...) { return 0; }

char const* NaN_HandlingError(bool print) {
    try {
        ORV_ASSERT_AS(orv::isNaN(orv::MakeNaN<float>()), "orv::isNaN( orv::MakeNaN<float>() )",
                      "CmnDef", "not recognized");
        ORV_ASSERT_AS(orv::isNaN(orv::MakeNaN<long double>()),
                      "orv::isNaN( orv::MakeNaN<long double>() )", "CmnDef", "not recognized");
        float f_NaN;
        double d_NaN;
        long double ld_NaN;
        std::memcpy(&f_NaN, get_ffChunk(), sizeof f_NaN);
        std::memcpy(&d_NaN, get_ffChunk(), sizeof d_NaN);
        std::memcpy(&ld_NaN, get_ffChunk(), sizeof ld_NaN);
        ORV_ASSERT_AS(orv::isNaN(f_NaN), "orv::isNaN( f_NaN )", "CmnDef", "not recognized");
        ORV_ASSERT_AS(orv::isNaN(d_NaN), "orv::isNaN( d_NaN )", "CmnDef", "not recognized");
        ORV_ASSERT_AS(orv::isNaN(ld_NaN), "orv::isNaN( ld_NaN )", "CmnDef", "not recognized");
    } catch (char const* text) {
        if (print) {
            std::fprintf(stderr, "\n%s\n", text);
        }
        return text;
    }
    return nullptr;
}

namespace Color {
std::uint16_t Push(std::uint16_t code) {
    ColorStack& stack = Colors();
    std::uint16_t const previous = stack.current;
    stack.line.push_back(previous);
    stack.current = code;
    return previous;
}
void Pop(std::uint16_t count) { Colors().Pop(count); }
void Set(std::uint16_t code) { Colors().current = code; }
std::uint16_t Current() { return Colors().current; }
std::size_t Depth() { return Colors().line.size(); }
}  // namespace Color

}  // namespace orv

namespace Vumi {
void SetupConsoleOutput(void* print_function, void* stream) {
    if (print_function != nullptr)
        orv::set_printf_ptr(reinterpret_cast<orv::PrintFunction>(print_function));
    orv::set_cout_ptr(static_cast<std::ostream*>(stream));
}
}  // namespace Vumi
