#include "RunFiles.h"

#include "CmnDef.h"
#include "GraphCompanion.h"
#include "ProgramFiles.h"
#include "RotLib.h"
#include "RotamerLibraryPath.h"
#include "SameFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tupex4 {

namespace {

// A file name in a message, quoted so that an empty name or one with blanks shows.
std::string Quoted(std::string const& path) {
    return "\"" + path + "\"";
}

void PrintError(std::string const& text) {
    orv::Color::Scope colour(159);
    orv::get_printf_ptr()("%s", text.c_str());
}

// Why the file cannot be read, in the system's words; empty when it can. A regular file
// is opened (and closed at once); a FIFO or device only has its permission checked, as
// opening it would take the place of its writer's reader.
std::string Unreadable(std::string const& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode))
        return faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 ? std::string() : std::strerror(errno);
    int const descriptor = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    close(descriptor);
    return {};
}

// The descriptors the run opens at once beyond those it holds when its files are checked:
// the rotamer library's, which the workspace keeps open while it works, and one more for
// a file read or written at a time (the processor count while the work runs, each file
// written at its end).
constexpr std::size_t kDescriptorsOfTheWork = 2;

// The number of descriptors open now.
int OpenDescriptorCount() {
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    int count = 0;
    for (rlim_t number = 0; number < limit.rlim_cur; ++number)
        if (fcntl(static_cast<int>(number), F_GETFD) >= 0) ++count;
    return count;
}

// Whether the standard descriptor is open on a character device.
bool OnCharacterDevice(int number) {
    struct stat info {};
    return fstat(number, &info) == 0 && orv::KeepsNothingWritten(info);
}

}  // namespace

RunFiles::RunFiles(RunSettings const& settings, std::string const& parameters, std::string const& filePath)
    : library_(TUPEX::RotamerLibraryPath(filePath, parameters.c_str())) {
    read_.push_back({settings.input, "the input structure given with -i", true});
    read_.push_back({parameters, settings.parameters.empty() ? std::string("the parameter file")
                                                             : std::string("the parameter file given with -p"),
                     true});
    if (!settings.sequence.empty()) read_.push_back({settings.sequence, "the sequence file given with -s", true});
    if (!settings.frame.empty()) read_.push_back({settings.frame, "the static frame given with -f", true});
    if (!settings.symmetry.empty())
        read_.push_back({settings.symmetry, "the symmetry operators given with -%", true});
    read_.push_back({library_, "the rotamer library named in " + Quoted(parameters), true,
                     TUPEX::RotamerLibraryNotFound(filePath, parameters.c_str())});
    for (std::string const& file : orv::ProgramFiles())
        read_.push_back({file, file == "/proc/self/exe" ? "the program itself" : "a library the program runs on",
                         false});

    if (!settings.graph.empty()) {
        graph_ = Add('g', settings.graph);
        // On a device the companion follows the graph in the one file written there.
        std::string const companion = TUPEX::GraphCompanionPath(settings.graph);
        classes_ = companion == settings.graph ? graph_ : Add('g', companion);
    }
    if (!settings.workspace.empty()) workspace_ = Add('w', settings.workspace);
    if (!settings.output.empty()) model_ = Add('o', settings.output);
}

orv::OutputFile* RunFiles::Add(char option, std::string const& path) {
    written_.push_back({option, std::make_unique<orv::OutputFile>(path)});
    return written_.back().file.get();
}

bool RunFiles::Check() const {
    // The descriptors first: a file opened for its check with none left would be blamed
    // for the limit ("Can't read" the input, "Too many open files").
    return DescriptorsChecked() && NoInputWritten() && ReadableChecked() && LibraryChecked() && NoFileWrittenTwice() &&
           WritableChecked();
}

bool RunFiles::DescriptorsChecked() const {
    std::vector<int> taken;
    int error = 0;
    while (taken.size() < kDescriptorsOfTheWork) {
        int const descriptor = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (descriptor < 0) {
            error = errno;
            break;
        }
        taken.push_back(descriptor);
    }
    for (int const descriptor : taken) close(descriptor);
    if (error == 0) return true;
    rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    std::ostringstream text;
    text << "\nError: The run needs " << static_cast<std::size_t>(OpenDescriptorCount()) + kDescriptorsOfTheWork
         << " descriptors open at once, more than the limit of open files, ulimit -n " << limit.rlim_cur
         << ", allows (" << std::strerror(error) << ")\n";
    PrintError(text.str());
    return false;
}

bool RunFiles::ReadableChecked() const {
    for (Read const& file : read_) {
        if (!file.checked) continue;
        std::string const problem = Unreadable(file.path);
        if (problem.empty()) continue;
        std::string const missing =
            problem == std::strerror(ENOENT) && !file.missing.empty() ? ": " + file.missing : std::string();
        PrintError("\nError: Can't read " + Quoted(file.path) + ", " + file.what + " (" + problem + ")" + missing +
                   "\n");
        return false;
    }
    return true;
}

bool RunFiles::LibraryChecked() const {
    std::string const problem = RotamerLibrary::BinaryFileProblem(library_.c_str());
    if (problem.empty()) return true;
    PrintError("\nError: " + problem + "\n");
    return false;
}

bool RunFiles::NoInputWritten() const {
    for (Written const& written : written_)
        for (Read const& file : read_) {
            if (!written.file->Destroys(file.path)) continue;
            std::string const program = file.checked ? "" : " (" + orv::WrittenPlace(file.path) + ")";
            if (written.option == 'o')
                PrintError("\nError: The output file " + Quoted(written.file->Path()) + " is the same file as " +
                           Quoted(file.path) + program + ", " + file.what + "; writing the model would destroy it\n");
            else
                PrintError("\nError: The file " + Quoted(written.file->Path()) + " written for -" + written.option +
                           " is the same file as " + Quoted(file.path) + program + ", " + file.what +
                           "; writing it would destroy it\n");
            return false;
        }
    return true;
}

bool RunFiles::NoFileWrittenTwice() const {
    for (std::size_t i = 0; i < written_.size(); ++i)
        for (std::size_t j = i + 1; j < written_.size(); ++j) {
            orv::OutputFile const& one = *written_[i].file;
            orv::OutputFile const& other = *written_[j].file;
            if (!orv::SameWrittenFile(one.Path(), other.Path())) continue;
            std::ostringstream text;
            text << "\nError: The files " << Quoted(one.Path()) << " written for -" << written_[i].option << " and "
                 << Quoted(other.Path()) << " written for -" << written_[j].option
                 << " are one file; writing it twice would destroy the first\n";
            PrintError(text.str());
            return false;
        }
    return true;
}

bool RunFiles::WritableChecked() const {
    // The companion of a graph written through a descriptor would be a file beside a
    // descriptor, which cannot be (one on a character device takes the companion itself).
    if (graph_ != nullptr && graph_->ThroughDescriptor() && !classes_->Problem().empty()) {
        PrintError("\nError: The interaction graph " + Quoted(graph_->Path()) +
                   " is written through an open descriptor, and its companion, the same path with \".rd\" (" +
                   Quoted(classes_->Path()) + "), cannot be made beside a descriptor; name a file with -g\n");
        return false;
    }
    for (Written const& written : written_) {
        if (written.file->Problem().empty()) continue;
        PrintError("\nError: Can't open output file for writing " + Quoted(written.file->Path()) + " (" +
                   written.file->Problem() + ")\n");
        return false;
    }
    return true;
}

void RunFiles::CommitAll() {
    for (Written& written : written_) written.file->Stage();
    // A file written through a descriptor, into a FIFO or device, or in place can still
    // fail (a reader gone, a full device); renaming a staged copy hardly does. Those go
    // first, so that a run failing there has replaced no earlier file yet.
    for (bool const renamed : {false, true})
        for (Written& written : written_)
            if (written.file->ReplacedWhole() == renamed) written.file->Commit();
}

void RunFiles::AbandonAll() {
    for (Written& written : written_) written.file->Abandon();
}

bool KeepWrittenStandardStreamsApart(RunSettings const& settings) {
    std::string on_output;
    std::string on_error;
    bool one_file = false;  // both streams lead to the file written onto them (`2>&1`)
    for (auto const& [option, path] : {std::pair{'o', &settings.output}, std::pair{'g', &settings.graph},
                                       std::pair{'w', &settings.workspace}}) {
        if (path->empty()) continue;
        std::string const named = Quoted(*path) + " written for -" + option;
        bool const output = orv::PathWritesOnto(*path, STDOUT_FILENO);
        bool const error = orv::PathWritesOnto(*path, STDERR_FILENO);
        one_file = one_file || (output && error);
        if (on_output.empty() && output) on_output = named;
        if (on_error.empty() && error) on_error = named;
    }
    if (!on_output.empty() && !on_error.empty() && !one_file) {
        // A stream on a character device (a terminal, /dev/null) keeps nothing that the
        // messages could spoil: they go on there, beside the file written onto it.
        bool const output_shared = OnCharacterDevice(STDOUT_FILENO);
        bool const error_shared = OnCharacterDevice(STDERR_FILENO);
        if (!output_shared && !error_shared) {
            PrintError("\nError: The files " + on_output + " and " + on_error +
                       " take standard output and standard error, which leaves the run's messages nowhere to go; "
                       "write one of them into a file of its own\n");
            return false;
        }
        if (output_shared != error_shared)
            orv::SetConsoleStreams(output_shared ? orv::ConsoleStreams::AllToOutput : orv::ConsoleStreams::AllToError);
        return true;
    }
    if (!on_output.empty() && on_error.empty()) orv::SetConsoleStreams(orv::ConsoleStreams::AllToError);
    if (!on_error.empty() && on_output.empty()) orv::SetConsoleStreams(orv::ConsoleStreams::AllToOutput);
    return true;
}

}  // namespace Tupex4
