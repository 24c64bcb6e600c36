// Scoring and choice of the templates of one domain: the table of pairwise
// TM-scores with row sums and best partners, the template weights, their order
// and the removal of templates that add neither agreement nor coverage.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qova {

// n rows of n + 2 values: pairwise TM-scores, then the row sum, then the best score
// against another identifier; beside it the best partner of each template.
struct TmTable {
    std::vector<std::vector<float>> rows;
    std::vector<std::string> partners;

    explicit TmTable(std::size_t n) : rows(n, std::vector<float>(n + 2, 0.0f)), partners(n) {}
    std::size_t size() const { return rows.size(); }
    float score(std::size_t a, std::size_t b) const { return rows[a][b]; }
    float row_sum(std::size_t a) const { return rows[a][size()]; }

    // Sets the row sum and the best partner of row a from the scores as they stand.
    // Prints "Template <id> score: <sum>".
    void finish_row(std::size_t a, const std::vector<std::string>& ids);
    void remove(std::size_t i);
};

// (template index, weight), best first after sorting.
using WeightList = std::vector<std::pair<int, double>>;

// Sorts descending by the second member, swapping two entries only when the later
// one is strictly greater: the order of ties is the one this procedure gives.
template <typename List>
void exchange_sort_descending(List& list)
{
    for (std::size_t l = 0; l + 1 < list.size(); ++l)
        for (std::size_t m = l + 1; m < list.size(); ++m)
            if (list[m].second > list[l].second)
                std::swap(list[l], list[m]);
}

// Weight of a template from its TM row sum, coverage, identity, BLOSUM62 similarity
// to the target text and e-value; prints its five partial sums.
double template_weight(float row_sum, std::size_t templates, const std::string& aligned, const std::string& target,
                       double evalue);

// Indices of the templates to keep, walking the weight order: the best one, then each
// one that agrees with it (TM-score 0.75 or more) or covers a position no kept one covers.
std::vector<bool> choose_templates(const TmTable& tm, const WeightList& order, const std::vector<std::string>& aligned);

// Removes template i from a sorted weight list, renumbering the indices above it.
void remove_from_weights(WeightList& weights, int i);

}  // namespace qova
