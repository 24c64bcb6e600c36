// The ATOM records of a file read as a protein, filed into residues. The records of one
// residue that stand one after another (one chain column, segment id, residue number and
// insertion code: a run) are gathered and filed together when the run ends, at the next
// residue's record, a TER line, a HETATM residue that is noted, or the end of the reading.
// - A run with neither an amino acid's name nor a CA atom beside an N or C atom (a water,
//   an ion, a nucleotide written as ATOM records) is no residue the program models: its
//   records are dropped, so that such residues cost what HETATM ones cost and their
//   numbers never clash with the protein's nor refuse the file (hybrid-36 numbers beyond
//   9999, blank ones), and they are named in one warning per residue name. A residue
//   that is modelled needs a number the reader takes: the file is refused naming the
//   line.
// - Where the chain column is blank, the segment id (columns 73-76) tells chains apart,
//   as simulation packages write them: each segment is filed as a chain of its own
//   (pdbData::segmentChains), under the last letter or digit of its id when no chain
//   column of the file holds it, else under the first letter or digit that none holds; a
//   note names it once the file is read. A chain column met after a segment took its
//   character moves the segment to another, so that the order of the chains in the file
//   makes no difference.
// - A run that brings back a residue read before with an atom that residue holds already
//   under the same alternate location is a second residue that cannot be told apart from
//   the first, and so is a run of another name under a taken position and alternate
//   location: the file is refused, naming the line.
#pragma once

#include "HeteroResidues.h"
#include "pdbIO.h"

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Chemistry {

class ResidueRuns {
public:
    // Files a record of a residue into the data read, listing the residue in
    // `InputResIdSeq` when the record opened it.
    using FileRecord = std::function<void(pdbData::ATOM const&)>;

    // Files into `pdb` through `file`; `path` is the file read, as messages name it.
    // `chained` learns of every run filed (AtomRecord) or dropped (ChainEnded), in file
    // order. The chains made of segments are kept here while the file is read, from
    // those `pdb` holds already.
    ResidueRuns(pdbData& pdb, char const* path, ChainedHeteroResidues& chained, FileRecord file);
    // A reading that an error ended keeps the records read before the error: the run
    // read so far is filed, as far as it can be. The chains made of segments are handed
    // to `pdb` (pdbData::segmentChains), whether or not the reading ended in an error.
    ~ResidueRuns();
    ResidueRuns(ResidueRuns const&) = delete;
    ResidueRuns& operator=(ResidueRuns const&) = delete;

    // A residue number the reader cannot take: the text of columns 23-26 and why.
    struct UnreadNumber {
        std::string columns;  // empty for a number that is read
        std::string reason;
    };

    // A record read (its number 0 when `unread` says it cannot be read): a new run begins
    // when it belongs to another residue than the run before, which is then filed or
    // dropped.
    void Add(pdbData::ATOM const& record, UnreadNumber const& unread = {});
    // The run read so far is filed or dropped.
    void End();

    // The chain a record's residue is filed under: its chain column, or for a blank one
    // the chain of its segment (given here when new). A chain column that holds the chain
    // given to a segment before moves the segment to another chain, but for a HETATM
    // record, whose residue is read only where it proves one of that chain (a ligand
    // never is).
    char ChainOf(pdbData::ATOM const& record);

    // One warning per residue name of the runs dropped, naming the first of them.
    void ReportLeftOut() const;
    // One note per segment read as a chain, naming the chain.
    void ReportSegments() const;

private:
    struct LeftOut {
        std::string name;
        unsigned count;
        std::string first;  // its position as the file writes it
        std::size_t line;
    };

    bool SameResidue(pdbData::ATOM const& record, UnreadNumber const& unread) const;
    void FileRun();
    char SegmentChain(std::string const& segment, std::size_t line);
    // The character a segment's chain takes: the last of its id when free, else the first
    // free one; raises an error text naming the line when none is left.
    char FreeChain(std::string const& segment, std::size_t line) const;
    // Files the residues of the segment given chain `from` under a free chain instead.
    void MoveSegment(char from, std::size_t line);

    pdbData& pdb_;
    char const* path_;
    ChainedHeteroResidues& chained_;
    FileRecord file_;
    std::map<char, std::string> segment_chains_;  // the segment ids under the chains made of them
    std::vector<pdbData::ATOM> run_;
    UnreadNumber run_number_;  // of the run's records
    std::set<char> columns_;  // the chain characters the chain columns read so far hold
    std::vector<LeftOut> left_out_;
    std::map<std::string, std::size_t> left_out_names_;  // index into left_out_
    std::map<std::string, std::size_t> segment_lines_;    // the first line of each segment read as a chain
};

}  // namespace Chemistry
