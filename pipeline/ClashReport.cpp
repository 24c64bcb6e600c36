#include "ClashReport.h"

#include "TextInput.h"

#include <sstream>

namespace qova {

std::vector<Position> alpha_carbons(const std::vector<std::string>& lines)
{
    std::vector<Position> atoms;
    for (const auto& line : lines)
        if (line.size() >= 5 && is_atom_record(line) && atom_name(line) == "CA")
            atoms.push_back(atom_position(line));
    return atoms;
}

std::vector<std::string> clash_report(const std::vector<Position>& atoms)
{
    std::vector<std::string> report;
    auto add = [&report](const char* label, std::size_t a, std::size_t b, float d) {
        std::ostringstream line;
        line << label << a + 1 << " <-> " << b + 1 << ", dist = " << d;
        report.push_back(line.str());
    };
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        for (std::size_t b = a + 1; b < atoms.size(); ++b) {
            const float d = distance(atoms[a], atoms[b]);
            const double wide = d;  // the two smaller limits are compared in double precision
            if (wide < 0.1)
                add("overlap: ", a, b, d);
            if (wide >= 0.1 && wide < 1.9)
                add("servere clash: ", a, b, d);
            if (wide >= 1.9 && d < 3.5f)
                add("clash: ", a, b, d);
            if (d > 4.5f && b == a + 1)
                add("chain broken: ", a, b, d);
        }
    }
    return report;
}

ClashCounts count_clashes(const std::vector<std::string>& report)
{
    ClashCounts counts;
    for (const auto& line : report) {
        ++counts.all;
        if (line.size() >= 7 && (starts_with(line, "overlap") || starts_with(line, "servere")))
            ++counts.severe;
    }
    return counts;
}

}  // namespace qova
