// The backbone-dependent rotamer library as its users see it: for a residue type and
// backbone angles (phi, psi) in degrees, the rotamers of the nearest 10-degree bin or
// rotamers interpolated between the four bins around; opened from and written to files.
#pragma once

#include <cstdint>
#include <string>

#include "RotLibRecord.h"
#include "aaResType.h"

class RotamerLibrary {
public:
    virtual ~RotamerLibrary() = default;

    // First record of the nearest bin (owned by the library) and, through pCount, how many
    // records to use: all of the bin, or the most probable ones that reach maxProbSum when
    // it lies strictly between 0 and 1 (pCount is then required). Null and 0 for a type
    // the library does not hold.
    virtual RotamerInfo const* GetRotamers(Chemistry::ResidueType type, double phi, double psi,
                                           std::int16_t* pCount, double maxProbSum) const = 0;

    // Writes the type's rotamers blended between the four bins around (phi, psi) to out,
    // by decreasing probability, and returns how many to use under maxProbSum. out must
    // have room for NumberOfRotamers(type) records; capacity is the room it has.
    virtual std::int16_t InterpolateRotamers(RotamerInfo* out, std::uint16_t capacity,
                                             Chemistry::ResidueType type, double phi,
                                             double psi, double maxProbSum) const = 0;

    virtual std::uint16_t NumberOfRotamers(Chemistry::ResidueType type) const = 0;
    virtual std::uint32_t Id() const = 0;
    // Generation date, at most 24 characters.
    virtual char const* GenDate() const = 0;
    // The size and CRC-32 of the file the library reads its records from, as it stands
    // now; false for a library that reads no file, or when the file cannot be read.
    virtual bool FileCheck(std::uint64_t& size, std::uint32_t& crc) const;
    // Whether both libraries read one file, unchanged between their openings (the same
    // file, of the same size and times, and not changed within a second before the earlier
    // opening); false for a library that reads no file.
    virtual bool ReadsSameFileAs(RotamerLibrary const& other) const;

    // Open a library; the caller owns the result. A binary library is refused, with an
    // error text naming the file, when its header is not one or the file's size differs
    // from what the header describes; each bin's records are checked when first read.
    static RotamerLibrary* FromBinaryFile(char const* path);
    // Why FromBinaryFile would refuse the file at path; empty when it opens.
    static std::string BinaryFileProblem(char const* path);
    static RotamerLibrary* FromTextFile(char const* path);

    void WriteAsBinary(char const* path) const;
    // A source data table that, built into the program, provides the library through
    // DefaultRotLibData::GetRotamersChunk.
    void WriteAsSourceHex(char const* path) const;
    void WriteAsText(char const* path) const;
};

namespace DefaultRotLibData {
// The array of a built-in library's residue type and its rotamers per bin; this program
// has no built-in library, so it gives null and 0 unless a generated table replaces it.
void const* GetRotamersChunk(std::int16_t residue_index, std::int16_t& rotamers_number);
}  // namespace DefaultRotLibData
