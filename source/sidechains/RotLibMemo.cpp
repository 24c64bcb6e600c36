/*
 * Keeps one heap array of rotamer records per residue type and hands out pointers into it by
 * backbone angle. A lookup turns phi and psi into bin indices, steps to that bin in the type's
 * array and lets CountWithinCut decide how many of its records are to be used. The records stay
 * the library's own: a returned pointer is good only until Clear, which the destructor also runs.
 */
#include "RotLibMemo.h"

#include <cstdlib>
#include <cstring>

#include "CmnDef.h"

namespace {
constexpr char kUnit[] = "RotLib";
}

std::uint8_t Chemistry::TypeCode(Chemistry::ResidueType type) { return static_cast<std::uint8_t>(type.Code); }

// The pointers are nulled before Clear runs, because it frees each one that is not null.
RotLibMemo::RotLibMemo() : rotamers_number{}, rotamers_chunk{}, id(0), date{} { Clear(); }

RotLibMemo::~RotLibMemo() { Clear(); }

void RotLibMemo::Clear() {
    id = 0;
    std::memset(date, 0, sizeof date);
    for (int code = 0; code < kTypes; ++code) {
        if (rotamers_chunk[code] == nullptr) continue;
        std::free(rotamers_chunk[code]);
        rotamers_chunk[code] = nullptr;
        rotamers_number[code] = 0;
    }
}

RotamerInfo* RotLibMemo::AllocateChunk(std::size_t records) {
    return static_cast<RotamerInfo*>(std::calloc(records, sizeof(RotamerInfo)));
}

std::uint16_t RotLibMemo::NumberOfRotamers(Chemistry::ResidueType type) const {
    return rotamers_number[Chemistry::TypeCode(type)];
}

RotamerInfo const* RotLibMemo::GetRotamers(Chemistry::ResidueType type, double phi, double psi,
                                           std::int16_t* pCount, double maxProbSum) const {
    std::uint16_t const n = NumberOfRotamers(type);
    // Both indices are formed before the array is looked at, so an undefined angle is refused even
    // for a type without records.
    int const psi_index = Chemistry::NearestBinIndex(psi);
    int const phi_index = Chemistry::NearestBinIndex(phi);
    RotamerInfo const* const chunk = rotamers_chunk[Chemistry::TypeCode(type)];
    if (chunk == nullptr) {
        if (pCount) *pCount = 0;
        return nullptr;
    }
    // Phi runs slowest: -60 and -40 give indices 30 and 32, so bin 1112, which with n = 9 starts
    // at record 10008.
    RotamerInfo const* const bin = chunk + n * (phi_index * 36 + psi_index);
    CountWithinCut(bin, n, pCount, maxProbSum);
    return bin;
}

void RotLibMemo::CountWithinCut(RotamerInfo const* bin, std::uint16_t n, std::int16_t* pCount,
                                double maxProbSum) {
    // A cut outside 0 to 1, or NaN, means no cut, and only then may pCount be null.
    if (!(maxProbSum > 0.0 && maxProbSum < 1.0)) {
        if (pCount) *pCount = static_cast<std::int16_t>(n);
        return;
    }
    ORV_ASSERT(pCount != NULL, kUnit,
               "Rotamers should be counted withing 'max probability sum' constraint");
    // A bin whose probabilities stay below the cut gives all its records.
    double sum = 0.0;
    std::int16_t taken = 0;
    while (taken < n) {
        sum += bin[taken].probability;
        ++taken;
        // The record that reaches the cut is counted too: 0.5, 0.3, 0.2 under a cut of 0.7 give 2.
        if (sum >= maxProbSum) break;
    }
    *pCount = taken;
}
