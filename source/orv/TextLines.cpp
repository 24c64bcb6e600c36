#include "TextLines.h"

namespace orv {

namespace {

// Takes characters with `next` up to a line end into `line`; a line feed right after a
// carriage return is taken with it (`peek` looks at the character that follows, `skip`
// takes it). Returns whether a line end was met.
template <typename Next, typename Peek, typename Skip>
bool ReadUpToLineEnd(Next next, Peek peek, Skip skip, std::string& line) {
    line.clear();
    for (int c = next(); c != EOF; c = next()) {
        if (c == '\n') return true;
        if (c == '\r') {
            if (peek() == '\n') skip();
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    return false;
}

}  // namespace

bool ReadTextLine(std::istream& stream, std::string& line, bool* ended) {
    bool have_ended = false;
    std::istream::sentry const ready(stream, true);
    if (ready) {
        std::streambuf* const buffer = stream.rdbuf();
        // The buffer gives each character as a non-negative number, and EOF at the end.
        auto const next = [buffer] { return buffer->sbumpc(); };
        auto const peek = [buffer] { return buffer->sgetc(); };
        have_ended = ReadUpToLineEnd(next, peek, next, line);
        if (!have_ended) stream.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
    } else {
        line.clear();
    }
    if (ended != nullptr) *ended = have_ended;
    return have_ended || !line.empty();
}

bool ReadTextLine(std::FILE* file, std::string& line, bool* ended) {
    auto const next = [file] { return std::getc(file); };
    auto const peek = [file] {
        int const c = std::getc(file);
        if (c != EOF) std::ungetc(c, file);
        return c;
    };
    bool const have_ended = ReadUpToLineEnd(next, peek, next, line);
    if (ended != nullptr) *ended = have_ended;
    return have_ended || !line.empty();
}

}  // namespace orv
