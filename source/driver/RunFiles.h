// Every file one Tupex4 run reads and writes, known from the settings before anything is
// loaded, with the checks on them and the one writer of every written file.
// Read: the input structure (-i), the parameter file (-p, or the one the search found),
// the sequence, frame and symmetry files (-s, -f, -%), the rotamer library that the
// parameter file names, and the program itself with the libraries it runs on.
// Written: the model (-o), the interaction graph (-g) with its companion (GraphCompanionPath)
// and the workspace file (-w); each is gathered in memory while the run goes on and
// written out whole at its end.
// A run is refused before anything is loaded when a file read is missing or cannot be
// read, when the rotamer library is no binary library whose size matches its header,
// when a file written is a file read (however either is reached), when two files
// written are one file (a character device, which keeps nothing, is never one file), or
// when a file written cannot be written the way the end of the run will write it, and
// when the limit of open files leaves too few descriptors for the files the work and its
// end open.
#pragma once

#include "OutputFile.h"
#include "RunSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace Tupex4 {

class RunFiles {
public:
    // `filePath` is the library path the parameter file gives (found the way the
    // workspace finds it, TUPEX::RotamerLibraryPath).
    RunFiles(RunSettings const& settings, std::string const& parameters, std::string const& filePath);

    // Prints why the run must be refused, naming the files; false then.
    bool Check() const;

    // The rotamer library the run reads.
    std::string const& Library() const { return library_; }

    // The files written; null for those the run does not write.
    orv::OutputFile* Model() const { return model_; }
    orv::OutputFile* Graph() const { return graph_; }
    orv::OutputFile* GraphClasses() const { return classes_; }
    orv::OutputFile* Workspace() const { return workspace_; }

    // Writes every file out: first every replacement beside its file, then the files
    // written directly, then the replacements renamed into place. Raises an error text
    // at the first failure.
    void CommitAll();
    // For a failed run: every file not written yet is abandoned (orv::OutputFile::Abandon).
    void AbandonAll();

private:
    struct Read {
        std::string path;
        std::string what;  // which file of the run it is, for messages
        bool checked;      // must exist and be readable (the program's own files are open)
        std::string missing = {};  // what to add when the file does not exist
    };
    struct Written {
        char option;
        std::unique_ptr<orv::OutputFile> file;
    };

    bool ReadableChecked() const;
    bool LibraryChecked() const;
    bool NoInputWritten() const;
    bool NoFileWrittenTwice() const;
    bool WritableChecked() const;
    bool DescriptorsChecked() const;
    orv::OutputFile* Add(char option, std::string const& path);

    std::vector<Read> read_;
    std::string library_;
    std::vector<Written> written_;
    orv::OutputFile* model_ = nullptr;
    orv::OutputFile* graph_ = nullptr;
    orv::OutputFile* classes_ = nullptr;
    orv::OutputFile* workspace_ = nullptr;
};

// Leaves a standard stream that a file of the run is written onto (the model sent to
// standard output by -o /dev/fd/1, by a link to it or by the name of the file that
// `> file` opened) to that file alone: every message of the run goes to the other stream.
// When both streams lead to that one file (`2>&1`), or no file reaches them, the messages
// stay where they go. When files of the run take both streams, each its own, the messages
// go on where a stream is a character device (a terminal, /dev/null), which keeps nothing
// they could spoil; where neither is, they have nowhere to go: false then, after saying so
// (on standard error). Called before the run prints anything else.
bool KeepWrittenStandardStreamsApart(RunSettings const& settings);

}  // namespace Tupex4
