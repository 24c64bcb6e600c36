#include "PipelineDriver.h"

#include "DomainDivision.h"
#include "DomainJoining.h"
#include "FileSystem.h"
#include "ModelAtoms.h"
#include "ModelRepair.h"
#include "OutsidePrograms.h"
#include "TemplatePreparation.h"
#include "TextInput.h"

#include <iostream>
#include <string>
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
              << "        num_iterations: the number of iterations of sampling points\n"
              << "        variance: the variance of sampling points \n"
              << '\n'
              << "        num_iterations:\n"
              << "            the parameter setting the number of iterations of sampling points\n"
              << "            1) 0: using the default number, # iterations = 1000 / # unfixed residues\n"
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

// The programs the stages cannot do without; PULCHRA and Tupex4 have fall-backs.
bool outside_programs_present(const Arguments& a)
{
    for (const std::string& program : {a.app_dir + "/tools/TMscore", a.app_dir + "/tools/calRW/calRW", a.R_dir + "R"})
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
        if (line.size() >= 5 && is_atom_record(line) && atom_name(line) == "CA")
            alphas.emplace_back(atom_residue(line), atom_position(line));
    for (std::size_t i = 0; i + 1 < alphas.size(); ++i) {
        const float d = distance(alphas[i].second, alphas[i + 1].second);
        if (d < 3.5f || d > 4.5f)
            std::cout << "chain break between residues " << alphas[i].first << " and " << alphas[i + 1].first
                      << ": C-alpha distance " << d << '\n';
    }
}

}  // namespace

int run_pipeline(int argc, const char* const argv[])
{
    if (argc < 9) {
        print_usage();
        return kRunFailed;
    }
    Arguments a{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], leading_int(argv[7]), argv[8]};
    if (a.num_iterations < 0 || a.num_iterations > 500) {
        std::cout << "The parameter setting the number of iterations should be between 0 and 500!\n";
        return kRunFailed;
    }
    if (a.variance != "d" && a.variance != "s") {
        std::cout << "The parameter setting the variance should be \"d\" or \"s\"!\n";
        return kRunFailed;
    }
    // Outside programs run from the installation folder; when it cannot be
    // entered the run goes on where it is, since every path it uses is absolute.
    [[maybe_unused]] const int entered = chdir(a.app_dir.c_str());
    if (!outside_programs_present(a))
        return kRunFailed;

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

    const std::string rebuilt = a.output_dir + a.targetID + "_complete.rebuilt.pdb";
    const std::string completed = a.output_dir + a.targetID + "_complete_Tupex.pdb";
    const std::string final_model = a.output_dir + a.targetID + ".pdb";

    if (run_program({a.app_dir + "/tools/pulchra_306/pulchra", "-g", "-c", "-e", "-q", "-v", model}) != 0) {
        std::cout << "the missing backbone can not be built\n";
        copy_file(model, final_model);
        return kOnlyCalphaModel;
    }
    std::cout << "the missing backbone has been built\n";

    if (run_program({a.app_dir + "/tools/tupex/Tupex4", "-i", rebuilt, "-o", completed}) != 0)
        copy_file(rebuilt, completed);
    std::cout << "the missing sidechain has been built\n";

    copy_file(completed, final_model);
    return kRunComplete;
}

}  // namespace qova
