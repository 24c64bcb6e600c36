#include "SampledPoints.h"

#include "ClashReport.h"
#include "Coordinates.h"
#include "FileSystem.h"
#include "RSampling.h"
#include "RunStopped.h"
#include "TextInput.h"

#include <iomanip>
#include <iostream>
#include <sstream>

namespace qova {

namespace {

// A coordinate as a stream writes a float, right-aligned in 8 columns; a text that
// would not fit stops the run, as the model's readers take the columns by position.
std::string sample_field(float value)
{
    std::ostringstream text;
    text << value;
    if (text.str().size() > 8)
        throw RunStopped(unwritable_coordinate(text.str()));
    std::ostringstream field;
    field << std::setw(8) << text.str();
    return field.str();
}

ClashCounts clashes_of(const std::vector<std::string>& lines)
{
    return count_clashes(clash_report(alpha_carbons(lines)));
}

}  // namespace

std::vector<std::string> with_alpha_carbon_at(const std::vector<std::string>& lines, int residue, const Position& at)
{
    std::vector<std::string> moved = lines;
    for (auto& line : moved)
        if (line.size() >= 5 && is_atom_record(line) && atom_name(line) == "CA" &&
            leading_int(columns(line, 23, 27)) == residue)
            line = pad_right(columns(line, 1, 30), 30) + sample_field(at.x) + sample_field(at.y) +
                   sample_field(at.z) + from_column(line, 55);
    return moved;
}

int check_sampled_points::clash_check_broken(std::string model, std::string report)
{
    const auto lines = read_lines(model);
    if (!lines) {
        std::cout << "cannot open the model file\n";
        return 0;
    }
    write_lines(report, clash_report(alpha_carbons(*lines)));
    return 1;
}

// The clash counts are taken in memory rather than through report files, so that no
// scratch file is shared between domains or runs.
int check_sampled_points::check_sampled_point(std::string samples, std::string model, int residue)
{
    auto lines = read_lines(model);
    if (!lines) {
        std::cout << "cannot open the model file\n" << "calculating clashes failed!\n";
        return 0;
    }
    ClashCounts baseline = clashes_of(*lines);
    std::cout << "initial clash and broken: " << baseline.all << '\n'
              << "initial overlap and servere clash: " << baseline.severe << '\n';
    const auto points = read_samples(samples, refinement_sample);
    if (!points) {
        std::cout << "cannot open the R file\n";
        return 0;
    }
    std::cout << "currently checking: " << residue << '\n';
    bool changed = false;
    for (const auto& point : *points) {
        auto candidate = with_alpha_carbon_at(*lines, residue, point);
        const ClashCounts counts = clashes_of(candidate);
        if (counts.all <= baseline.all && counts.severe <= baseline.severe) {
            *lines = std::move(candidate);
            baseline = counts;
            changed = true;
            std::cout << "accept clash and broken: " << counts.all << '\n';
        }
    }
    if (changed)
        write_lines(model, *lines);
    return 1;
}

}  // namespace qova
