// Test helpers for whole workspaces: a parameter file that names the shared rotamer
// library, workspaces made and deleted through the programming interface, residues of a
// real structure cut down to a few positions, files read back as bytes, and the
// console stream captured while a helper lives.
#pragma once

#include "CmnDef.h"
#include "Residue.h"
#include "ScratchFolder.h"
#include "Space.h"
#include "TupexEx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace workspace_test {

inline std::string const kBenchDir = std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/";

struct SpaceDeleter {
    void operator()(TUPEX::IConformationalSpace* space) const { TUPEX::DeleteConformationalSpace(space); }
};
using Space = std::unique_ptr<TUPEX::IConformationalSpace, SpaceDeleter>;

inline CConformationalSpace& Impl(Space const& space) { return *dynamic_cast<CConformationalSpace*>(space.get()); }

// A parameter file in the folder that names the shared rotamer library.
inline std::string ParameterFile(ScratchFolder const& folder, std::string const& extra = "") {
    return folder.Write("Tupex4.ini", "[RotLib]\nFilePath = " TUPEX_ROTLIB_BINARY "\nInterpolation = NO\n" + extra);
}

inline Space NewSpace(ScratchFolder const& folder, char const* name = "ws.pdb") {
    return Space(TUPEX::CreateConformationalSpace(ParameterFile(folder).c_str(), name));
}

inline std::vector<char> FileBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string WriteBytes(std::string const& path, char const* begin, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(begin, static_cast<std::streamsize>(size));
    return path;
}

// The ATOM lines of a structure from the bench set whose residue numbers (columns 23-26)
// lie in [first, last], written into the folder.
inline std::string CutStructure(ScratchFolder const& folder, std::string const& code, int first, int last) {
    std::ifstream in(kBenchDir + code + ".pdb");
    std::string line, kept;
    while (std::getline(in, line)) {
        if (line.rfind("ATOM", 0) != 0 || line.size() < 27) continue;
        int const number = std::stoi(line.substr(22, 4));
        if (number >= first && number <= last) kept += line + "\n";
    }
    return folder.Write(code + "_" + std::to_string(first) + "_" + std::to_string(last) + ".pdb", kept);
}

// Collects what is written to the console stream while it lives.
class StreamCapture {
public:
    StreamCapture() : previous_(orv::get_cout_ptr()) { orv::set_cout_ptr(&text_); }
    ~StreamCapture() { orv::set_cout_ptr(previous_); }
    StreamCapture(StreamCapture const&) = delete;
    StreamCapture& operator=(StreamCapture const&) = delete;
    std::string text() const { return text_.str(); }

private:
    std::ostream* previous_;
    std::ostringstream text_;
};

}  // namespace workspace_test
