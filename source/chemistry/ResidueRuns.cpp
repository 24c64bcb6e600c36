/*
 * Gathers consecutive atom records of one residue and passes them on together once the run closes.
 * Add collects records and hands a finished run to FileRun, which either counts it as left out or
 * settles its chain, checks it against the residues already in the data and sends each record
 * through the file callback. ChainOf, SegmentChain, FreeChain and MoveSegment share the
 * segment-to-chain map, which can change until the last run is filed. The owner therefore calls
 * End, or lets the destructor do it, before relying on the chains, and the two reports read what
 * the runs left behind.
 */
#include "ResidueRuns.h"

#include "CmnDef.h"
#include "InputWarning.h"
#include "Text.h"
#include "aaResType.h"
#include "TextStream.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace Chemistry {

namespace {

constexpr char kUnit[] = "pdbIO";

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// A residue name or segment id without its blanks.
std::string Trimmed(char const* text) { return std::string(orv::WithoutOuterBlanks(text)); }

bool IsAlphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The characters a segment's chain may take after its own: letters, then digits.
constexpr char kChainCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A run the program models: an amino acid's name, or a C-alpha atom beside an N or a C
// (an unknown residue on a backbone). A calcium ion named " CA " is none.
bool AminoAcid(std::vector<pdbData::ATOM> const& run) {
    bool alpha = false, neighbour = false;
    for (pdbData::ATOM const& record : run) {
        // One recognised name settles the question for the whole run, so a residue of a known type
        // needs no backbone atoms to be kept.
        if (ResidueType(record.resName, false).Code != ResidueType::Unknown) return true;
        alpha = alpha || std::strcmp(record.name, " CA ") == 0;
        neighbour = neighbour || std::strcmp(record.name, " N  ") == 0 || std::strcmp(record.name, " C  ") == 0;
    }
    return alpha && neighbour;
}

}  // namespace

ResidueRuns::ResidueRuns(pdbData& pdb, char const* path, ChainedHeteroResidues& chained, FileRecord file)
    : pdb_(pdb), path_(path), chained_(chained), file_(std::move(file)), segment_chains_(pdb.segmentChains) {}

ResidueRuns::~ResidueRuns() {
    try {
        End();
    } catch (char const*) {
        // The error that ended the reading is the one reported.
    }
    // Handed over after End, because filing the last run can still give a segment a chain or move
    // one.
    pdb_.segmentChains = std::move(segment_chains_);
}

bool ResidueRuns::SameResidue(pdbData::ATOM const& record, UnreadNumber const& unread) const {
    pdbData::ATOM const& first = run_.front();
    // Unreadable numbers come in as number 0, so the column text is compared too; otherwise two
    // neighbouring residues with different unreadable numbers would merge into one run.
    return record.res_pos == first.res_pos && unread.columns == run_number_.columns &&
           std::strcmp(record.segment, first.segment) == 0;
}

void ResidueRuns::Add(pdbData::ATOM const& record, UnreadNumber const& unread) {
    // The finished run is filed before this record's chain column is noted. If that column later
    // claims a character a segment has just taken, ChainOf moves the segment.
    if (!run_.empty() && !SameResidue(record, unread)) FileRun();
    // A blank column with a segment id is not noted as a chain, since such a record goes to the
    // chain of its segment.
    if (record.res_pos.chainID != ' ' || IsBlank(record.segment)) columns_.insert(record.res_pos.chainID);
    if (run_.empty()) run_number_ = unread;
    run_.push_back(record);
}

void ResidueRuns::End() {
    // FileRun empties the run, so a second End, such as the destructor's after an explicit one,
    // does nothing.
    if (!run_.empty()) FileRun();
}

char ResidueRuns::FreeChain(std::string const& segment, std::size_t line) const {
    auto const free = [this](char c) {
        // Three sources are needed: columns already seen, even those of runs that were dropped or
        // are not filed yet, chains already in the data, and characters given to segments that may
        // have no residue filed so far.
        return columns_.count(c) == 0 && pdb_.chains.count(c) == 0 && segment_chains_.count(c) == 0;
    };
    // Segment PROA takes A when A is free. When A is taken the scan below starts at A again and
    // gives, say, B.
    if (!segment.empty() && IsAlphanumeric(segment.back()) && free(segment.back())) return segment.back();
    for (char const c : std::string_view(kChainCharacters))
        if (free(c)) return c;
    ORV_RAISE(kUnit, "Line " << line << " of the PDB file \"" << path_ << "\" cannot be read: its chain column is "
                             << "blank and its segment " << segment << " would be one chain more than the "
                             << sizeof kChainCharacters - 1 << " letters and digits a chain is named by");
}

char ResidueRuns::SegmentChain(std::string const& segment, std::size_t line) {
    // The map runs from chain to segment, so the id is searched among its values; a segment met
    // again thus keeps its chain, and its first line is not overwritten.
    for (auto const& [chain, id] : segment_chains_)
        if (id == segment) return chain;
    char const chain = FreeChain(segment, line);
    segment_chains_[chain] = segment;
    segment_lines_[segment] = line;
    return chain;
}

// Renaming a chain means changing each place that stores its character: the segment map, the
// chain's key and id, its residues and atoms, the input sequence and the hetero residue tracker.
// Leaving one out would split the chain between two names.
void ResidueRuns::MoveSegment(char from, std::size_t line) {
    std::string const segment = segment_chains_.at(from);
    segment_chains_.erase(from);
    // The chain column that claims `from` is among the columns read: the segment takes
    // another character, as it would have had the column come first.
    char const to = FreeChain(segment, line);
    segment_chains_[to] = segment;
    // Taking the map node out lets its key change without copying the chain.
    auto chain = pdb_.chains.extract(from);
    chain.key() = to;
    pdbData::CHAIN& moved = chain.mapped();
    moved.chainID = to;
    // Residues are keyed by the hash code of their position, and the chain is part of that
    // position, so the map is rebuilt with keys computed after the change.
    std::map<std::uint32_t, pdbData::RESIDUE> residues;
    for (auto& [key, residue] : moved.residues) {
        residue.Position.chainID = to;
        for (auto& [altLoc, location] : residue.locations)
            for (pdbData::ATOM* atom : location.atoms) atom->res_pos.chainID = to;
        residues.emplace(residue.Position.HashCode(), std::move(residue));
    }
    moved.residues = std::move(residues);
    pdb_.chains.insert(std::move(chain));
    for (pdbData::ResidueID& id : pdb_.InputResIdSeq)
        if (id.chainID == from) id.chainID = to;
    chained_.MoveChain(from, to);
}

void ResidueRuns::ReportSegments() const {
    for (auto const& [chain, segment] : segment_chains_)
        orv::get_printf_ptr()("\nSegment %s of %s (a blank chain column, from line %zu) is read as chain %c\n",
                              segment.c_str(), path_, segment_lines_.at(segment), chain);
}

char ResidueRuns::ChainOf(pdbData::ATOM const& record) {
    char const column = record.res_pos.chainID;
    std::size_t const line = record.origin.line;
    if (column == ' ' && !IsBlank(record.segment)) return SegmentChain(Trimmed(record.segment), line);
    // A chain column that claims the chain a segment was given before: the segment moves to
    // another (a ligand's never does: it is read only where it proves one of its chain).
    if (segment_chains_.count(column) != 0 && !record.isHetatm) MoveSegment(column, line);
    return column;
}

void ResidueRuns::FileRun() {
    std::vector<pdbData::ATOM> run;
    // The run is taken out of the member first, so an error raised below leaves nothing for the
    // destructor's End to file a second time.
    run.swap(run_);
    UnreadNumber const number = std::move(run_number_);
    run_number_ = {};
    pdbData::ATOM const& first = run.front();
    if (!AminoAcid(run)) {
        chained_.ChainEnded();
        std::string const name = Trimmed(first.resName);
        // The index offered is the one the next entry will get. The first HOH run might create
        // entry 0 with count 0, raised to 1 below; a second HOH run finds entry 0 and raises it to
        // 2.
        auto const [entry, created] = left_out_names_.try_emplace(name, left_out_.size());
        if (created) {
            std::ostringstream position;
            // An unreadable number is stored as 0, so the warning shows the text of the columns
            // instead.
            if (number.columns.empty()) position << first.res_pos;
            else position << first.res_pos.chainID << number.columns << first.res_pos.iCode;
            left_out_.push_back({name, 0, position.str(), first.origin.line});
        }
        ++left_out_[entry->second].count;
        return;
    }
    // Checked only after the amino acid test, so an unreadable number on a dropped run does not
    // stop the reading.
    if (!number.columns.empty())
        ORV_RAISE(kUnit, "Line " << first.origin.line << " of the PDB file \"" << path_ << "\" cannot be read: "
                                 << number.reason);
    // The key comes from the record as read, before a segment's chain replaces its blank column.
    chained_.AtomRecord(ChainKey(first));
    char const chain = ChainOf(first);
    pdbData::ResidueID position = first.res_pos;
    position.chainID = chain;
    // Looked up afresh on each call, because filing a record of this run may create the residue.
    auto const filed = [this, &position]() -> pdbData::RESIDUE const* {
        auto const c = pdb_.chains.find(position.chainID);
        if (c == pdb_.chains.end()) return nullptr;
        auto const residue = c->second.residues.find(position.HashCode());
        return residue == c->second.residues.end() ? nullptr : &residue->second;
    };
    // The atoms the residue holds from runs before, by location and name, with their lines.
    std::map<std::pair<char, std::string>, std::size_t> before;
    if (pdbData::RESIDUE const* residue = filed())
        for (auto const& [altLoc, location] : residue->locations)
            for (pdbData::ATOM const* atom : location.atoms) before.try_emplace({altLoc, atom->name}, atom->origin.line);
    for (pdbData::ATOM& record : run) {
        record.res_pos.chainID = chain;
        std::size_t const line = record.origin.line;
        if (pdbData::RESIDUE const* residue = filed()) {
            auto const location = residue->locations.find(record.altLoc);
            // Runs are not split by residue name, so this also catches a change of name within one
            // run. With SER held under location A, a THR record under A is refused, while one
            // under B passes.
            if (location != residue->locations.end() && std::strcmp(location->second.resName, record.resName) != 0)
                ORV_RAISE(kUnit, "Line " << line << " of the PDB file \"" << path_ << "\" cannot be read: residue "
                                         << position << " already holds atoms of " << location->second.resName
                                         << " under the same alternate location, and this line adds " << record.resName
                                         << " (two residues need numbers or insertion codes of their own)");
        }
        // A residue may come back with atoms it lacks: if an earlier run gave N and CA, a later CB
        // is added, but a second CA under the same location is refused.
        if (auto const held = before.find({record.altLoc, record.name}); held != before.end())
            ORV_RAISE(kUnit, "Line " << line << " of the PDB file \"" << path_ << "\" cannot be read: residue "
                                     << position << " (" << record.resName << ") comes again after other residues, "
                                     << "with its atom '" << record.name << "', which line " << held->second
                                     << " gave already (residues are told apart by chain, number and insertion code, "
                                     << "and by segment id where the chain column is blank)");
        file_(record);
    }
}

void ResidueRuns::ReportLeftOut() const {
    for (LeftOut const& residues : left_out_) {
        orv::TextStream text;
        text << "\nWarning: " << pdbData::LineOrigin{path_, residues.line}.Text() << ": ";
        if (residues.count == 1)
            text << "residue \"" << residues.first << "\" (" << residues.name
                 << ") will be ignored because it is not an amino acid\n";
        else
            text << residues.count << " residues named " << residues.name << " (the first \"" << residues.first
                 << "\", on this line) will be ignored because they are not amino acids\n";
        PrintInputWarning(text.str());
    }
}

}  // namespace Chemistry
