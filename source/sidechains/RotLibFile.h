// An open C file of the rotamer library's readers and writers, closed when its owner
// goes out of scope, on errors as on success.
#pragma once

#include <cstdio>
#include <memory>

struct RotLibFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using RotLibFile = std::unique_ptr<FILE, RotLibFileCloser>;
