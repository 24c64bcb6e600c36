// The in-memory rotamer library: per residue type, 1296 (phi, psi) bins of the same number
// of records, each bin sorted by decreasing probability. Filled from a text library here
// and, bin by bin, from the binary library file by the derived file-backed library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "RotLib.h"

class RotLibMemo : public RotamerLibrary {
public:
    static constexpr int kTypes = 20;
    static constexpr int kBins = 36 * 36;
    // The most rotamers one bin may hold, in the text and in the binary library.
    static constexpr int kMaxBinRotamers = 255;

    RotLibMemo();
    ~RotLibMemo() override;
    RotLibMemo(RotLibMemo const&) = delete;
    RotLibMemo& operator=(RotLibMemo const&) = delete;

    RotamerInfo const* GetRotamers(Chemistry::ResidueType type, double phi, double psi,
                                   std::int16_t* pCount, double maxProbSum) const override;
    std::int16_t InterpolateRotamers(RotamerInfo* out, std::uint16_t capacity,
                                     Chemistry::ResidueType type, double phi, double psi,
                                     double maxProbSum) const override;
    std::uint16_t NumberOfRotamers(Chemistry::ResidueType type) const override;
    std::uint32_t Id() const override { return id; }
    char const* GenDate() const override { return date; }

    // Completes one interpolated record, whose residue type and Id are set, from the
    // same rotamer in the four corner bins and the corners' weights.
    static void InterpolateBPCS(RotamerInfo& record, RotamerInfo const* const src[4],
                                double const w[4]);

    // Empties the library and fills it from an open text library file, which it closes;
    // `path` names the file in the messages of a refused value.
    void LoadFromTextFile(FILE* rlFILE, char const* path);

protected:
    // Frees every array and resets the counts, the id and the date.
    void Clear();

    // A zero-filled array of records for one type, null when memory runs out. The pages
    // of a large array come from the system already zeroed and are touched only when a
    // bin is filled, so a library read bin by bin costs memory only for the bins used.
    static RotamerInfo* AllocateChunk(std::size_t records);

    // Writes to pCount the number of the bin's n records to use under maxProbSum.
    static void CountWithinCut(RotamerInfo const* bin, std::uint16_t n, std::int16_t* pCount,
                               double maxProbSum);

    std::uint16_t rotamers_number[kTypes];
    RotamerInfo* rotamers_chunk[kTypes];
    std::uint32_t id;
    char date[25];
    // The file the library was read from, named in the error texts of a damaged library.
    std::string path_;

private:
    void CloseTextGroup(RotamerInfo* group, int const* lines, int count, char const* path);
};

namespace Chemistry {

// Code 0 to 19 of a residue type, its variant ignored.
std::uint8_t TypeCode(ResidueType type);

}  // namespace Chemistry
