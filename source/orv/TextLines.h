// Reading text files line by line whatever ends their lines: a line feed (as Unix writes
// it), a carriage return and a line feed (Windows) and a lone carriage return (old Mac
// editors) each end one line. Every text file the program reads is read through here, so
// that a file reads the same, and its lines are numbered the same, whichever system
// wrote it. A reader that must not hold more of a line than its format uses, or must
// stop at the first NUL byte (a file that holds one is no text, and one filled with
// zeros, as a crash leaves it, would be one line as long as the file), reads with a bound.
#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>
#include <string>

namespace orv {

// Reads the next line into `line`, without its line end; false when nothing is left to
// read. A last line without a line end is read like any other; `ended`, when given,
// tells whether the line had one. NUL bytes are kept as they are read.
bool ReadTextLine(std::istream& stream, std::string& line, bool* ended = nullptr);
bool ReadTextLine(std::FILE* file, std::string& line, bool* ended = nullptr);

// What a bounded reading found of the line it read.
struct LineRead {
    bool ended = false;          // a line end ended it
    std::size_t length = 0;      // its characters up to its end (or the NUL byte), kept or not
    std::size_t nul_column = 0;  // the column, from 1, of the NUL byte that stopped the reading; 0 for none
};

// Reads the next line as ReadTextLine does, keeping at most `longest` characters of it
// in `line` (the others are read past); a NUL byte stops the reading where it stands,
// with nothing after it read. False when nothing is left to read.
bool ReadTextLine(std::istream& stream, std::string& line, std::size_t longest, LineRead& read);
bool ReadTextLine(std::FILE* file, std::string& line, std::size_t longest, LineRead& read);

}  // namespace orv
