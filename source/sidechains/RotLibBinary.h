// The rotamer library backed by its binary file: opening reads only the 280-byte header,
// and the records of one bin of one residue type are read the first time that bin is
// asked for, so a run touches only the bins of the backbone angles that occur.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "RotLibMemo.h"

class BinaryRotLib : public RotLibMemo {
public:
    // Takes ownership of a file open for binary reading and checks its header.
    explicit BinaryRotLib(FILE* file);

    RotamerInfo const* GetRotamers(Chemistry::ResidueType type, double phi, double psi,
                                   std::int16_t* pCount, double maxProbSum) const override;

    static constexpr int kHeaderSize = 280;

private:
    struct FileState {
        FILE* file;
        // File offset of each type's first record; 0 for a type without records.
        std::uint64_t offset[kTypes];
        // 1 once a bin's records are in the type's array.
        std::uint8_t loaded[kTypes][kBins];
    };
    // Closes the file and frees the state; on destruction this runs before the base
    // part frees the arrays, and it also runs when opening fails half-way.
    struct FileStateDeleter {
        void operator()(FileState* state) const;
    };
    std::unique_ptr<FileState, FileStateDeleter> file_state;
};
