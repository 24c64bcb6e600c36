// Drawing candidate C-alpha positions with R (MASS package): a three-line
// script asks for a number of multivariate normal draws around a centre with
// a diagonal covariance, and R prints them as a matrix whose rows are read back.
// Draws that do not depend on each other can share one R process, which saves
// R's start-up for every draw but the first.
// The refinement and the gap filling read the printed rows slightly differently,
// so each has its own row reader.
#pragma once

#include "ModelAtoms.h"

#include <optional>
#include <string>
#include <vector>

namespace qova {

struct SampleRequest {
    Position centre;
    float vx = 0, vy = 0, vz = 0;  // variances of the three axes
    int count = 100;
};

// The script: "library(MASS)", the covariance matrix and the mvrnorm call, numbers as a stream writes floats.
std::string mass_script(const SampleRequest& request);

// Writes the script to `script`, runs R_dir + "R --vanilla" with it as input, writes
// what R printed as the samples file and removes the script. When R does not end with
// status 0 the run stops (RunStopped), naming R, its status and the end of its error
// output: its draws are missing, and a model built without them would not be the
// model asked for. So does an R that ends with status 0 but prints other than the
// `count` rows of three finite numbers a coordinate field holds (no rows, NaN, 1e308).
void draw_samples(const SampleRequest& request, const std::string& R_dir, const std::string& script,
                  const std::string& samples);

// Writes one script for all the draws ("library(MASS)" once, then the covariance and
// mvrnorm lines of each draw in order), runs R once with it and removes it. Returns,
// per draw, the part of R's output that follows R's echo of its mvrnorm line, as the
// lines R would print for that draw alone after the echo. A failing R, or a draw
// without its rows of usable numbers, stops the run as above.
std::vector<std::vector<std::string>> draw_sample_batch(const std::vector<SampleRequest>& requests,
                                                        const std::string& R_dir, const std::string& script);

// Whether a printed line is a row of the matrix: longer than 2 characters with "[" among its first three.
bool is_sample_row(const std::string& line);

// A row as the refinement reads it: the numbers start at the 8th character (the 9th
// when the 8th is blank) and are split at blanks; each is read as atof reads it and
// rounded to three decimals.
Position refinement_sample(const std::string& row);

// A row as the gap filling reads it: from the 7th character three blank-separated numbers.
Position gap_sample(const std::string& row);

// Every row of a samples file read with `reader`, or nothing when the file cannot be opened.
std::optional<std::vector<Position>> read_samples(const std::string& path, Position (*reader)(const std::string&));

}  // namespace qova
