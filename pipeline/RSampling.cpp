#include "RSampling.h"

#include "Coordinates.h"
#include "FileSystem.h"
#include "OutsidePrograms.h"
#include "TextInput.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace qova {

namespace {

float read_rounded(const std::string& text)
{
    return rndup(static_cast<float>(leading_double(text)));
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

void write_script(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// Runs R with the script as input and `printed` as output, then removes the script;
// whether R ended with status 0, and if not, says so.
bool run_r(const std::string& R_dir, const std::string& script, const std::string& printed)
{
    const std::string program = R_dir + "R";
    const int status = run_program({program, "--vanilla"}, {script, printed, false});
    remove_file(script);
    if (status == 0)
        return true;
    if (status == kCannotStart)
        std::cout << "R failed: cannot run " << program << ": the program is missing or not executable\n";
    else
        std::cout << "R failed: " << program << " ended with status " << status
                  << " (its messages are on standard error); the positions cannot be drawn\n";
    return false;
}

}  // namespace

std::string mass_script(const SampleRequest& r)
{
    return kLibraryLine + draw_lines(r);
}

bool draw_samples(const SampleRequest& request, const std::string& R_dir, const std::string& script,
                  const std::string& samples)
{
    write_script(script, mass_script(request));
    return run_r(R_dir, script, samples);
}

std::optional<std::vector<std::vector<std::string>>> draw_sample_batch(const std::vector<SampleRequest>& requests,
                                                                       const std::string& R_dir,
                                                                       const std::string& script,
                                                                       const std::string& printed)
{
    std::string text = kLibraryLine;
    for (const auto& request : requests)
        text += draw_lines(request);
    write_script(script, text);
    const bool ran = run_r(R_dir, script, printed);
    const auto lines = read_lines(printed);
    remove_file(printed);
    if (!ran)
        return std::nullopt;

    std::vector<std::vector<std::string>> parts(requests.size());
    if (!lines)
        return parts;
    // R echoes every line of the script after its prompt "> " (continuations after "+ ");
    // what a draw prints lies between the echo of its mvrnorm line and the next echo.
    std::size_t echoed = 0;
    std::vector<std::string>* part = nullptr;
    for (const auto& line : *lines) {
        if (starts_with(line, kDrawEcho)) {
            part = echoed < parts.size() ? &parts[echoed] : nullptr;
            ++echoed;
        } else if (starts_with(line, "> ") || starts_with(line, "+ ") || line == ">") {
            part = nullptr;
        } else if (part) {
            part->push_back(line);
        }
    }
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
