// Test helper: a fresh folder under the test temporary directory, removed with
// everything in it when the helper goes out of scope.
#pragma once

#include "ChildProcess.h"

#include <filesystem>
#include <fstream>
#include <string>

class ScratchFolder {
public:
    ScratchFolder() : path_(orv_test::MakeTempDirectory()) {}
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;

    // The folder's path followed by "/" and `name`.
    std::string operator/(std::string const& name) const { return path_ + "/" + name; }

    // Writes `content` to the file `name` inside the folder and returns its path.
    std::string Write(std::string const& name, std::string const& content) const {
        std::string const path = *this / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string path_;
};
