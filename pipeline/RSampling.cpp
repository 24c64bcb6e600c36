#include "RSampling.h"

#include "Coordinates.h"
#include "FileSystem.h"
#include "NumberText.h"
#include "OutsidePrograms.h"
#include "TextInput.h"
#include "RunStopped.h"
#include "ScratchFiles.h"
#include "TmScoreRun.h"

#include <sstream>

namespace qova {

namespace {

float read_rounded(const std::string& text)
{
    return rndup(static_cast<float>(leading_double(text)));
}

// The lines of R's output that a line break ends, as they were read from its output file.
std::vector<std::string> complete_lines(const std::string& output)
{
    auto lines = output_lines(output);
    if (!output.empty() && output.back() != '\n')
        lines.pop_back();
    return lines;
}

const std::string kLibraryLine = "library(MASS)\n";
const std::string kDrawEcho = "> mvrnorm(";

// The covariance and mvrnorm lines of one draw.
std::string draw_lines(const SampleRequest& r)
{
    std::ostringstream s;
    s << "xx<-matrix(c(" << r.vx << ",0,0,0," << r.vy << ",0,0,0," << r.vz << "),3,3)\n"
      << "mvrnorm(" << r.count << ",c(" << r.centre.x << "," << r.centre.y << "," << r.centre.z << "),xx)\n";
    return s.str();
}

const std::string kDrawFailed = "R failed, the positions cannot be drawn: ";

// Why the rows R printed for a draw of `count` positions are no draw: too few or too
// many rows, or a row that is not three finite numbers a coordinate field holds
// (R printing NaN, Inf or 1e308 where a position belongs); empty when they are one. A
// number just beyond what the field holds stops the run as a coordinate the model
// cannot take.
std::string draw_fault(const std::vector<std::string>& printed, int count)
{
    static const orv::Numbers::Range kField = orv::Numbers::Range::Between(-999.999, 9999.999);
    static const orv::Numbers::Range kNearField = orv::Numbers::Range::Between(-1999.999, 10999.999);
    int rows = 0;
    for (const auto& line : printed) {
        if (!is_sample_row(line))
            continue;
        ++rows;
        std::istringstream fields(line.substr(line.find(']') == std::string::npos ? 0 : line.find(']') + 1));
        std::vector<std::string> numbers;
        for (std::string field; fields >> field;)
            numbers.push_back(field);
        if (numbers.size() != 3)
            return "the row \"" + line + "\" holds " + std::to_string(numbers.size()) + " numbers, not 3";
        for (const auto& number : numbers) {
            const auto read = orv::Numbers::ReadReal(number, kField);
            if (read)
                continue;
            // A draw lies a few A from its centre, a point of the model; one just beyond the
            // field is a true draw around a model at the field's edge, not a fault of R.
            if (orv::Numbers::ReadReal(number, kNearField))
                throw RunStopped(unwritable_coordinate(number));
            return "the row \"" + line + "\" is no position: " + read.error;
        }
    }
    if (rows != count)
        return "it printed " + std::to_string(rows) + " rows of positions where " + std::to_string(count) +
               " were asked for";
    return {};
}

void check_draw(const std::vector<std::string>& printed, const SampleRequest& request, const std::string& R_dir)
{
    if (const std::string fault = draw_fault(printed, request.count); !fault.empty())
        throw RunStopped(kDrawFailed + R_dir + "R ended with status 0, but " + fault);
}

// Writes the script, runs R with it as input and removes it; what R printed. A failing
// R stops the run. R keeps its temporary files (its folder RtmpXXXXXX) in a folder of
// the run beside the script, which goes with the script however the run ends: a
// signal that ends R before it can remove its folder leaves nothing behind. R runs in
// the script's folder and is given that folder by its name there: R's own buffers for
// the paths of its temporary files hold less than the system's longest path, and an
// output folder of nearly that length made R die by SIGSEGV.
std::string run_r(const std::string& R_dir, const std::string& script, const std::string& text)
{
    const std::size_t name_start = script.rfind('/') + 1;
    const std::string temporary_name = script.substr(name_start) + "_tmp";
    const std::string temporary = script + "_tmp/";
    const ScratchFiles scratch({script, temporary});
    write_text(script, text);
    make_dir(temporary);
    return run_required_program(kDrawFailed, {R_dir + "R", "--vanilla"}, {script, "", false, true},
                                script.substr(0, name_start), {"TMPDIR=" + temporary_name})
        .output;
}

}  // namespace

std::string mass_script(const SampleRequest& r)
{
    return kLibraryLine + draw_lines(r);
}

void draw_samples(const SampleRequest& request, const std::string& R_dir, const std::string& script,
                  const std::string& samples)
{
    const std::string printed = run_r(R_dir, script, mass_script(request));
    check_draw(complete_lines(printed), request, R_dir);
    write_text(samples, printed);
}

std::vector<std::vector<std::string>> draw_sample_batch(const std::vector<SampleRequest>& requests,
                                                        const std::string& R_dir, const std::string& script)
{
    std::string text = kLibraryLine;
    for (const auto& request : requests)
        text += draw_lines(request);
    const auto lines = complete_lines(run_r(R_dir, script, text));

    std::vector<std::vector<std::string>> parts(requests.size());
    // R echoes every line of the script after its prompt "> " (continuations after "+ ");
    // what a draw prints lies between the echo of its mvrnorm line and the next echo.
    std::size_t echoed = 0;
    std::vector<std::string>* part = nullptr;
    for (const auto& line : lines) {
        if (starts_with(line, kDrawEcho)) {
            part = echoed < parts.size() ? &parts[echoed] : nullptr;
            ++echoed;
        } else if (starts_with(line, "> ") || starts_with(line, "+ ") || line == ">") {
            part = nullptr;
        } else if (part) {
            part->push_back(line);
        }
    }
    for (std::size_t k = 0; k < parts.size(); ++k)
        check_draw(parts[k], requests[k], R_dir);
    return parts;
}

bool is_sample_row(const std::string& line)
{
    return line.size() > 2 && line.substr(0, 3).find('[') != std::string::npos;
}

Position refinement_sample(const std::string& row)
{
    std::size_t at = 7;
    if (row.size() > 7 && row[7] == ' ')
        at = 8;
    std::string numbers[3];
    int current = 0;
    bool after_text = false;
    for (; at < row.size() && current < 3; ++at) {
        const char c = row[at];
        if (c == ' ') {
            if (after_text)
                ++current;
            after_text = false;
        } else {
            numbers[current] += c;
            after_text = true;
        }
    }
    return {read_rounded(numbers[0]), read_rounded(numbers[1]), read_rounded(numbers[2])};
}

Position gap_sample(const std::string& row)
{
    std::size_t at = 6;
    std::string numbers[3];
    for (auto& number : numbers) {
        while (at < row.size() && row[at] == ' ')
            ++at;
        while (at < row.size() && row[at] != ' ')
            number += row[at++];
    }
    return {read_rounded(numbers[0]), read_rounded(numbers[1]), read_rounded(numbers[2])};
}

std::optional<std::vector<Position>> read_samples(const std::string& path, Position (*reader)(const std::string&))
{
    const auto lines = read_lines(path);
    if (!lines)
        return std::nullopt;
    std::vector<Position> samples;
    for (const auto& line : *lines)
        if (is_sample_row(line))
            samples.push_back(reader(line));
    return samples;
}

}  // namespace qova
