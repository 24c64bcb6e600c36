// One parsed PDB file: its atom records in file order, the same records grouped by
// chain, residue and alternate location, the order in which residues appeared, and the
// crystal records; with the fixed-column conversion of each record from and to text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "rc_ptr.h"

namespace Chemistry {

class pdbData {
public:
    static constexpr int MAX_EXTRA_TEXT_LENGTH = 142;

    // A residue position: chain, sequence number and insertion code.
    struct ResidueID {
        std::int16_t resSeq = 0;
        char chainID = 0;
        char iCode = 0;

        ResidueID() = default;
        ResidueID(char chain, std::int16_t number, char insertion)
            : resSeq(number), chainID(chain), iCode(insertion) {}
        // From the packed form.
        explicit ResidueID(std::uint32_t packed)
            : resSeq(static_cast<std::int16_t>(packed >> 8 & 0xFFFF)),
              chainID(static_cast<char>(packed >> 24)),
              iCode(static_cast<char>(packed & 0xFF)) {}

        // Chain in bits 24-31, the number as unsigned 16 bits in 8-23, insertion code in
        // 0-7: the residue's identity everywhere; 0 means no position yet.
        std::uint32_t HashCode() const {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(chainID)) << 24 |
                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(resSeq)) << 8 |
                   static_cast<unsigned char>(iCode);
        }
        // "%c%4hd%c"; returns the characters written.
        int Write(char* buffer) const;

        friend bool operator==(ResidueID const& a, ResidueID const& b) {
            return a.HashCode() == b.HashCode();
        }
        // Chain (unsigned), then number (signed), then insertion code (unsigned): -3 or +3
        // when the chains differ, -2 or +2 for the numbers, -1 or +1 for the codes.
        friend int operator-(ResidueID const& a, ResidueID const& b);
        friend bool operator<(ResidueID const& a, ResidueID const& b) { return (a - b) < 0; }
    };

    class PDB_RECORD {
    public:
        // Writes the record's whole line, line end included; returns its length.
        virtual int Write(char* buffer) const = 0;

    protected:
        ~PDB_RECORD() = default;
    };

    // Where a line was read, as the messages about it name it: `file "P", line N`, or
    // "input" for text that comes from no file.
    struct LineOrigin {
        char const* file;
        std::size_t line;

        LineOrigin() : file(nullptr), line(0) {}
        LineOrigin(char const* path, std::size_t number) : file(path), line(number) {}
        std::string Text() const;
    };

    // One ATOM or HETATM line.
    class ATOM final : public PDB_RECORD {
    public:
        bool valid = true;
        std::int32_t serial = 0;
        char name[5] = {};     // columns 13-16 exactly as they stand
        char resName[4] = {};  // columns 18-20
        ResidueID res_pos;
        char altLoc = ' ';
        float x = 0, y = 0, z = 0;
        float occupancy = 0;   // undefined when absent
        float tempFactor = 0;  // undefined when absent
        bool isHetatm = false;
        char segment[5] = {};  // columns 73-76 where they hold a segment id (orv::SegmentIdColumns), else empty
        char element[3] = {};  // columns 77-78, unchanged
        char charge[3] = {};   // columns 79-80, unchanged
        char extraText[MAX_EXTRA_TEXT_LENGTH] = {};  // from column 81 on
        // The file and line the record was read from; no file for a record made or added.
        LineOrigin origin;

        // Fills the record from one line as read (line end included, CR LF counting as
        // one line end), `origin` included; returns `valid`. Malformed lines are reported
        // on standard error, naming `origin`. Blank occupancy and temperature-factor columns are absent
        // values. A residue number that is not a plain decimal number (a hybrid-36 "A000",
        // blank columns) leaves no residue to file the atom under: without `fault` the
        // record is reported and invalid; with `fault` given, the reason is put there, the
        // number is 0 and the rest of the record is read as usual, so that the caller
        // decides (the atom of a residue that is not modelled needs no number).
        bool Read(char const* line, std::string* fault = nullptr, LineOrigin const& origin = {});
        int Write(char* buffer) const override;
        // Columns 13-27 only: name, location, residue name, chain, number, insertion code.
        int WritePosition(char* buffer) const;
        // The TER line that ends the chain this record closes, line end included: the
        // serial number after this record's, then its residue name, chain, number and
        // insertion code in the columns of its atom line (18-27); returns its length.
        int WriteChainEnd(char* buffer) const;
    };

    // The serial number that follows `serial`: the next one, and 1 after 99999 (or after
    // a number outside 1-99999), so that the five columns always hold one readers take.
    static std::int32_t SerialAfter(std::int32_t serial);
    // Whether a chain ends between two records written one after the other: where the
    // chain or the segment changes.
    static bool ChainEndsBetween(ATOM const& previous, ATOM const& next);

    struct CRYST1 {
        double a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0;
        char group[14] = {};  // empty when no cell was read
        std::uint16_t z = 0;

        // True when a space group was read.
        bool Read(char const* line);
        // The line without line end; returns its length.
        int Write(char* buffer) const;
    };

    struct SCALE {
        double s[3] = {};
        double u = 0;
        // 1 to 3 once read, 0 when never read, 255 when the line was malformed.
        std::uint8_t n = 0;

        bool Read(char const* line);
        int Write(char* buffer) const;
    };

    struct CrystalInfo {
        CRYST1 cryst;
        SCALE scale[3];

        // The CRYST1 line when a space group was read, then every scale row read.
        void Write(std::FILE* f) const;
    };

    // The records of one residue position under one alternate-location character.
    struct RESIDUE {
        struct AltLocation {
            std::vector<ATOM*> atoms;
            char altLoc = 0;
            char resName[4] = {};
        };
        struct SignedOrder {
            bool operator()(char a, char b) const {
                return static_cast<signed char>(a) < static_cast<signed char>(b);
            }
        };

        ResidueID Position;
        std::map<char, AltLocation, SignedOrder> locations;

        // Files a record; true when it opened the residue.
        bool AddATOM(ATOM* a);
    };

    struct CHAIN {
        char chainID = 0;  // 0 takes the chain of the first record
        // Keyed by the packed position: numbers as unsigned 16 bits, then insertion code.
        std::map<std::uint32_t, RESIDUE> residues;

        explicit CHAIN(char chain = 0) : chainID(chain) {}
        // Files a record; true when it opened a new residue.
        bool AddATOM(ATOM* a);
    };

    std::vector<ATOM*> records;
    std::deque<ATOM> storage;  // owns the records; their addresses never change
    std::map<char, CHAIN, RESIDUE::SignedOrder> chains;
    std::deque<ResidueID> InputResIdSeq;
    CrystalInfo crystal_info;
    // The chains the reader made of segments, under their segment ids: where a file read
    // as a protein leaves the chain column blank, the segment id (columns 73-76) tells
    // its chains apart, and each segment is filed as a chain of its own under a chain
    // character that no chain column of the file holds.
    std::map<char, std::string> segmentChains;

    // What a reading tells of the file beside the records it files.
    struct ReadReport {
        // For a file that gave no record though it holds atom lines, all malformed (each
        // left out with a warning: coordinates that are not numbers, a line cut short):
        // how many and the first one's line; empty for any other file.
        std::string allAtomLinesMalformed;
    };

    // Empty; with a path, the file is read (ReadPDB, without its report: only the chains
    // named in the filter, all for a null or empty filter; HETATM lines on request).
    explicit pdbData(char const* path = nullptr, char const* chainFilter = nullptr,
                     bool readHetatm = false);
    pdbData(pdbData const&) = delete;
    pdbData& operator=(pdbData const&) = delete;

    // Appends the ATOM (and HETATM), CRYST1 and SCALE records of a file up to the end
    // of its first model. Without HETATM lines the file is read as a protein
    // (ResidueRuns.h, HeteroResidues.h): MSE records are taken as the MET records they
    // stand for, and HETATM records of the 20 amino acids in a chain as the ATOM records
    // they stand for; a modified amino acid in a chain (a HETATM residue, or a
    // phosphorylated one written as ATOM records) is named in a warning and listed in
    // `InputResIdSeq` without records; residues with neither an amino acid's name nor a
    // backbone's CA (waters, ions, nucleotides) are not kept, whatever their numbers,
    // and are named in one warning per residue name; chains that only segment ids tell
    // apart are filed apart (`segmentChains`). Read as a protein, a line of an amino acid
    // whose residue number cannot be read raises an error naming the file, the line
    // number and the cause, and so does a line that adds a residue of another name under
    // a position and alternate location already taken, or that brings back a residue
    // read before with an atom it holds already; with HETATM lines (a frame's atoms) such
    // a record is kept in `records` but not grouped. The warnings about malformed lines
    // name the file and the line too, and the report returned tells of a file whose atom
    // lines are all malformed.
    ReadReport ReadPDB(char const* path, char const* chainFilter, bool readHetatm);
    // Appends a copy of a record (without its origin) and files it; true when it opened
    // a new residue.
    bool AddATOM(ATOM const& record);
    // Every record's extra text ends within its buffer.
    void Validate() const;

    // The chain column the residues filed under `chain` were read with: blank for a
    // chain made of a segment, else `chain` itself.
    char WrittenChain(char chain) const;
    // The segment id of the residue at `position` as its first record gives it; empty
    // for none.
    std::string SegmentOf(ResidueID const& position) const;

    // Crystal lines, then the records with a TER line (ATOM::WriteChainEnd) at every
    // change of chain or segment and after the last record, then END; a non-zero chain
    // replaces the chain column of every atom and TER line, else a chain made of a
    // segment is written with the blank chain column it was read with.
    void WritePDB(std::FILE* f, char chain) const;
    void WritePDB(char const* path, char chain) const;

private:
    // Lists a stored record and files it; true when it opened a new residue.
    bool File(ATOM* record);

    std::deque<std::string> sources_;  // the paths read, which the records' origins name
};

// The text form "%c%4hd%c" of a residue position.
std::ostream& operator<<(std::ostream& os, pdbData::ResidueID const& id);
// A residue position as a user writes it, for the program's own sentences: chain, number
// and insertion code ("A 30", "A 30B"; a blank chain is left out).
std::string PositionText(pdbData::ResidueID const& id);
// The record's line.
std::ostream& operator<<(std::ostream& os, pdbData::PDB_RECORD const& record);

// Reads every file matching the wildcard pattern (no HETATM) into `out` under its file
// name; with filters, only files whose lower-cased name has an entry, read with that
// entry's chain filter. Files that fail are reported and skipped. Returns the number stored.
int LoadPDBs(std::map<std::string, orv::rc_ptr<pdbData>>& out, char const* pattern,
             std::map<std::string, std::string> const* filters);

// Reads chain filters, one per line: a word (the lower-cased key) and the rest of the
// line as its value. Returns the number of lines taken.
int LoadPdbChainsFilter(char const* path, std::map<std::string, std::string>& out);

}  // namespace Chemistry
