#include "PipelineDriver.h"

#include "AlignmentCheck.h"
#include "DomainDivision.h"
#include "DomainJoining.h"
#include "FileSystem.h"
#include "Identifiers.h"
#include "ModelAtoms.h"
#include "ModelCompleteness.h"
#include "ModelRepair.h"
#include "OutputLock.h"
#include "OutsidePrograms.h"
#include "RunFolders.h"
#include "RunInputs.h"
#include "RunNames.h"
#include "RunRecord.h"
#include "RunStopped.h"
#include "ScratchFiles.h"
#include "Tables.h"
#include "TemplatePreparation.h"
#include "TextInput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace qova {

namespace {

void print_usage()
{
    const std::string rule(82, '*');
    std::cout << " QOVA is a protrein comparative modeling tool with the following format: \n"
              << rule << '\n'
              << "  Usage:qova input_dir aln_file targetID output_dir app_dir R_dir num_iterations variance\n"
              << "        input_dir: the directroy of input files (alignment and template structures)\n"
              << "        aln_file: the alignment file name (*.pir)\n"
              << "        targetID: the target protein's ID\n"
              << "        output_dir: the output folder\n"
              << "        app_dir: the installation directroy of QOVA\n"
              << "        R_dir: the installation directroy of R \n"
              << "        num_iterations: the number of iterations of sampling points, a whole number from 0 to 500\n"
              << "        variance: the variance of sampling points \n"
              << '\n'
              << "        num_iterations:\n"
              << "            the parameter setting the number of iterations of sampling points\n"
              << "            1) 0: using the default number, # iterations = 1000 / # unfixed residues, kept within 20 "
                 "to 100\n"
              << "            2) 1 ~ 500: # iterations = # unfixed residues * the input number\n"
              << '\n'
              << "        variance:\n"
              << "            the parameter setting the variance of sampling points\n"
              << "            1) d: using the default variance: the weighted average distance of points\n"
              << "            2) s: set variance for x, y, and z coordinates separately\n"
              << rule << '\n'
              << "  for example: ./qova /opt/qova/test/ ss1.pir T0759 /opt/qova/test/ /opt/qova/ /usr/lib/R/bin/ 0 d\n"
              << '\n';
}

struct Arguments {
    std::string input_dir, aln_file, targetID, output_dir, app_dir, R_dir;
    int num_iterations = 0;
    std::string variance;
};

// A number of decimal digits and nothing else: no sign, blank, exponent or base.
bool plain_decimal(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The alignment and the target name files: the alignment one inside the input
// folder, which the run only reads (its working copy takes the same name in a folder
// of the run), the target the files the run writes.
bool usable_names(const Arguments& a)
{
    if (a.aln_file.empty()) {
        std::cout << "the alignment file is not given: the argument is empty\n";
        return false;
    }
    if (!is_file_name(a.aln_file)) {
        std::cout << "the alignment must be a file name inside the input folder, without \"/\": " << a.aln_file
                  << '\n';
        return false;
    }
    if (a.aln_file.size() >= 4 && a.aln_file.compare(a.aln_file.size() - 4, 4, ".atm") == 0) {
        std::cout << "the alignment's name must not end in \".atm\", the ending of the template structure files: "
                  << a.aln_file << '\n';
        return false;
    }
    if (a.targetID.empty()) {
        std::cout << "the target identifier is not given: the argument is empty\n";
        return false;
    }
    if (const auto fault = identifier_fault(a.targetID, "target identifier")) {
        std::cout << *fault << '\n';
        return false;
    }
    return true;
}

// Reads the alignment and compares it and the template structures it names with each
// other before anything is written: a wrong input is refused, naming the fault.
bool inputs_agree(const Arguments& a)
{
    const std::string path = a.input_dir + a.aln_file;
    const auto lines = read_lines(path);
    if (!lines) {
        std::cout << "cannot open the alignment file " << path << ": " << why_unreadable(path) << '\n';
        return false;
    }
    if (const auto fault = alignment_fault(*lines, a.targetID)) {
        std::cout << *fault << " (alignment " << path << ")\n";
        return false;
    }
    const TemplateFindings found = compare_templates(*lines, a.input_dir);
    for (const auto& warning : found.warnings)
        std::cout << warning << '\n';
    if (found.refusal) {
        std::cout << *found.refusal << '\n';
        return false;
    }
    return true;
}

// The folder given as the program folder when it holds no tools/TMscore, which every
// program folder holds: names what the argument should be, and the program folder of
// an installation when the argument is the installation's root or its bin folder.
void report_wrong_program_folder(const std::string& app_dir)
{
    std::cout << "the program folder " << app_dir
              << " holds no tools/TMscore: give qova's program folder, the one that holds tools/TMscore, "
                 "tools/calRW/calRW and tools/pulchra_306/pulchra (lib/qova in an installation, build/release/app "
                 "in a build)";
    for (const char* installed : {"lib/qova/", "../lib/qova/"}) {
        const std::string folder =
            (std::filesystem::path(app_dir + installed).lexically_normal() / "").string();
        if (access((folder + "tools/TMscore").c_str(), F_OK) == 0) {
            std::cout << ": here that is " << folder;
            break;
        }
    }
    std::cout << '\n';
}

// The programs the stages cannot do without; PULCHRA and Tupex4 have fall-backs.
bool outside_programs_present(const Arguments& a)
{
    const std::string tmscore = a.app_dir + "tools/TMscore";
    struct stat entry {};
    if (lstat(tmscore.c_str(), &entry) != 0 && errno == ENOENT) {
        report_wrong_program_folder(a.app_dir);
        return false;
    }
    for (const std::string& program : {tmscore, a.app_dir + "tools/calRW/calRW", a.R_dir + "R"})
        if (access(program.c_str(), X_OK) != 0) {
            std::cout << "cannot run " << program << ": the program is missing or not executable\n";
            return false;
        }
    return true;
}

// Names every pair of consecutive C-alpha atoms of the model that lie closer than
// 3.5 or farther than 4.5 apart, so that users know where the chain is not closed.
void report_chain_breaks(const std::string& model)
{
    const auto lines = read_lines(model);
    if (!lines)
        return;
    std::vector<std::pair<int, Position>> alphas;
    for (const auto& line : *lines)
        if (is_alpha_carbon(line))
            alphas.emplace_back(atom_residue(line), atom_position(line));
    for (std::size_t i = 0; i + 1 < alphas.size(); ++i) {
        const float d = distance(alphas[i].second, alphas[i + 1].second);
        if (d < 3.5f || d > 4.5f)
            std::cout << "chain break between residues " << alphas[i].first << " and " << alphas[i + 1].first
                      << ": C-alpha distance " << d << '\n';
    }
}

// Makes the folder arguments absolute and ended by "/", and checks that the
// input, output and program folders exist.
bool usable_folders(Arguments& a)
{
    const struct {
        const char* role;
        std::string& argument;
        bool must_exist;
    } folders[] = {{"input", a.input_dir, true},
                   {"output", a.output_dir, true},
                   {"program", a.app_dir, true},
                   {"R", a.R_dir, false}};
    for (const auto& folder : folders) {
        const auto usable = usable_folder(folder.role, folder.argument, folder.must_exist);
        if (!usable)
            return false;
        folder.argument = *usable;
    }
    return true;
}

// Why an outside program gave no usable model: its failure, or what its model at
// `output` lacks or holds beyond the residues of `input`, each with the backbone atoms;
// empty when the model is whole.
std::string model_failure(const std::string& program, const ProgramResult& result, const std::string& input,
                          const std::string& output)
{
    if (result.status != 0)
        return program_failure(program, result);
    const auto given = read_lines(input);
    const auto model = read_lines(output);
    if (!model)
        return unusable_output(program, result, "it wrote no model " + output);
    const std::string fault =
        model_fault(*model, given ? alpha_residues(*given) : std::vector<int>{}, {"N", "CA", "C", "O"});
    return fault.empty() ? fault : unusable_output(program, result, "its model " + output + " " + fault);
}

// What keeps the model from holding every residue of the target in order; empty when it does.
std::string whole_target_fault(const std::string& model)
{
    const auto lines = read_lines(model);
    if (!lines)
        return "cannot be read: " + why_unreadable(model);
    return target_fault(*lines, tables().target_seq);
}

std::uintmax_t alpha_atoms(const std::string& model)
{
    const auto lines = read_lines(model);
    return lines ? alpha_residues(*lines).size() : 0;
}

// Writes the model whole as the final model; the run ends with `status`.
int deliver(const std::string& model, const std::string& final_model, int status)
{
    if (copy_file(model, final_model))
        return status;
    std::cout << "cannot read the model " << model << ": no final model is written\n";
    return kRunFailed;
}

// Standard input, output and error that are closed when qova starts are opened on
// the null device: otherwise the first file the run opens would take one of their
// numbers, and messages (qova's or a program's) would be written into that file.
void keep_standard_streams_open()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
}

// A folder the run cannot write into is refused before anything else happens there.
bool writable_output(const std::string& folder)
{
    if (access(folder.c_str(), W_OK) == 0)
        return true;
    std::cout << "the output folder cannot be written: " << folder << ": " << std::strerror(errno) << '\n';
    return false;
}

// A program that could not write its model on a full disk failed because of the
// disk: the run stops there, naming the model and the reason, and blames neither the
// program nor anything else. The disk counts as full when it has less room left
// than the least the program's model takes (`needed` bytes).
void stop_if_disk_full(const std::string& folder, std::uintmax_t needed, const std::string& output)
{
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0 || static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize >= needed)
        return;
    remove_file(output);
    throw RunStopped("cannot write " + output + ": " + std::strerror(ENOSPC));
}

int run_stages(const Arguments& a);
int run_checked(int argc, const char* const argv[]);

}  // namespace

int run_pipeline(int argc, const char* const argv[])
{
    keep_standard_streams_open();
    ignore_log_and_size_signals();
    pass_on_ending_signals();
    // Memory that runs out, or a system call that fails where no stage looks for it, ends
    // the run like any failed stage: status 1 and a last line saying why.
    try {
        return run_checked(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << "Memory ran out: the run needs more memory than the system gives it" << std::endl;
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
    }
    return kRunFailed;
}

namespace {

int run_checked(int argc, const char* const argv[])
{
    if (argc < 9) {
        print_usage();
        return kRunFailed;
    }
    if (argc > 9) {
        std::cout << "too many arguments: qova takes eight, and the first extra one is \"" << argv[9] << "\"\n";
        return kRunFailed;
    }
    Arguments a{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], 0, argv[8]};
    // A plain decimal number, or one with a minus sign, which is out of range.
    const std::string iterations = argv[7];
    const bool negative = !iterations.empty() && iterations[0] == '-';
    const std::string magnitude = negative ? iterations.substr(1) : iterations;
    if (!plain_decimal(magnitude)) {
        std::cout << "The parameter setting the number of iterations should be a plain decimal number between 0 and "
                     "500, not \""
                  << iterations << "\"\n";
        return kRunFailed;
    }
    const std::size_t significant = magnitude.find_first_not_of('0');
    const std::string digits = significant == std::string::npos ? "0" : magnitude.substr(significant);
    if (negative || digits.size() > 3 || std::stoi(digits) > 500) {
        std::cout << "The parameter setting the number of iterations should be between 0 and 500!\n";
        return kRunFailed;
    }
    a.num_iterations = std::stoi(digits);
    if (a.variance != "d" && a.variance != "s") {
        std::cout << "The parameter setting the variance should be \"d\" or \"s\"!\n";
        return kRunFailed;
    }
    if (!usable_names(a) || !usable_folders(a) || !writable_output(a.output_dir))
        return kRunFailed;
    const OutputLock lock(a.output_dir);
    if (!lock.held())
        return kRunFailed;
    try {
        return run_stages(a);
    } catch (const RunStopped& stop) {
        std::cout << stop.what() << '\n';
        return kRunFailed;
    }
}

// The models an earlier run may have left in the output folder, by the run's own names.
std::vector<std::string> earlier_models(const Arguments& a)
{
    std::vector<std::string> models;
    for (const char* suffix : {".pdb", "_complete.pdb", "_complete.rebuilt.pdb", "_complete_Tupex.pdb"})
        models.push_back(a.output_dir + a.targetID + suffix);
    return models;
}

int run_stages(const Arguments& a)
{
    // The earlier models as they are when the run takes the folder: only these very files
    // are removed below, never one that another program wrote there in between.
    std::vector<FoundFile> found;
    for (const std::string& model : earlier_models(a))
        found.push_back(find_regular_file(model));
    if (const auto refusal = input_written_by_run(run_inputs(a.input_dir, a.aln_file, a.targetID), a.output_dir,
                                                  a.targetID)) {
        std::cout << *refusal << '\n';
        return kRunFailed;
    }
    if (const auto refusal = foreign_entry_in_output(a.output_dir, a.targetID)) {
        std::cout << *refusal << '\n';
        return kRunFailed;
    }
    if (const auto refusal = entry_no_run_left(a.output_dir, a.targetID)) {
        std::cout << *refusal << '\n';
        return kRunFailed;
    }
    if (!inputs_agree(a))
        return kRunFailed;
    // Outside programs run from the installation folder; when it cannot be
    // entered the run goes on where it is, since every path it uses is absolute.
    [[maybe_unused]] const int entered = chdir(a.app_dir.c_str());
    if (!outside_programs_present(a))
        return kRunFailed;
    // From here on the run writes under its names in the output folder.
    const RunEntries entries(a.output_dir, a.targetID);

    // Models of an earlier run in the folder must not pass for this run's, should this one fail.
    const std::vector<std::string> models = earlier_models(a);
    for (std::size_t k = 0; k < models.size(); ++k)
        remove_if_unchanged(models[k], found[k]);

    std::cout << "before handle templates\n";
    if (handle_templates().handle_temp(a.input_dir, a.aln_file, a.targetID, a.output_dir, a.app_dir) == 0) {
        std::cout << "something wrong in the templates! please check templates!\n";
        return kRunFailed;
    }
    std::cout << "handling templates is done\n" << "after handle templates\n";

    std::cout << "before divide domains\n";
    const int domains = divide_domains().divide_domain(a.output_dir, a.targetID, a.output_dir + a.targetID + "_temp1/",
                                                       a.output_dir + a.targetID + "_align.pir", a.app_dir, a.R_dir,
                                                       a.num_iterations, a.variance);
    if (domains == 0) {
        std::cout << "dividing domains failed! please check alignment file!\n";
        return kRunFailed;
    }
    std::cout << "dividing domains is done\n" << "after divide domains\n";

    const std::string model = a.output_dir + a.targetID + "_complete.pdb";
    std::cout << "before combine domains\n";
    if (combine_domains().combine_domain(a.output_dir, a.targetID, model, a.R_dir, domains) == 0) {
        std::cout << "combining domains failed! please check alignment and templates!\n";
        return kRunFailed;
    }
    std::cout << "combining domains is done\n" << "after combine domains\n";

    std::cout << "before checking model\n";
    const bool checked = check_domain().check_domains(a.output_dir, a.targetID + "_complete.pdb") != 0;
    std::cout << (checked ? "checking model is done\n" : "checking model failed!\n") << "after checking model\n";
    report_chain_breaks(model);
    // The backbone and side-chain models are checked against this one in turn.
    if (const std::string fault = whole_target_fault(model); !fault.empty()) {
        std::cout << "the C-alpha model " << model << " is no model of the whole target: it " << fault
                  << "; no final model is written\n";
        return kRunFailed;
    }

    const std::string rebuilt = a.output_dir + a.targetID + "_complete.rebuilt.pdb";
    const std::string completed = a.output_dir + a.targetID + "_complete_Tupex.pdb";
    const std::string final_model = a.output_dir + a.targetID + ".pdb";


    // The backbone and side-chain programs write their models under scratch names in the
    // first domain folder, where no other file has those names and whose paths are no
    // longer than the run's own: a model appears under its own name whole, renamed there
    // once its program has ended well, or not at all, however the run ends.
    const std::string scratch_dir = a.output_dir + kFirstDomainFolder + "/";
    const std::string scratch_model = scratch_dir + a.targetID + "_complete.pdb";
    const std::string scratch_rebuilt = scratch_dir + a.targetID + "_complete.rebuilt.pdb";
    const std::string scratch_completed = scratch_dir + a.targetID + "_complete_Tupex.pdb";
    const ScratchFiles scratch({scratch_model, scratch_rebuilt, scratch_completed});

    const std::string pulchra = a.app_dir + "tools/pulchra_306/pulchra";
    copy_file(model, scratch_model);
    const ProgramResult rebuilding = run_outside_program({pulchra, "-g", "-c", "-e", "-q", "-v", scratch_model});
    if (rebuilding.status == 0)
        move_file(scratch_rebuilt, rebuilt);
    if (const std::string failure = model_failure(pulchra, rebuilding, model, rebuilt); !failure.empty()) {
        // The backbone has four atom lines of some 60 characters for each C-alpha atom.
        stop_if_disk_full(a.output_dir, alpha_atoms(model) * 4 * 60, rebuilt);
        remove_file(rebuilt);
        std::cout << "the missing backbone can not be built\n" << failure << '\n';
        if (alpha_atoms(model) == 0) {
            std::cout << "the C-alpha model " << model << " has no C-alpha atom: no final model is written\n";
            return kRunFailed;
        }
        return deliver(model, final_model, kOnlyCalphaModel);
    }
    std::cout << "the missing backbone has been built\n";

    // Tupex4 reads the parameter file beside it, which names the rotamer library
    // relative to the folder Tupex4 runs in: so any copy of the program folder works.
    const std::string tupex_dir = a.app_dir + "tools/tupex/";
    const std::string tupex = tupex_dir + "Tupex4";
    const ProgramResult packing = run_outside_program(
        {tupex, "-p", tupex_dir + "Tupex4.ini", "-i", rebuilt, "-o", scratch_completed}, {}, tupex_dir);
    if (packing.status == 0)
        move_file(scratch_completed, completed);
    if (const std::string failure = model_failure(tupex, packing, rebuilt, completed); !failure.empty()) {
        // The side chains with their hydrogen atoms at least double the backbone.
        std::error_code unknown;
        stop_if_disk_full(a.output_dir, 2 * std::filesystem::file_size(rebuilt, unknown), completed);
        // No side-chain model is written under a name that claims side chains.
        remove_file(completed);
        std::cout << "the missing sidechain can not be built\n"
                  << failure << '\n'
                  << "the final model is the rebuilt backbone without side chains\n";
        return deliver(rebuilt, final_model, kOnlyBackboneModel);
    }
    std::cout << "the missing sidechain has been built\n";
    return deliver(completed, final_model, kRunComplete);
}

}  // namespace

}  // namespace qova
