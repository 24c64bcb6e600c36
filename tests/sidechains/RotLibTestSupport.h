// Helpers of the rotamer-library tests: temporary files and small text libraries written
// line by line; error texts are caught with the foundation tests' CaughtErrorText.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CaughtErrorText.h"
#include "RotLib.h"

// A uniquely named file in the temporary folder, removed with the object.
class TempFile {
public:
    TempFile();
    ~TempFile();
    TempFile(TempFile const&) = delete;
    TempFile& operator=(TempFile const&) = delete;

    char const* path() const { return path_.c_str(); }
    void Write(std::string const& text) const;
    std::string Read() const;

private:
    std::string path_;
};

// The whole content of a file.
std::string FileText(char const* path);

// A record line of the text library in the layout the library writes.
std::string RecordLine(char const* name, int phi, int psi, int r1, int r2, double probability,
                       double chi1, double chi2 = 0.0, double sigma1 = 10.0,
                       double sigma2 = 10.0);

// Record lines of every bin of a type, in the order the library writes them: rotamer k
// (r1 = k + 1) with the k-th probability and a chi1 that changes from bin to bin.
std::string FullTypeLines(char const* name, std::vector<double> const& probabilities);

// Loads a text library from its text.
std::unique_ptr<RotamerLibrary> LoadText(std::string const& text);

// Opens the shared library the build prepares, in its text or binary form; a missing file
// is reported as a test failure naming where it should come from.
std::unique_ptr<RotamerLibrary> OpenSharedLibrary(char const* path, bool binary);
