// Tupex4: predicts the side-chain conformations of a protein on its fixed backbone.
//   Tupex4 -i <backbone_IN.pdb> -o <model_OUT.pdb> [options]
// Reads the options and the parameter file, checks that the model can be written without
// touching any input, loads the inputs into a packing workspace, runs the optimisation
// rounds and writes the model. Exit status: 0 for a complete run, 1 for a refused
// command line or output, or no parameter file, 2 when an error stops the run (no model
// file is left under the output name then).

#include "CmnDef.h"
#include "InputLoading.h"
#include "ModelFile.h"
#include "OptimisationRounds.h"
#include "OutputModel.h"
#include "ParameterFileSearch.h"
#include "Paths.h"
#include "Protein.h"
#include "RunSettings.h"
#include "SameFile.h"
#include "StopWatch.h"
#include "TupexEx.h"
#include "TupexParams.h"
#include "Usage.h"
#include "pdbIO.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

using Tupex4::RunSettings;
using orv::Utilities::PrintStopWatch;
using orv::Utilities::StopWatchC;

constexpr int kRefused = 1;
constexpr int kStoppedByError = 2;

// How a run that was not stopped by an error ends.
enum class RunEnd {
    WorkspaceOnly,  // no output asked for: no optimisation, no total timing line
    ModelWritten,
};

// Deletes the workspace however the run ends, so that a run stopped by an error leaves
// nothing behind either.
struct WorkspaceDeleter {
    void operator()(TUPEX::IConformationalSpace* space) const { TUPEX::DeleteConformationalSpace(space); }
};
using Workspace = std::unique_ptr<TUPEX::IConformationalSpace, WorkspaceDeleter>;

void Print(std::uint16_t colour, char const* text) {
    orv::Color::Scope scope(colour);
    orv::get_printf_ptr()("%s", text);
}

// Everything of the run that an error text may interrupt.
RunEnd Predict(RunSettings const& settings, std::string const& parameters, bool capping, Tupex4::ModelFile* model) {
    if (!settings.symmetry.empty() && !settings.frame.empty()) {
        orv::Color::Scope colour(163);
        orv::get_printf_ptr()("\n%s\n%s\n", "Warning! Static frame is not subject to symmetric closure:",
                              " only its actual initial position will be considered.");
    }
    {
        orv::Color::Scope colour(34);
        TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(orv::get_printf_ptr()),
                                  static_cast<void*>(orv::get_cout_ptr()));
    }

    StopWatchC watch;
    Chemistry::pdbData input;
    Chemistry::Protein protein;
    input.ReadPDB(settings.input.c_str(), nullptr, false);
    protein.Add(input, nullptr);
    PrintStopWatch(watch, "Loading_PDB_file");

    Workspace workspace(TUPEX::CreateConformationalSpace(parameters.c_str(), orv::GetFilename(settings.input.c_str())));
    TUPEX::IConformationalSpace* space = workspace.get();

    if (settings.rigidRotamers) {
        double const zeros[5] = {0, 0, 0, 0, 0};
        for (char code = 0; code < 20; ++code) space->ResetRotLibVarianceBoosting(code, zeros);
        Print(163, "\nCaution! Flexible subrotamers are disabled (Rigid Rotamer Model has been forced)\n");
    }
    if (!settings.symmetry.empty()) Tupex4::LoadCrystalSymmetry(settings.symmetry, input, space);

    watch.Restart();
    unsigned const residues = Tupex4::CreateBackbone(protein, space, capping);
    ORV_ASSERT_AS(residues > 0, "0 < residues_count", "Tupex4_Exe",
                  "No residue of " << settings.input << " has a complete backbone");
    PrintStopWatch(watch, "Adding_residues");

    if (!settings.frame.empty()) {
        watch.Restart();
        Chemistry::pdbData frame;
        frame.ReadPDB(settings.frame.c_str(), nullptr, true);
        Tupex4::LoadFrame(frame, space, 1);
        PrintStopWatch(watch, "Loading_FrameFile");
    }

    unsigned with_rotamers = 0;
    if (!settings.sequence.empty()) {
        with_rotamers = Tupex4::CreateSequenceRotamers(settings.sequence, input, protein, space);
    } else {
        watch.Restart();
        with_rotamers = Tupex4::CreateDefaultRotamers(protein, space);
        PrintStopWatch(watch, "Creating_Default_Rotamers");
    }
    ORV_ASSERT_AS(with_rotamers > 0, "0 < with_rotamers", "Tupex4_Exe",
                  "No residue of " << settings.input << " is of a known amino-acid type");

    watch.Restart();
    space->ComputeInteractionGraph(settings.graph.c_str());
    PrintStopWatch(watch, "Computing_Interaction_Graph");

    if (!settings.workspace.empty()) {
        watch.Restart();
        ORV_ASSERT_AS(space->SaveWorkspace(settings.workspace.c_str()), "space->SaveWorkspace( workspace )",
                      "Tupex4_Exe", "Workspace serialization failed");
        PrintStopWatch(watch, "Saving_Workspace");
    }

    if (model == nullptr) {
        Print(34, "\n\nDeleting workspace.");
        workspace.reset();
        return RunEnd::WorkspaceOnly;
    }

    Tupex4::RunOptimisationRounds(space, protein, settings.rounds);

    watch.Restart();
    Tupex4::WriteModel(model->Stream(), space, input, settings.omitHydrogens);
    model->Commit();
    PrintStopWatch(watch, "Saving_to_PDB_file");

    Print(34, "\n\nDeleting workspace.");
    workspace.reset();
    return RunEnd::ModelWritten;
}

// The files the run reads, each with the letter of its option.
std::vector<std::pair<char, std::string>> InputsOf(RunSettings const& settings, std::string const& parameters) {
    std::vector<std::pair<char, std::string>> inputs = {
        {'i', settings.input}, {'p', parameters}, {'s', settings.sequence}, {'f', settings.frame}};
    if (!settings.symmetry.empty() && !settings.SymmetryFromInput()) inputs.emplace_back('%', settings.symmetry);
    return inputs;
}

// Refuses an output that could not be written, or that is one of the files the run
// reads: writing the model would destroy that input.
bool OutputRefused(RunSettings const& settings, std::string const& parameters, Tupex4::ModelFile const& model) {
    orv::Color::Scope colour(159);
    for (auto const& [letter, path] : InputsOf(settings, parameters))
        if (!path.empty() && model.IsSameFileAs(path)) {
            orv::get_printf_ptr()("\nError: The output file %s is the same file as the input %s given with -%c; "
                                  "writing the model would destroy it\n",
                                  settings.output.c_str(), path.c_str(), letter);
            return true;
        }
    std::string const problem = model.Problem();
    if (problem.empty()) return false;
    orv::get_printf_ptr()("\nError: Can't open output file for writing %s (%s)\n", settings.output.c_str(),
                          problem.c_str());
    return true;
}

// Refuses an interaction-graph file (or its ".rd" companion) or a workspace file that is
// one of the files the run reads, and two written files that are one file: writing the
// later would destroy the input or the earlier file.
bool SideFileRefused(RunSettings const& settings, std::string const& parameters) {
    std::vector<std::pair<char, std::string>> written;
    if (!settings.graph.empty()) {
        written.emplace_back('g', settings.graph);
        written.emplace_back('g', settings.graph + ".rd");
    }
    if (!settings.workspace.empty()) written.emplace_back('w', settings.workspace);
    for (auto const& [letter, file] : written)
        for (auto const& [input_letter, path] : InputsOf(settings, parameters))
            if (!path.empty() && Tupex4::SameFile(file, path)) {
                orv::Color::Scope colour(159);
                orv::get_printf_ptr()("\nError: The file %s written for -%c is the same file as the input %s given "
                                      "with -%c; writing it would destroy it\n",
                                      file.c_str(), letter, path.c_str(), input_letter);
                return true;
            }
    if (!settings.output.empty()) written.emplace_back('o', settings.output);
    for (std::size_t i = 0; i < written.size(); ++i)
        for (std::size_t j = i + 1; j < written.size(); ++j)
            if (Tupex4::SameWrittenFile(written[i].second, written[j].second)) {
                orv::Color::Scope colour(159);
                orv::get_printf_ptr()("\nError: The files %s written for -%c and %s written for -%c are one file; "
                                      "writing it twice would destroy the first\n",
                                      written[i].second.c_str(), written[i].first, written[j].second.c_str(),
                                      written[j].first);
                return true;
            }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    RunSettings settings;
    if (Tupex4::ReadCommandLine(argc, argv, settings) == Tupex4::CommandLineVerdict::Refused) return kRefused;
    if (settings.input.empty()) {
        Print(159, "\nMissing input file in the command line!");
        Tupex4::PrintUsage();
        return kRefused;
    }
    std::string const parameters = Tupex4::LocateParameterFile(settings.parameters);
    if (parameters.empty()) return kRefused;
    if (SideFileRefused(settings, parameters)) return kRefused;
    std::unique_ptr<Tupex4::ModelFile> model;
    if (!settings.output.empty()) {
        model = std::make_unique<Tupex4::ModelFile>(settings.output);
        if (OutputRefused(settings, parameters, *model)) return kRefused;
    }
    bool const capping = settings.capTerminals && TupexParams(parameters.c_str()).AutoCapByDefault;
    if (settings.output.empty())
        Print(163, "\nWarning! Filepath for PDB output is missing. Optimization will not be launched");

    StopWatchC total;
    int status = 0;
    try {
        if (Predict(settings, parameters, capping, model.get()) == RunEnd::WorkspaceOnly) return 0;
    } catch (char const* text) {
        Print(159, text);
        status = kStoppedByError;
    } catch (std::bad_alloc const&) {
        Print(159, orv::kMemoryRanOut);
        status = kStoppedByError;
    } catch (...) {
        Print(159, "\n\nError: Unhandled exception!");
        throw;
    }
    if (status != 0 && model != nullptr) model->Abandon();
    PrintStopWatch(total, "Tupex4_Execution");
    orv::get_printf_ptr()("\n");
    std::fflush(stdout);
    return status;
}
