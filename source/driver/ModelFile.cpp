#include "ModelFile.h"

#include "CmnDef.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tupex4 {

namespace {

std::string Folder(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Name(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions a newly created file gets under the process's umask.
mode_t DefaultFileMode() {
    mode_t const mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void RemoveEarlierModel(std::string const& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        int const error = errno;
        ORV_RAISE("Tupex4_Exe", "Can't replace the earlier output file (" << std::strerror(error) << ") " << path);
    }
}

ModelFile::ModelFile(std::string path) : path_(std::move(path)) {
    RemoveEarlierModel(path_);
    std::string pattern = Folder(path_) + "." + Name(path_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int const descriptor = mkstemp(name.data());
    ORV_ASSERT_AS(descriptor >= 0, "fout = fopen( output, \"wt\" )", "Tupex4_Exe",
                  "Can't open output file for writing");
    temporary_ = name.data();
    fchmod(descriptor, DefaultFileMode());
    stream_ = fdopen(descriptor, "w");
    if (stream_ == nullptr) {
        close(descriptor);
        unlink(temporary_.c_str());
        ORV_RAISE("Tupex4_Exe", "Can't open output file for writing");
    }
}

ModelFile::~ModelFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void ModelFile::Commit() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    bool const written = std::ferror(stream) == 0;
    bool const closed = std::fclose(stream) == 0;
    ORV_ASSERT_AS(written && closed, "fclose( fout ) == 0", "Tupex4_Exe",
                  "Can't write the output file " << path_);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        int const error = errno;
        ORV_RAISE("Tupex4_Exe", "Can't name the output file (" << std::strerror(error) << ") " << path_);
    }
    temporary_.clear();
}

}  // namespace Tupex4
