#include "TextInput.h"

#include "NumberText.h"
#include "TextEncoding.h"
#include "TextLines.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>

namespace qova {

namespace {

// The encoding a file is in when its first bytes say that it is no plain text (UTF-16,
// as some editors and shells save text, or gzip): read as bytes its lines would hold NUL
// characters and no record would read as one.
std::optional<orv::ForeignEncoding> foreign_encoding(std::istream& in)
{
    char start[2] = {};
    in.read(start, 2);
    auto encoding = orv::ForeignEncodingOf(std::string_view(start, static_cast<std::size_t>(in.gcount())));
    in.clear();
    in.seekg(0);
    return encoding;
}

// The line and column, from 1, of the first NUL byte of the stream, which no text holds;
// nothing when there is none. The reading stops there: a file filled with zeros (as a
// crash leaves one) is not read whole.
std::optional<std::pair<std::size_t, std::size_t>> first_nul(std::istream& in)
{
    constexpr std::size_t kNoLine = 0;
    std::string line;
    std::size_t number = 0;
    for (orv::LineRead read; orv::ReadTextLine(in, line, kNoLine, read);) {
        ++number;
        if (read.nul_column != 0)
            return std::pair{number, read.nul_column};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> read_lines(const std::string& path)
{
    // Only regular files: a folder cannot be read, and a FIFO or device would be
    // read once only, or wait for a writer without end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in || foreign_encoding(in))
        return std::nullopt;
    // Memory that runs out while a line is read ends the run as such (the stream passes the
    // allocation failure on), instead of the lines read so far passing for the whole file;
    // a file that cannot be read to its end is not read at all.
    in.exceptions(std::ios::badbit);
    std::vector<std::string> lines;
    std::string line;
    try {
        // A file written with CRLF line breaks reads as one written with LF, and so does
        // one whose lines a lone CR ends (as old Mac programs write them), or some lines of
        // which end one way and some another.
        constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
        for (orv::LineRead read; orv::ReadTextLine(in, line, kWhole, read);) {
            if (read.nul_column != 0)
                return std::nullopt;
            lines.push_back(line);
        }
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
    // Editors that save UTF-8 may put a byte-order mark before the first line: it is no
    // part of the text, and left there it would hide the first record (a template's first
    // atom, an alignment's ">P1;" line).
    if (!lines.empty())
        lines.front().erase(0, orv::ByteOrderMarkLength(lines.front()));
    return lines;
}

std::string why_unreadable(const std::string& path)
{
    std::error_code error;
    const auto kind = std::filesystem::status(path, error).type();
    if (kind == std::filesystem::file_type::directory)
        return "it is a folder";
    if (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found &&
        kind != std::filesystem::file_type::none)
        return "it is not a regular file";
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::strerror(errno);
    close(descriptor);
    if (std::ifstream in(path, std::ios::binary); in)
        if (auto const encoding = foreign_encoding(in))
            return "it is " + encoding->what + ", and qova reads plain text: " + encoding->advice;
    if (std::ifstream in(path, std::ios::binary); in)
        if (const auto nul = first_nul(in))
            return "it holds a NUL byte on line " + std::to_string(nul->first) + ", column " +
                   std::to_string(nul->second) + ", and qova reads plain text";
    return "it cannot be read";
}

std::string columns(std::string_view line, std::size_t first, std::size_t last)
{
    if (first == 0 || first > line.size() || last < first)
        return {};
    return std::string(line.substr(first - 1, last - first + 1));
}

std::string from_column(std::string_view line, std::size_t first)
{
    if (first == 0 || first > line.size())
        return {};
    return std::string(line.substr(first - 1));
}

std::string pad_right(std::string line, std::size_t width)
{
    if (line.size() < width)
        line.resize(width, ' ');
    return line;
}

bool starts_with(std::string_view line, std::string_view prefix)
{
    return line.substr(0, prefix.size()) == prefix;
}

double leading_double(std::string_view text)
{
    const double value = orv::Numbers::LeadingReal(text);
    return std::isfinite(value) ? value : 0.0;
}

int leading_int(std::string_view text)
{
    const std::string copy(text);
    errno = 0;
    const long value = std::strtol(copy.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int truncate_to_int(double value)
{
    if (!(value > double(INT_MIN)))
        return value < 0 ? INT_MIN : 0;
    if (!(value < double(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace qova
