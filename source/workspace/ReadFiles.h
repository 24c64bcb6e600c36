// The files a workspace has read: the parameter file it was made from, every rotamer
// library it opened, the structures LoadResidues read and the workspace file it was
// restored from. No call of the workspace writes over one of them, nor over a file the
// running program is made of, however the path reaches the file (another relative or
// absolute spelling, a symbolic or hard link, /proc/self/fd/N): the client's input would
// be lost, and a library the workspace still reads from would change under it. A file is
// known by its device and inode, taken when it was read.
#pragma once

#include "SameFile.h"

#include <string>
#include <vector>

namespace TUPEX {

class ReadFiles {
public:
    // Remembers the file the path names now as `what`, a phrase that names it in messages
    // ("a structure LoadResidues read"); a path that names no file is not remembered.
    void Add(char const* path, std::string what);
    // The workspace file the workspace was restored from: SaveWorkspace may write the
    // workspace back over it (all it held is in the workspace); other calls may not.
    void AddWorkspaceFile(char const* path);

    // Why `path` must not be written, naming it and the file it reaches; empty when it
    // reaches none of them. `savingWorkspace`: the call is SaveWorkspace.
    std::string Clash(std::string const& path, bool savingWorkspace) const;

private:
    struct File {
        std::string path;
        std::string what;
        orv::FileIdentity identity;
        bool workspaceFile;
    };
    void Remember(char const* path, std::string what, bool workspaceFile);

    std::vector<File> files_;
};

}  // namespace TUPEX
