#include "TmScoreRun.h"

#include "FileSystem.h"
#include "OutsidePrograms.h"
#include "TextInput.h"

#include <filesystem>

namespace qova {

namespace {

const std::string kFirst = "tm_first.pdb", kSecond = "tm_second.pdb", kSuperposed = "tm_superposed.txt";

// TMscore writes the -o file and companions named after it (".pdb", ".pml", "_atm", ...).
void remove_superposition_files(const std::string& scratch_dir)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(scratch_dir, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        if (starts_with(entries->path().filename().string(), kSuperposed))
            remove_file(entries->path().string());
}

}  // namespace

std::vector<std::string> output_lines(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TmScoreRun run_tmscore(const std::string& tmscore, const std::string& scratch_dir, const std::string& first,
                       const std::string& second, bool superpose, bool average_length)
{
    write_text(scratch_dir + kFirst, first);
    write_text(scratch_dir + kSecond, second);
    std::vector<std::string> argv{tmscore, kFirst, kSecond};
    if (superpose)
        argv.insert(argv.end(), {"-o", kSuperposed});
    if (average_length)
        argv.push_back("-a");
    TmScoreRun run;
    try {
        const ProgramResult result =
            run_required_program("the structures cannot be compared: ", argv, {"", "", false, true}, scratch_dir);
        run.report = output_lines(result.output);
        if (superpose)
            if (const auto lines = read_lines(scratch_dir + kSuperposed))
                run.superposition = *lines;
    } catch (...) {
        remove_file(scratch_dir + kFirst);
        remove_file(scratch_dir + kSecond);
        remove_superposition_files(scratch_dir);
        throw;
    }
    remove_file(scratch_dir + kFirst);
    remove_file(scratch_dir + kSecond);
    if (superpose)
        remove_superposition_files(scratch_dir);
    return run;
}

}  // namespace qova
