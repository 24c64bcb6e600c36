/*
 * Scores a domain's templates against each other and against the target, then decides which to
 * keep. A finished row's sum goes into a template's weight, the sorted weights set the order in
 * which templates are chosen, and the choice also looks up pairwise scores. Template indices tie
 * the table, the weights and the aligned rows together, so a removal has to shift them all alike.
 */
#include "TemplateWeighting.h"

#include "ResidueTables.h"

#include <cmath>
#include <iostream>

namespace qova {

void TmTable::finish_row(std::size_t a, const std::vector<std::string>& ids)
{
    const std::size_t n = size();
    float sum = 0.0f;
    for (std::size_t c = 0; c < n; ++c)
        sum += rows[a][c];
    rows[a][n] = sum;
    std::cout << "Template " << ids[a] << " score: " << sum << '\n';
    for (std::size_t c = 0; c < n; ++c) {
        // Templates sharing this identifier can't be partners; on equal scores the earlier one
        // stays.
        if (ids[c] != ids[a] && rows[a][n + 1] < rows[a][c]) {
            rows[a][n + 1] = rows[a][c];
            partners[a] = ids[c];
        }
    }
}

void TmTable::remove(std::size_t i)
{
    // Erasing column i also moves the sum and best score left, where the smaller size() looks for
    // them: 3 rows of 5 values become 2 of 4.
    for (auto& row : rows)
        row.erase(row.begin() + static_cast<long>(i));
    rows.erase(rows.begin() + static_cast<long>(i));
    partners.erase(partners.begin() + static_cast<long>(i));
}

double template_weight(float row_sum, std::size_t templates, const std::string& aligned, const std::string& target,
                       double evalue)
{
    // Needs at least two templates, as the divisor is 0 for one.
    double w = static_cast<double>(row_sum) / static_cast<double>(templates - 1);
    std::cout << "temp_weight 1: " << w << '\n';
    std::size_t present = 0, identical = 0;
    double similarity = 0.0;
    for (std::size_t p = 0; p < aligned.size(); ++p) {
        if (aligned[p] == '-')
            continue;
        ++present;
        const char t = p < target.size() ? target[p] : '-';
        identical += aligned[p] == t;
        const int b = residuepairs_comparison_score(t, aligned[p]);
        // Both branches stay positive and meet at 1/12 for b = 0: b = 4 gives 5/12, b = -1 about
        // 0.031.
        similarity += (b <= 0 ? std::exp(static_cast<double>(b)) : 1.0 + b) / 12.0;
    }
    w += static_cast<double>(present) / static_cast<double>(target.size());
    std::cout << "temp_weight 2: " << w << '\n';
    // A template without a residue in the domain has no identity or similarity to add.
    if (present > 0)
        w += static_cast<double>(identical) / static_cast<double>(present);
    std::cout << "temp_weight 3: " << w << '\n';
    if (present > 0)
        w += similarity / static_cast<double>(present);
    std::cout << "temp_weight 4: " << w << '\n';
    w += std::exp(0.0 - evalue);
    std::cout << "temp_weight 5: " << w << '\n';
    return w;
}

std::vector<bool> choose_templates(const TmTable& tm, const WeightList& order, const std::vector<std::string>& aligned)
{
    std::vector<bool> kept(aligned.size(), false);
    if (order.empty())
        return kept;
    const auto best = static_cast<std::size_t>(order[0].first);
    kept[best] = true;
    for (std::size_t r = 1; r < order.size(); ++r) {
        const auto t = static_cast<std::size_t>(order[r].first);
        std::size_t own = 0, shared = 0;
        for (std::size_t p = 0; p < aligned[t].size(); ++p) {
            if (aligned[t][p] == '-')
                continue;
            ++own;
            for (std::size_t o = 0; o < aligned.size(); ++o)
                if (kept[o] && p < aligned[o].size() && aligned[o][p] != '-') {
                    // Counted once per position, however many kept templates cover it.
                    ++shared;
                    break;
                }
        }
        // One uncovered position is enough: own 50 against shared 49 keeps the template.
        if (tm.score(t, best) >= 0.75f || own > shared)
            kept[t] = true;
    }
    return kept;
}

void remove_from_weights(WeightList& weights, int i)
{
    for (std::size_t at = 0; at < weights.size(); ++at)
        if (weights[at].first == i) {
            weights.erase(weights.begin() + static_cast<long>(at));
            break;
        }
    // Renumbering must follow the erasure: removing 2 from 3, 2, 0 leaves 2, 0.
    for (auto& entry : weights)
        if (entry.first > i)
            --entry.first;
}

}  // namespace qova
