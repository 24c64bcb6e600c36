/*
 * Implements the test helpers: TempFile owns a path, RecordLine and FullTypeLines compose library
 * text, and LoadText takes such text through a temporary file into a RotamerLibrary.
 */
#include "RotLibTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// Only makes the name; the file appears with the first Write. The process id separates test
// programs running at once, the counter objects within one.
TempFile::TempFile() {
    static std::atomic<int> serial{0};
    path_ = (std::filesystem::temp_directory_path() /
             ("rotlib_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++)))
                .string();
}

TempFile::~TempFile() { std::filesystem::remove(path_); }

// The stream is a temporary, so the file is flushed and closed before Write returns and can be
// loaded at once.
void TempFile::Write(std::string const& text) const { std::ofstream(path_) << text; }

std::string TempFile::Read() const { return FileText(path()); }

std::string FileText(char const* path) {
    std::ostringstream text;
    // A file that cannot be opened gives an empty string, not an error.
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

std::string RecordLine(char const* name, int phi, int psi, int r1, int r2, double probability,
                       double chi1, double chi2, double sigma1, double sigma2) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%3s %4d %4d %5d  %2d %2d %2d %2d %9.6f  %6.1f %6.1f %6.1f %6.1f  %6.1f %6.1f "
                  "%6.1f %6.1f\n",
                  name, phi, psi, 0, r1, r2, 0, 0, probability, chi1, chi2, 0.0, 0.0, sigma1,
                  sigma2, 0.0, 0.0);
    return line;
}

std::string FullTypeLines(char const* name, std::vector<double> const& probabilities) {
    // Angles the type does not have stay 0, as in the files the library writes.
    bool const has_chi2 = Chemistry::ResidueType(name, true).ChiNumberRLE() > 1;
    std::string lines;
    for (int phi = -180; phi < 180; phi += 10) {
        for (int psi = -180; psi < 180; psi += 10) {
            for (std::size_t k = 0; k < probabilities.size(); ++k) {
                // The cast keeps the sum signed; with an unsigned k, negative sums would wrap. The
                // folding gives -180 to 179: for phi = psi = -180 and k = 1, -420 becomes -60,
                // then 480, 120 and -60.
                double const chi1 = ((phi + 2 * psi + 120 * static_cast<int>(k)) % 360 + 540) % 360 - 180;
                lines += RecordLine(name, phi, psi, static_cast<int>(k) + 1, 1, probabilities[k],
                                    chi1, has_chi2 ? 60.0 + k : 0.0, 10.0, has_chi2 ? 10.0 : 0.0);
            }
        }
    }
    return lines;
}

std::unique_ptr<RotamerLibrary> LoadText(std::string const& text) {
    // The file is removed on return or on a throw, so the library must have read it completely by
    // then.
    TempFile const file;
    file.Write(text);
    return std::unique_ptr<RotamerLibrary>(RotamerLibrary::FromTextFile(file.path()));
}

std::unique_ptr<RotamerLibrary> OpenSharedLibrary(char const* path, bool binary) {
    if (!std::filesystem::exists(path))
        ADD_FAILURE() << path << " is missing: the build makes it from ../shared/data/rotlib";
    return std::unique_ptr<RotamerLibrary>(binary ? RotamerLibrary::FromBinaryFile(path)
                                                  : RotamerLibrary::FromTextFile(path));
}
