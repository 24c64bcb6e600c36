// Test helpers for workspace files: workspaces with the standard parameters and restored
// ones, residues of a real structure cut down to a few positions, files read back as
// bytes, and the console stream captured while a helper lives.
#pragma once

#include "CmnDef.h"
#include "Residue.h"
#include "ScratchFolder.h"
#include "Space.h"
#include "TupexEx.h"
#include "WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace workspace_test {

using Space = wstest::SpacePtr;

inline Space NewSpace(char const* name = "ws.pdb") { return wstest::MakeSpace("", name); }

inline Space Restore(std::string const& path) {
    return Space(dynamic_cast<CConformationalSpace*>(TUPEX::RestoreWorkspace(path.c_str())));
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
    std::ifstream in(wstest::StructurePath((code + ".pdb").c_str()));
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
