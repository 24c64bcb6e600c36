#include "TextLines.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Read {
    std::vector<std::string> lines;
    std::vector<bool> ended;
};

Read FromStream(std::string const& text) {
    std::istringstream stream(text);
    Read read;
    std::string line;
    for (bool ended = false; orv::ReadTextLine(stream, line, &ended);) {
        read.lines.push_back(line);
        read.ended.push_back(ended);
    }
    EXPECT_TRUE(stream.eof());
    return read;
}

Read FromFile(std::string const& text) {
    ScratchFolder folder;
    std::FILE* const file = std::fopen(folder.Write("text.txt", text).c_str(), "r");
    EXPECT_NE(file, nullptr);
    Read read;
    std::string line;
    for (bool ended = false; file != nullptr && orv::ReadTextLine(file, line, &ended);) {
        read.lines.push_back(line);
        read.ended.push_back(ended);
    }
    if (file != nullptr) std::fclose(file);
    return read;
}

// LF, CR LF and a lone CR each end one line, in any mix; a blank line stays a line of
// its own, and NUL bytes are kept for the reader to judge.
TEST(ReadTextLine, EveryLineEndEndsOneLine) {
    using Lines = std::vector<std::string>;
    struct Case {
        char const* name;
        std::string text;
        Lines lines;
        std::vector<bool> ended;
    };
    Case const cases[] = {
        {"LF", "a\nbc\n", {"a", "bc"}, {true, true}},
        {"CRLF", "a\r\nbc\r\n", {"a", "bc"}, {true, true}},
        {"lone CR", "a\rbc\r", {"a", "bc"}, {true, true}},
        {"mixed", "a\rb\r\nc\nd", {"a", "b", "c", "d"}, {true, true, true, false}},
        {"blank lines", "\r\r\n\n\r", {"", "", "", ""}, {true, true, true, true}},
        {"CR then LF then CR", "a\r\n\rb", {"a", "", "b"}, {true, true, false}},
        {"last line without an end", "a\nb", {"a", "b"}, {true, false}},
        {"NUL byte", std::string("a\0b\rc", 5), {std::string("a\0b", 3), "c"}, {true, false}},
        {"empty", "", {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (Read const& read : {FromStream(c.text), FromFile(c.text)}) {
            EXPECT_EQ(read.lines, c.lines);
            EXPECT_EQ(read.ended, c.ended);
        }
    }
}

// With a bound, a line keeps its first characters and the rest is read past; a NUL byte
// stops the reading where it stands, whatever follows it (a file of zeros is not read
// whole as one line).
TEST(ReadTextLine, ABoundedLineKeepsItsBeginningAndStopsAtANulByte) {
    struct Case {
        char const* name;
        std::string text;
        std::string line;  // the first line kept
        orv::LineRead read;
    };
    Case const cases[] = {
        {"short line", "abc\nd", "abc", {true, 3, 0}},
        {"long line", "abcdefgh\r\nd", "abcd", {true, 8, 0}},
        {"NUL byte", std::string("ab\0cd\nz", 8), "ab", {false, 2, 3}},
        {"NUL byte past the bound", std::string("abcdefg\0", 8), "abcd", {false, 7, 8}},
        {"zeros", std::string(100000, '\0'), "", {false, 0, 1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::string const path = folder.Write("text.txt", c.text);
        std::FILE* const file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        std::istringstream stream(c.text);
        for (bool const from_file : {true, false}) {
            std::string line;
            orv::LineRead read;
            ASSERT_TRUE(from_file ? orv::ReadTextLine(file, line, 4, read) : orv::ReadTextLine(stream, line, 4, read));
            EXPECT_EQ(line, c.line);
            EXPECT_EQ(read.ended, c.read.ended);
            EXPECT_EQ(read.length, c.read.length);
            EXPECT_EQ(read.nul_column, c.read.nul_column);
        }
        std::fclose(file);
    }
}

// A stream goes on where the last line ended, as with std::getline.
TEST(ReadTextLine, StreamReadsOnAfterTheLine) {
    std::istringstream stream("first\rsecond line\r\nthird");
    std::string line;
    ASSERT_TRUE(orv::ReadTextLine(stream, line));
    std::string word;
    stream >> word;
    EXPECT_EQ(word, "second");
    ASSERT_TRUE(orv::ReadTextLine(stream, line));
    EXPECT_EQ(line, " line");
    ASSERT_TRUE(orv::ReadTextLine(stream, line));
    EXPECT_EQ(line, "third");
    EXPECT_FALSE(orv::ReadTextLine(stream, line));
    EXPECT_EQ(line, "");
}

}  // namespace
