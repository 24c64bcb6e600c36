// The rotamer library backed by its binary file: opening reads the 280-byte header and
// checks the file's size against it, and the records of one bin of one residue type are
// read (and their values checked) the first time that bin is asked for, so a run touches
// only the bins of the backbone angles that occur. Libraries opened from one file share
// one open descriptor, however many workspaces hold them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RotLibMemo.h"

class BinaryRotLib : public RotLibMemo {
public:
    // Opens the file at path and checks its header and its size; raises an error text
    // that names the file when it cannot be used.
    explicit BinaryRotLib(char const* path);

    RotamerInfo const* GetRotamers(Chemistry::ResidueType type, double phi, double psi,
                                   std::int16_t* pCount, double maxProbSum) const override;
    bool FileCheck(std::uint64_t& size, std::uint32_t& crc) const override;
    bool ReadsSameFileAs(RotamerLibrary const& other) const override;

    static constexpr int kHeaderSize = 280;

    // The descriptor of one library file, shared by every library opened from it.
    class SharedFile;
    // A file as it stood when it was looked at (which file, its size and times).
    struct FileState;

private:
    std::shared_ptr<SharedFile> file_;
    // The file as it stood when the library was opened.
    std::shared_ptr<FileState const> opened_;
    // File offset of each type's first record; 0 for a type without records.
    std::uint64_t offset_[kTypes] = {};
    // 1 once a bin's records are in the type's array.
    mutable std::uint8_t loaded_[kTypes][kBins] = {};
};
