// The output model file, written under a temporary name in the output's folder and
// renamed to the output name only once complete, so that a run that stops midway
// leaves neither a partial file nor an earlier model under that name.
#pragma once

#include <cstdio>
#include <string>

namespace Tupex4 {

class ModelFile {
public:
    // Removes any earlier file under `path` and opens a fresh temporary file beside it;
    // raises an error text when the folder does not take it.
    explicit ModelFile(std::string path);
    // A file that was not committed is removed.
    ~ModelFile();
    ModelFile(ModelFile const&) = delete;
    ModelFile& operator=(ModelFile const&) = delete;

    std::FILE* Stream() const { return stream_; }
    // Closes the file and gives it its name; raises an error text when either fails.
    void Commit();

private:
    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
};

// Removes an earlier model under `path`, so that a failed run cannot leave it looking
// like its result; a missing file is fine.
void RemoveEarlierModel(std::string const& path);

}  // namespace Tupex4
