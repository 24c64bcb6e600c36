#include "TextInput.h"

#include "NumberText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qova {

namespace {

// Whether the stream begins with the byte-order mark of UTF-16 (either byte order), as
// text saved by some editors and shells does: read as bytes its lines hold NUL
// characters and no record reads as one.
bool begins_as_utf16(std::istream& in)
{
    char mark[2] = {};
    in.read(mark, 2);
    const bool utf16 = in.gcount() == 2 && ((mark[0] == '\xFF' && mark[1] == '\xFE') ||
                                            (mark[0] == '\xFE' && mark[1] == '\xFF'));
    in.clear();
    in.seekg(0);
    return utf16;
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
    if (!in || begins_as_utf16(in))
        return std::nullopt;
    // Memory that runs out while a line is read ends the run as such (the stream passes the
    // allocation failure on), instead of the lines read so far passing for the whole file;
    // a file that cannot be read to its end is not read at all.
    in.exceptions(std::ios::badbit);
    std::vector<std::string> lines;
    std::string line;
    try {
        while (std::getline(in, line)) {
            // A file written with CRLF line breaks reads as one written with LF, and so
            // does one whose lines a lone CR ends (as old Mac programs write them), or some
            // lines of which end one way and some another.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::size_t from = 0;
            for (std::size_t end = line.find('\r'); end != std::string::npos; end = line.find('\r', from)) {
                lines.push_back(line.substr(from, end - from));
                from = end + 1;
            }
            lines.push_back(from == 0 ? line : line.substr(from));
        }
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
    // Editors that save UTF-8 may put a byte-order mark before the first line: it is no
    // part of the text, and left there it would hide the first record (a template's first
    // atom, an alignment's ">P1;" line).
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (!lines.empty() && starts_with(lines.front(), kByteOrderMark))
        lines.front().erase(0, kByteOrderMark.size());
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
    if (std::ifstream in(path, std::ios::binary); in && begins_as_utf16(in))
        return "it is UTF-16 text (it begins with the byte-order mark of UTF-16), and qova reads plain text: save "
               "it as ASCII or UTF-8";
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
