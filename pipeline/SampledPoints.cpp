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

}  // namespace

std::string alpha_carbon_line_at(const std::string& line, const Position& at)
{
    return pad_right(columns(line, 1, 30), 30) + sample_field(at.x) + sample_field(at.y) + sample_field(at.z) +
           from_column(line, 55);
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

SampleTrials::SampleTrials(const std::string& model) : model_(model)
{
    auto lines = read_lines(model);
    if (!lines)
        return;
    lines_ = std::move(*lines);
    std::vector<Position> atoms;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        if (!is_alpha_carbon(line))
            continue;
        // A rewritten line keeps columns 1-30, so the atom keeps its residue.
        residues_[leading_int(columns(line, 23, 27))].push_back(atoms.size());
        alpha_lines_.push_back(i);
        atoms.push_back(atom_position(line));
    }
    tally_.emplace(std::move(atoms));
}

// The clash counts are taken in memory rather than through report files, so that no
// scratch file is shared between domains or runs. A sample is tried by counting only
// what moving the residue's C-alpha changes against the model as it stands: the
// counts are those of the whole report of the model with the sample put in, at the
// cost of the atoms near the sample rather than of the whole model.
int SampleTrials::check(const std::string& samples, int residue)
{
    if (!tally_) {
        std::cout << "cannot open the model file\n" << "calculating clashes failed!\n";
        return 0;
    }
    ClashCounts baseline = tally_->counts();
    std::cout << "initial clash and broken: " << baseline.all << '\n'
              << "initial overlap and servere clash: " << baseline.severe << '\n';
    const auto points = read_samples(samples, refinement_sample);
    if (!points) {
        std::cout << "cannot open the R file\n";
        return 0;
    }
    std::cout << "currently checking: " << residue << '\n';
    const auto found = residues_.find(residue);
    const std::vector<std::size_t> moved = found == residues_.end() ? std::vector<std::size_t>{} : found->second;
    std::vector<std::string> rewritten(moved.size());
    std::vector<Position> to(moved.size());
    for (const auto& point : *points) {
        // The atoms take the positions their rewritten lines read back as.
        for (std::size_t k = 0; k < moved.size(); ++k) {
            rewritten[k] = alpha_carbon_line_at(lines_[alpha_lines_[moved[k]]], point);
            to[k] = atom_position(rewritten[k]);
        }
        const ClashCounts counts = tally_->counts_if_moved(moved, to);
        if (counts.all <= baseline.all && counts.severe <= baseline.severe) {
            for (std::size_t k = 0; k < moved.size(); ++k)
                lines_[alpha_lines_[moved[k]]] = rewritten[k];
            tally_->move(moved, to, counts);
            baseline = counts;
            changed_ = true;
            std::cout << "accept clash and broken: " << counts.all << '\n';
        }
    }
    return 1;
}

void SampleTrials::save()
{
    if (changed_)
        write_lines(model_, lines_);
    changed_ = false;
}

int check_sampled_points::check_sampled_point(std::string samples, std::string model, int residue)
{
    SampleTrials trials(model);
    const int checked = trials.check(samples, residue);
    trials.save();
    return checked;
}

}  // namespace qova
