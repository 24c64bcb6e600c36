// The consensus C-alpha model of a domain: the chosen templates are superposed
// one after the other with TMscore, weaker templates lose the residues better
// ones provide, and the weighted mean of the C-alpha positions, without the
// positions that disagree with the best template, becomes the model.
#pragma once

#include "DomainJob.h"
#include "Tables.h"
#include "TemplateWeighting.h"

#include <optional>
#include <set>

namespace qova {

// Per position: one record per template and the consensus last; how many
// templates are present and their mean distance from the consensus.
struct ConsensusTable {
    std::vector<std::vector<point1>> rows;
    std::vector<int> counts;
    std::vector<float> deviations;

    ConsensusTable(std::size_t positions, std::size_t templates)
        : rows(positions, std::vector<point1>(templates + 1)), counts(positions, 0), deviations(positions, 0.0f) {}
    std::size_t templates() const { return rows.empty() ? 0 : rows[0].size() - 1; }
};

// The template with the highest row sum; of equal maxima the last.
std::size_t choose_centre(const TmTable& tm);

// The placed template that template i is superposed onto: its best partner when
// placed, else the placed template sharing the most positions (the first of equals).
std::optional<std::size_t> choose_reference(std::size_t i, const std::set<std::size_t>& placed, const TmTable& tm,
                                            const std::vector<std::string>& ids,
                                            const std::vector<std::string>& aligned);

// The positions of the template at `rank` that templates of better rank already cover;
// they become gaps in its aligned text.
std::vector<std::size_t> mask_covered_positions(std::vector<std::string>& aligned, const WeightList& order,
                                                std::size_t rank);

// Counts the present templates and sets the weighted mean positions, the distances and mean deviations.
void average_positions(ConsensusTable& table, const std::vector<float>& weights);

// Drops template positions that disagree with the best present template of the position.
void drop_outliers(ConsensusTable& table, const WeightList& order);

// Positions with at least two templates whose mean deviation is at least 0.3.
std::vector<std::size_t> unfixed_positions(const ConsensusTable& table);

// Superposes, masks and averages the domain's templates and writes the consensus
// model and its working copy; false (after its message) when a file is missing.
bool build_consensus(const DomainJob& job, const TmTable& tm, const WeightList& order, ConsensusTable& table);

}  // namespace qova
