// Tupex4: predicts the side-chain conformations of a protein on its fixed backbone.
//   Tupex4 -i <backbone_IN.pdb> -o <model_OUT.pdb> [options]
// Reads the options and the parameter file, checks every file the run reads and writes
// before anything is loaded, loads the inputs into a packing workspace, runs the
// optimisation rounds and writes the model and the other files at the end. Exit status:
// 0 for a complete run, 1 for a refused command line, a missing parameter file or a
// refused file, 2 when an error stops the run or a file cannot be written at the end
// (no file is left half written then).

#include "CmnDef.h"
#include "ConfigFile.h"
#include "InputLoading.h"
#include "ResidueBackbones.h"
#include "OutputFile.h"
#include "OptimisationRounds.h"
#include "OutputModel.h"
#include "ParameterFileSearch.h"
#include "Paths.h"
#include "Protein.h"
#include "RunFiles.h"
#include "RunInputs.h"
#include "RunSettings.h"
#include "StopWatch.h"
#include "TupexEx.h"
#include "TupexParams.h"
#include "Usage.h"
#include "pdbIO.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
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
RunEnd Predict(RunSettings const& settings, Tupex4::RunInputs const& inputs, std::string const& parameters,
               bool capping, Tupex4::RunFiles& files) {
    if (settings.UsesSymmetry() && !settings.frame.empty()) {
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
    Chemistry::pdbData const& input = inputs.input;
    Chemistry::Protein const& protein = inputs.protein;

    Workspace workspace(TUPEX::CreateConformationalSpace(parameters.c_str(), orv::GetFilename(settings.input.c_str())));
    TUPEX::IConformationalSpace* space = workspace.get();

    if (settings.rigidRotamers) {
        double const zeros[5] = {0, 0, 0, 0, 0};
        for (char code = 0; code < 20; ++code) space->ResetRotLibVarianceBoosting(code, zeros);
        Print(163, "\nCaution! Flexible subrotamers are disabled (Rigid Rotamer Model has been forced)\n");
    }
    if (settings.UsesSymmetry()) Tupex4::LoadCrystalSymmetry(inputs.operators, space);

    watch.Restart();
    // The inputs were checked to give residues to model (Tupex4::CheckServingResidues).
    residue_backbones::AddResidueBackbones(protein, space, capping, settings.input.c_str());
    PrintStopWatch(watch, "Adding_residues");

    if (!settings.frame.empty()) {
        watch.Restart();
        Tupex4::LoadFrame(inputs.frame, space, 1);
        PrintStopWatch(watch, "Loading_FrameFile");
    }

    if (!settings.sequence.empty()) {
        Tupex4::CreateSequenceRotamers(inputs.sequence, settings.sequence, input, protein, space);
    } else {
        watch.Restart();
        Tupex4::CreateDefaultRotamers(protein, space, files.Library(), &inputs.input);
        PrintStopWatch(watch, "Creating_Default_Rotamers");
    }

    watch.Restart();
    space->ComputeInteractionGraph("");
    if (files.Graph() != nullptr) space->WriteGraphFiles(files.Graph()->Stream(), files.GraphClasses()->Stream());
    PrintStopWatch(watch, "Computing_Interaction_Graph");

    if (files.Workspace() != nullptr) {
        watch.Restart();
        // What the command line and the parameter file show to stop a save is refused
        // before the work; the workspace prints whatever else stopped it.
        std::FILE* const stream = files.Workspace()->Stream();
        errno = 0;
        if (!space->WriteWorkspace(stream)) {
            // The content is gathered in memory, which is all that stream can lack (a
            // write it cannot take whole leaves ENOMEM, not always the error flag).
            if (std::ferror(stream) != 0 || errno == ENOMEM) throw std::bad_alloc();
            ORV_RAISE("Tupex4_Exe", "Workspace serialization failed: the workspace file \"" << settings.workspace
                                                                                            << "\" is not written");
        }
        PrintStopWatch(watch, "Saving_Workspace");
    }

    if (files.Model() == nullptr) {
        files.CommitAll();
        Print(34, "\n\nDeleting workspace.");
        workspace.reset();
        return RunEnd::WorkspaceOnly;
    }

    Tupex4::RunOptimisationRounds(space, protein, settings.rounds);

    watch.Restart();
    Tupex4::WriteModel(files.Model()->Stream(), space, input, protein, settings.omitHydrogens);
    files.CommitAll();
    PrintStopWatch(watch, "Saving_to_PDB_file");

    Print(34, "\n\nDeleting workspace.");
    workspace.reset();
    return RunEnd::ModelWritten;
}

}  // namespace

int main(int argc, char** argv) {
    orv::TakeClosedStandardDescriptors();
    // A reader of the log that goes away (`| head`) leaves the run going on to write its
    // files. A file-size limit fails the write that passes it ("File too large") instead of
    // killing the run midway.
    for (int const signal_number : {SIGPIPE, SIGXFSZ}) std::signal(signal_number, SIG_IGN);
    orv::RemoveStagedFilesOnEndingSignals();
    RunSettings settings;
    if (Tupex4::ReadCommandLine(argc, argv, settings) == Tupex4::CommandLineVerdict::Refused) return kRefused;
    // A model sent to standard output is the only thing there: the log goes to standard error.
    if (!Tupex4::KeepWrittenStandardStreamsApart(settings)) return kRefused;
    if (settings.input.empty()) {
        Print(159, "\nMissing input file in the command line!");
        Tupex4::PrintUsage();
        return kRefused;
    }
    if (settings.output.empty() && settings.graph.empty() && settings.workspace.empty()) {
        Print(159, "\nError: The run would write nothing: name the model with -o (or the interaction-graph file with "
                   "-g, the workspace file with -w)\n");
        Tupex4::PrintUsage();
        return kRefused;
    }
    if (std::string const reason = Tupex4::ApplyPriority(settings); !reason.empty()) {
        Print(159, ("\nError: The run cannot be given the lowest priority (-2): " + reason + "\n").c_str());
        return kRefused;
    }
    std::string const parameters = Tupex4::LocateParameterFile(settings.parameters);
    if (parameters.empty()) return kRefused;
    // Every value of the parameter file is checked before anything is loaded.
    TupexParams parameter_set;
    ConfigFile parameter_file(parameters);
    try {
        parameter_set.Load(parameter_file);
    } catch (char const* text) {
        // The workspace names what the parameters do not read and the keys given twice; a
        // refused file never gets there, and a misspelt section may be why it was refused.
        for (auto const& warnings :
             {TupexParams::UnknownNames(parameter_file), TupexParams::RepeatedKeys(parameter_file)})
            for (std::string const& warning : warnings) Print(163, ("\nWarning! " + warning + "\n").c_str());
        Print(159, text);
        return kRefused;
    }
    if (!settings.workspace.empty()) {
        std::vector<std::string> const radii = TupexParams::ChangedAtomRadii(parameter_file);
        if (!radii.empty()) {
            std::string changed;
            for (std::string const& radius : radii) changed += (changed.empty() ? "" : ", ") + radius;
            Print(159, ("\nError: A workspace file (-w) cannot be saved with atom radii other than the built-in "
                        "ones, which the parameter file \"" + parameters + "\" changes in [Tupex3AtomRadius]: " +
                        changed + "\n").c_str());
            return kRefused;
        }
    }
    Tupex4::RunFiles files(settings, parameters, parameter_set.FilePath);
    if (!files.Check()) return kRefused;
    bool const capping = settings.capTerminals && parameter_set.AutoCapByDefault;
    if (settings.output.empty())
        Print(163, "\nWarning! Filepath for PDB output is missing. Optimization will not be launched");

    StopWatchC total;
    // The content of every input file is checked before anything is loaded.
    auto const inputs = std::make_unique<Tupex4::RunInputs>();
    try {
        Tupex4::ReadRunInputs(settings, *inputs);
    } catch (char const* text) {
        Print(orv::kErrorColor, text);
        orv::get_printf_ptr()("\n");
        return kRefused;
    } catch (std::bad_alloc const&) {
        Print(orv::kErrorColor, orv::kMemoryRanOut);
        files.AbandonAll();
        return kStoppedByError;
    }
    int status = 0;
    try {
        if (Predict(settings, *inputs, parameters, capping, files) == RunEnd::WorkspaceOnly) return 0;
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
    if (status != 0) files.AbandonAll();
    PrintStopWatch(total, "Tupex4_Execution");
    orv::get_printf_ptr()("\n");
    std::fflush(stdout);
    return status;
}
