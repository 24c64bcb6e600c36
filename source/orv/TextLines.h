// Reading text files line by line whatever ends their lines: a line feed (as Unix writes
// it), a carriage return and a line feed (Windows) and a lone carriage return (old Mac
// editors) each end one line. Every text file the program reads is read through here, so
// that a file reads the same, and its lines are numbered the same, whichever system
// wrote it.
#pragma once

#include <cstdio>
#include <istream>
#include <string>

namespace orv {

// Reads the next line into `line`, without its line end; false when nothing is left to
// read. A last line without a line end is read like any other; `ended`, when given,
// tells whether the line had one. NUL bytes are kept as they are read.
bool ReadTextLine(std::istream& stream, std::string& line, bool* ended = nullptr);
bool ReadTextLine(std::FILE* file, std::string& line, bool* ended = nullptr);

}  // namespace orv
