/*
 * Runs the calRW program on a model file and takes the energy from the first line it prints.
 * energy_from_output yields nothing for output it cannot use, and model_energy turns that into
 * RunStopped, so a caller gets a finite number or an exception.
 */
#include "ModelEnergy.h"

#include "NumberText.h"
#include "OutsidePrograms.h"
#include "RunStopped.h"
#include "TmScoreRun.h"

#include <cctype>
#include <cmath>

namespace qova {

namespace {

// Whether the text begins with a decimal number: a sign, then a digit or a point and a digit.
bool begins_with_number(const std::string& text)
{
    // Looks only at the start of the text, so "-.5" and "12abc" pass while "nan", "inf" and a lone
    // sign do not.
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (at < text.size() && text[at] == '.')
        ++at;
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
}

}  // namespace

std::optional<float> energy_from_output(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return std::nullopt;
    const std::string& line = lines.front();
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    // Skips the blanks after "=" and cuts at the next blank: from "E =  -12.5 x" the text is
    // "-12.5".
    std::size_t at = equals + 1;
    while (at < line.size() && line[at] == ' ')
        ++at;
    const auto end = line.find(' ', at);
    const std::string text = line.substr(at, end == std::string::npos ? end : end - at);
    if (!begins_with_number(text))
        return std::nullopt;
    const auto energy = static_cast<float>(orv::Numbers::LeadingReal(text));
    // A number too large for a float would be infinite and counts as no energy.
    if (!std::isfinite(energy))
        return std::nullopt;
    return energy;
}

float model_energy(const std::string& app_dir, const std::string& folder, const std::string& name,
                   const std::string& suffix)
{
    const std::string model = folder + "/" + name + suffix;
    const std::string calrw = app_dir + "/tools/calRW/calRW";
    // Shared by both failures, so a failed run and unusable output name the same model.
    const std::string context = "the energy of " + model + " cannot be computed: ";
    const ProgramResult result = run_required_program(context, {calrw, model}, {"", "", false, true});
    auto lines = output_lines(result.output);
    // Only a line that a line break ends is read.
    if (!result.output.empty() && result.output.back() != '\n')
        lines.pop_back();
    const auto energy = energy_from_output(lines);
    if (!energy)
        throw RunStopped(context + unusable_output(calrw, result,
                                                   "it printed no energy (a finite number after \"=\" on its first "
                                                   "line)"));
    return *energy;
}

}  // namespace qova
