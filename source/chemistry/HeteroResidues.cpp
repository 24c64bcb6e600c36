/*
 * Finds the hetero residues that belong to a protein chain. While records are read, Note collects
 * what is known of each residue, and AtomRecord and ChainEnded track whether atoms of one chain
 * surround it. Resolve needs the finished records: it picks residues written as atoms, lying
 * inside a chain or bonded to a neighbour, and merges them into the residue order. It returns the
 * records of those that are amino acids and prints a warning for the others.
 */
#include "HeteroResidues.h"

#include "Elements.h"
#include "InputWarning.h"
#include "PointCells.h"
#include "RecordAtomName.h"
#include "Text.h"
#include "aaResType.h"
#include "TextStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Chemistry {

namespace {

// A peptide bond: C-N between 1.0 and 1.5 A, as the protein joins its residues.
constexpr double kShortestBond = 1.0;
constexpr double kLongestBond = 1.5;

// The atom name of a record without its blanks.
std::string_view BareName(pdbData::ATOM const& record) { return orv::WithoutOuterBlanks(record.name); }

// A peptide-bond atom's place and the residue it belongs to.
struct BondAtom {
    double x, y, z;
    std::uint32_t owner;
};

// Bond atoms in cells of the longest bond's size, so that a bond partner lies in one of
// the 27 cells around a point.
class BondAtoms {
public:
    void Add(double x, double y, double z, std::uint32_t owner) { cells_.Add(x, y, z, BondAtom{x, y, z, owner}); }

    // Whether an atom of another owner lies at a bond's length from (x, y, z).
    bool Bonded(double x, double y, double z, std::uint32_t owner) const {
        bool bonded = false;
        cells_.ForEachNear(x, y, z, [&](BondAtom const& e) {
            // The visitor has no way to stop the walk, so after a hit the remaining atoms are
            // passed over; otherwise a later one would overwrite the result.
            if (bonded || e.owner == owner) return;
            double const squared = (e.x - x) * (e.x - x) + (e.y - y) * (e.y - y) + (e.z - z) * (e.z - z);
            bonded = squared >= kShortestBond * kShortestBond && squared <= kLongestBond * kLongestBond;
        });
        return bonded;
    }

private:
    orv::PointCells<BondAtom> cells_{kLongestBond};
};

// Whether an atom can be one of the amino acid's: one of the backbone, a hydrogen, or a
// side-chain atom of an element its side chain holds. A residue named like an amino acid
// (HSE, as a force field names a histidine) that holds a side-chain atom of another
// element (the PDB's homoserine HSE: its OD) is another residue.
bool AtomOfTheAminoAcid(pdbData::ATOM const& record, ResidueType const& type) {
    // Indexed by ResidueType::Code, so the order must follow the codes. Each letter is an element
    // symbol; the empty text allows no side-chain atom but hydrogen or one of unknown element.
    static char const* const kSideChainElements[ResidueType::NumberOfTypes] = {
        "CN", "CNO", "CO", "CS", "CNO", "CO", "CN", "C", "C", "CN",
        "CS", "C",   "C",  "CO", "CO",  "CN", "CO", "C", "C", ""};
    std::string_view const name = BareName(record);
    for (std::string_view const backbone : {"N", "CA", "C", "O", "OXT", "OT1", "OT2", "OC1", "OC2", "O1", "O2"})
        if (name == backbone) return true;
    ElementInfo const* const element = RecordElement(record);
    if (element->tag == 0 || element->tag == ElementInfo::H->tag) return true;
    std::string_view const symbol(element->symbol);
    // The length test keeps a two-letter symbol such as "Se" from passing by its first letter.
    return symbol.size() == 1 && std::strchr(kSideChainElements[type.Code], symbol[0]) != nullptr;
}

}  // namespace

// Turns a record of selenomethionine into one of methionine, where the selenium atom takes the
// name and element of the sulfur SD. The copied lengths include the terminating zero. Any other
// residue is left untouched and gives false.
bool ReadAsMethionine(pdbData::ATOM& record) {
    if (std::strcmp(record.resName, "MSE") != 0) return false;
    std::memcpy(record.resName, "MET", 4);
    record.isHetatm = false;
    if (BareName(record) == "SE") {
        std::memcpy(record.name, " SD ", 5);
        std::memcpy(record.element, " S", 3);
    }
    return true;
}

bool PhosphorylatedAminoAcid(pdbData::ATOM const& record) {
    return ResidueType(record.resName, false).isPhosphorylated();
}

// Starts with the chain letter and so is never empty, which leaves the empty text free to mean "no
// chain" in last_chain_.
std::string ChainKey(pdbData::ATOM const& record) { return record.res_pos.chainID + std::string(record.segment); }

// Settles the residues noted since the last chain atom. Each of them followed last_chain_, so if
// this atom has the same key they lie between two atoms of one chain and count as inside. The
// comparison needs the old key, which is therefore replaced last.
void ChainedHeteroResidues::AtomRecord(std::string const& chain) {
    for (std::uint32_t const key : waiting_) {
        Residue& residue = residues_.at(key);
        residue.inside = residue.inside || chain == last_chain_;
    }
    waiting_.clear();
    last_chain_ = chain;
}

void ChainedHeteroResidues::ChainEnded() {
    // A residue still waiting can no longer become inside, and one noted after the end has no
    // chain to follow.
    waiting_.clear();
    last_chain_.clear();
}

void ChainedHeteroResidues::Note(pdbData::ATOM const& record, std::string const& chain, std::size_t residues_before) {
    auto [entry, created] = residues_.try_emplace(record.res_pos.HashCode());
    Residue& residue = entry->second;
    if (created) {
        residue.position = record.res_pos;
        std::memcpy(residue.name, record.resName, sizeof residue.name);
        residue.line = record.origin.line;
        residue.residues_before = residues_before;
        residue.written_as_atoms = !record.isHetatm;
        residue.amino_acid = record.isHetatm && !PhosphorylatedAminoAcid(record) &&
                             ResidueType(record.resName, false).Code != ResidueType::Unknown;
    }
    // after_chain makes a residue wait only once, however many records it has.
    if (!last_chain_.empty() && chain == last_chain_ && !residue.after_chain) {
        residue.after_chain = true;
        waiting_.push_back(entry->first);
    }
    // One foreign atom disqualifies the residue for good: amino_acid is set only at creation, so
    // the records collected so far are dropped and later ones are not kept.
    if (residue.amino_acid && !AtomOfTheAminoAcid(record, ResidueType(record.resName, false))) {
        residue.amino_acid = false;
        residue.records.clear();
    }
    if (residue.amino_acid) {
        residue.records.push_back(record);
        residue.records.back().isHetatm = false;
    }
    std::string_view const name = BareName(record);
    Point const point{record.x, record.y, record.z};
    // The first location's atom of each name.
    if (name == "N" && !residue.has_N) {
        residue.has_N = true;
        residue.N = point;
    } else if (name == "C" && !residue.has_C) {
        residue.has_C = true;
        residue.C = point;
    } else if (name == "CA") {
        residue.has_CA = true;
    }
}

std::vector<pdbData::ATOM> ChainedHeteroResidues::Resolve(pdbData& pdb, char const* path) const {
    std::vector<Residue const*> candidates;
    for (auto const& [key, residue] : residues_) {
        // Hetero residues that are no amino acid need a whole backbone of N, CA and C to stay, so
        // ions and most ligands drop out here.
        if (!residue.written_as_atoms && !residue.amino_acid && !(residue.has_N && residue.has_CA && residue.has_C))
            continue;
        auto const chain = pdb.chains.find(residue.position.chainID);
        if (chain != pdb.chains.end() && chain->second.residues.count(key) > 0) continue;
        candidates.push_back(&residue);
    }
    if (candidates.empty()) return {};

    BondAtoms nitrogens, carbons;
    for (pdbData::ATOM const* record : pdb.records) {
        std::string_view const name = BareName(*record);
        if (name == "N") nitrogens.Add(record->x, record->y, record->z, record->res_pos.HashCode());
        if (name == "C") carbons.Add(record->x, record->y, record->z, record->res_pos.HashCode());
    }
    // Candidates join the search as well, so two modified residues in a row can be found through
    // the bond between them.
    for (Residue const* residue : candidates) {
        std::uint32_t const owner = residue->position.HashCode();
        if (residue->has_N) nitrogens.Add(residue->N.x, residue->N.y, residue->N.z, owner);
        if (residue->has_C) carbons.Add(residue->C.x, residue->C.y, residue->C.z, owner);
    }

    std::vector<Residue const*> chained;
    for (Residue const* residue : candidates) {
        std::uint32_t const owner = residue->position.HashCode();
        if (residue->written_as_atoms || residue->inside ||
            (residue->has_C && nitrogens.Bonded(residue->C.x, residue->C.y, residue->C.z, owner)) ||
            (residue->has_N && carbons.Bonded(residue->N.x, residue->N.y, residue->N.z, owner)))
            chained.push_back(residue);
    }
    if (chained.empty()) return {};
    // The candidates come in the order of their hash keys, but the merge below looks only at the
    // front of the list and needs file order.
    std::sort(chained.begin(), chained.end(), [](Residue const* a, Residue const* b) { return a->line < b->line; });

    std::vector<pdbData::ATOM> read;
    std::deque<pdbData::ResidueID> order;
    std::size_t next = 0;
    // A residue with residues_before 2 goes in when i is 2, ahead of the third entry. The extra
    // round at i equal to the size takes the residues that follow the last entry.
    for (std::size_t i = 0; i <= pdb.InputResIdSeq.size(); ++i) {
        for (; next < chained.size() && chained[next]->residues_before == i; ++next) {
            Residue const& residue = *chained[next];
            order.push_back(residue.position);
            // An amino acid's records go back to the caller; any other residue keeps its place in
            // the order but gives only a warning.
            if (residue.amino_acid) {
                read.insert(read.end(), residue.records.begin(), residue.records.end());
                continue;
            }
            orv::TextStream text;
            text << "\nWarning: " << pdbData::LineOrigin{path, residue.line}.Text() << ": residue " << residue.position
                 << " (" << residue.name << ") is a modified amino acid in its chain, which is not modelled: it is "
                 << "left out of the model\n";
            PrintInputWarning(text.str());
        }
        if (i < pdb.InputResIdSeq.size()) order.push_back(pdb.InputResIdSeq[i]);
    }
    pdb.InputResIdSeq = std::move(order);
    return read;
}

// The key is a hash of the position, chain letter included. Changing the letter in place would
// leave entries under their old keys, so the map is rebuilt.
void ChainedHeteroResidues::MoveChain(char from, char to) {
    std::map<std::uint32_t, Residue> residues;
    for (auto& [key, residue] : residues_) {
        if (residue.position.chainID == from) {
            residue.position.chainID = to;
            for (pdbData::ATOM& record : residue.records) record.res_pos.chainID = to;
        }
        residues.emplace(residue.position.HashCode(), std::move(residue));
    }
    residues_ = std::move(residues);
    // Waiting keys must change along with the map, or residues_.at in AtomRecord would throw for a
    // moved residue.
    for (std::uint32_t& key : waiting_) {
        pdbData::ResidueID id(key);
        if (id.chainID == from) id.chainID = to;
        key = id.HashCode();
    }
}

}  // namespace Chemistry
