#include "ClashReport.h"

#include <sstream>
#include <string_view>

namespace qova {

std::vector<Position> alpha_carbons(const std::vector<std::string>& lines)
{
    std::vector<Position> atoms;
    for (const auto& line : lines)
        if (is_alpha_carbon(line))
            atoms.push_back(atom_position(line));
    return atoms;
}

namespace {

// Whether a report line, or its label, names an overlap or a severe clash.
bool is_severe(std::string_view line)
{
    return line.starts_with("overlap") || line.starts_with("servere");
}

// Calls `add` with the label of each report line of atoms a < b at their positions.
template <class Add>
void report_pair(std::size_t a, std::size_t b, const Position& pa, const Position& pb, Add&& add)
{
    const float d = distance(pa, pb);
    const double wide = d;  // the two smaller limits are compared in double precision
    if (wide < 0.1)
        add("overlap: ", d);
    if (wide >= 0.1 && wide < 1.9)
        add("servere clash: ", d);
    if (wide >= 1.9 && d < 3.5f)
        add("clash: ", d);
    if (d > 4.5f && b == a + 1)
        add("chain broken: ", d);
}

// The counts the report lines of atoms a and b (in either order) would add.
ClashCounts pair_counts(std::size_t a, std::size_t b, const Position& pa, const Position& pb)
{
    ClashCounts counts;
    const auto add = [&counts](const char* label, float) {
        ++counts.all;
        if (is_severe(label))
            ++counts.severe;
    };
    if (a < b)
        report_pair(a, b, pa, pb, add);
    else
        report_pair(b, a, pb, pa, add);
    return counts;
}

}  // namespace

std::vector<std::string> clash_report(const std::vector<Position>& atoms)
{
    std::vector<std::string> report;
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        for (std::size_t b = a + 1; b < atoms.size(); ++b) {
            report_pair(a, b, atoms[a], atoms[b], [&](const char* label, float d) {
                std::ostringstream line;
                line << label << a + 1 << " <-> " << b + 1 << ", dist = " << d;
                report.push_back(line.str());
            });
        }
    }
    return report;
}

ClashCounts count_clashes(const std::vector<std::string>& report)
{
    ClashCounts counts;
    for (const auto& line : report) {
        ++counts.all;
        if (is_severe(line))
            ++counts.severe;
    }
    return counts;
}

ClashTally::ClashTally(std::vector<Position> atoms)
    : atoms_(std::move(atoms)), cells_(atoms_), seen_(atoms_.size(), 0), moving_(atoms_.size(), 0)
{
    std::vector<std::size_t> found;
    for (std::size_t a = 0; a < atoms_.size(); ++a) {
        found.clear();
        ++turn_;
        partners(a, atoms_[a], found);
        for (const std::size_t b : found) {
            if (b <= a)
                continue;
            const ClashCounts pair = pair_counts(a, b, atoms_[a], atoms_[b]);
            counts_.all += pair.all;
            counts_.severe += pair.severe;
        }
    }
}

void ClashTally::partners(std::size_t a, const Position& at, std::vector<std::size_t>& found)
{
    const std::size_t start = found.size();
    cells_.near(at, found);
    if (a > 0)
        found.push_back(a - 1);  // a chain break needs no nearness
    if (a + 1 < atoms_.size())
        found.push_back(a + 1);
    // Each atom once in a turn: a chain neighbour may also lie in the cells, and a moved
    // atom's old and new places may share cells.
    std::size_t kept = start;
    for (std::size_t i = start; i < found.size(); ++i) {
        const std::size_t b = found[i];
        if (b != a && seen_[b] != turn_)
            found[kept++] = b;
        seen_[b] = turn_;
    }
    found.resize(kept);
}

ClashCounts ClashTally::counts_if_moved(const std::vector<std::size_t>& moved, const std::vector<Position>& to)
{
    ClashCounts now = counts_;
    const auto change = [&now](const ClashCounts& before, const ClashCounts& after) {
        now.all += after.all - before.all;
        now.severe += after.severe - before.severe;
    };
    for (const std::size_t m : moved)
        moving_[m] = 1;
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const std::size_t m = moved[i];
        // Pairs with atoms that stay: those near the old or the new place, and the chain neighbours.
        found.clear();
        ++turn_;
        partners(m, atoms_[m], found);
        partners(m, to[i], found);
        for (const std::size_t b : found)
            if (!moving_[b])
                change(pair_counts(m, b, atoms_[m], atoms_[b]), pair_counts(m, b, to[i], atoms_[b]));
        // Pairs of two moving atoms (in practice a residue has one C-alpha).
        for (std::size_t j = i + 1; j < moved.size(); ++j)
            change(pair_counts(m, moved[j], atoms_[m], atoms_[moved[j]]), pair_counts(m, moved[j], to[i], to[j]));
    }
    for (const std::size_t m : moved)
        moving_[m] = 0;
    return now;
}

void ClashTally::move(const std::vector<std::size_t>& moved, const std::vector<Position>& to, ClashCounts now)
{
    for (std::size_t i = 0; i < moved.size(); ++i) {
        atoms_[moved[i]] = to[i];
        cells_.place(moved[i], to[i]);
    }
    counts_ = now;
}

}  // namespace qova
