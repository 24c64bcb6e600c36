#include "TmScoreRun.h"

#include "FileSystem.h"
#include "ModelCompleteness.h"
#include "OutsidePrograms.h"
#include "RunStopped.h"
#include "ScratchFiles.h"
#include "TmScoreOutput.h"
#include "TextInput.h"

namespace qova {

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

namespace {

const std::string kFirst = "tm_first.pdb", kSecond = "tm_second.pdb", kSuperposed = "tm_superposed.txt";

// The two copies, and the -o file of TMscore with the files it writes beside it.
std::vector<std::string> scratch_files(const std::string& scratch_dir)
{
    std::vector<std::string> files{scratch_dir + kFirst, scratch_dir + kSecond};
    for (const char* companion : {"", ".pdb", ".pml", "_atm", "_atm.pdb", "_atm.pml"})
        files.push_back(scratch_dir + kSuperposed + companion);
    return files;
}

// What the run takes from TMscore and this run lacks, or empty: the report holds a
// "TM-score" line (or says that the structures share no residue), and the
// superposition holds every C-alpha residue of the first structure and no other.
std::string run_fault(const TmScoreRun& run, const std::string& first, bool superpose)
{
    if (reports_no_common_residues(run.report))
        return {};
    bool scored = false;
    for (const auto& line : run.report)
        scored = scored || is_score_line(line);
    if (!scored)
        return "its report holds no \"TM-score\" line";
    read_tm_score(run.report);
    if (!superpose)
        return {};
    if (run.superposition.empty())
        return "it wrote no superposition " + kSuperposed;
    const std::string fault =
        model_fault(superposed_atoms(run.superposition), alpha_residues(output_lines(first)), {"CA"});
    return fault.empty() ? fault : "its superposition " + kSuperposed + " " + fault;
}

}  // namespace

TmScoreRun run_tmscore(const std::string& tmscore, const std::string& scratch_dir, const std::string& first,
                       const std::string& second, bool superpose, bool average_length)
{
    std::vector<std::string> argv{tmscore, kFirst, kSecond};
    if (superpose)
        argv.insert(argv.end(), {"-o", kSuperposed});
    if (average_length)
        argv.push_back("-a");
    static const std::string kContext = "the structures cannot be compared: ";
    TmScoreRun run;
    // The short-named copies go however the run ends, also when writing them fails.
    const ScratchFiles scratch(scratch_files(scratch_dir));
    write_text(scratch_dir + kFirst, first);
    write_text(scratch_dir + kSecond, second);
    const ProgramResult result = run_required_program(kContext, argv, {"", "", false, true}, scratch_dir);
    run.report = output_lines(result.output);
    if (superpose)
        if (const auto lines = read_lines(scratch_dir + kSuperposed))
            run.superposition = *lines;
    if (const std::string fault = run_fault(run, first, superpose); !fault.empty())
        throw RunStopped(kContext + unusable_output(tmscore, result, fault));
    return run;
}

}  // namespace qova
