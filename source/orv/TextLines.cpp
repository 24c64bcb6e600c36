#include "TextLines.h"

namespace orv {

namespace {

// The characters a line without a bound may keep.
constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

// Takes characters with `next` up to a line end into `line`, keeping the first `longest`
// of them; a line feed right after a carriage return is taken with it (`peek` looks at
// the character that follows, `skip` takes it). With `stop_at_nul`, a NUL byte ends the
// reading and its column is noted. Fills `read`; returns whether anything was read.
template <typename Next, typename Peek, typename Skip>
bool ReadUpToLineEnd(Next next, Peek peek, Skip skip, std::string& line, std::size_t longest, bool stop_at_nul,
                     LineRead& read) {
    line.clear();
    read = LineRead{};
    bool any = false;
    for (int c = next(); c != EOF; c = next()) {
        any = true;
        if (c == '\n') {
            read.ended = true;
            break;
        }
        if (c == '\r') {
            if (peek() == '\n') skip();
            read.ended = true;
            break;
        }
        if (c == '\0' && stop_at_nul) {
            read.nul_column = read.length + 1;
            break;
        }
        if (read.length++ < longest) line.push_back(static_cast<char>(c));
    }
    return any;
}

template <typename Next, typename Peek, typename Skip>
bool ReadUpToLineEnd(Next next, Peek peek, Skip skip, std::string& line, bool* ended) {
    LineRead read;
    bool const any = ReadUpToLineEnd(next, peek, skip, line, kUnbounded, false, read);
    if (ended != nullptr) *ended = read.ended;
    return any;
}

// A stream's characters through its buffer, which gives each as a non-negative number
// and EOF at the end; the stream's state tells the end as std::getline does.
template <typename Read>
bool ReadFromStream(std::istream& stream, std::string& line, Read read_line) {
    std::istream::sentry const ready(stream, true);
    if (!ready) {
        line.clear();
        return false;
    }
    std::streambuf* const buffer = stream.rdbuf();
    auto const next = [buffer] { return buffer->sbumpc(); };
    auto const peek = [buffer] { return buffer->sgetc(); };
    bool ended = false;
    bool const any = read_line(next, peek, ended);
    if (!ended) stream.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
    return any;
}

// A file's characters; `peek` puts back the character it looks at.
template <typename Read>
bool ReadFromFile(std::FILE* file, Read read_line) {
    auto const next = [file] { return std::getc(file); };
    auto const peek = [file] {
        int const c = std::getc(file);
        if (c != EOF) std::ungetc(c, file);
        return c;
    };
    bool ended = false;
    return read_line(next, peek, ended);
}

}  // namespace

bool ReadTextLine(std::istream& stream, std::string& line, bool* ended) {
    bool have_ended = false;
    bool const any = ReadFromStream(stream, line, [&](auto next, auto peek, bool& line_ended) {
        bool const read = ReadUpToLineEnd(next, peek, next, line, &line_ended);
        have_ended = line_ended;
        return read;
    });
    if (ended != nullptr) *ended = have_ended;
    return any;
}

bool ReadTextLine(std::FILE* file, std::string& line, bool* ended) {
    return ReadFromFile(file, [&](auto next, auto peek, bool& line_ended) {
        bool const any = ReadUpToLineEnd(next, peek, next, line, &line_ended);
        if (ended != nullptr) *ended = line_ended;
        return any;
    });
}

bool ReadTextLine(std::istream& stream, std::string& line, std::size_t longest, LineRead& read) {
    return ReadFromStream(stream, line, [&](auto next, auto peek, bool& line_ended) {
        bool const any = ReadUpToLineEnd(next, peek, next, line, longest, true, read);
        // A NUL byte ends the reading as a line end would: the stream is not at its end.
        line_ended = read.ended || read.nul_column != 0;
        return any;
    });
}

bool ReadTextLine(std::FILE* file, std::string& line, std::size_t longest, LineRead& read) {
    return ReadFromFile(file, [&](auto next, auto peek, bool&) {
        return ReadUpToLineEnd(next, peek, next, line, longest, true, read);
    });
}

}  // namespace orv
