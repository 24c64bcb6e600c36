/*
 * Holds residues and links them into chains and closed rings by testing which ones can bond as
 * they are added. Each linked residue is reachable from a start: open chains from the N-terminus
 * set, rings from one representative in the loop set. Two spatial indexes, one of chain starts and
 * one of chain ends, mirror the terminus sets so that a new residue is tested only against ends
 * near it. A separate index by PDB position serves the lookups of residues and atoms. Adding,
 * removing and moving residues must keep all of these in step, while writing and matching against
 * PDB records only read them.
 */
#include "Protein.h"

#include "CmnDef.h"
#include "RecordAtomName.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Chemistry {

// Chain decides first, then residue number, then insertion code, so chain B residue 5 sorts after
// chain A residue 100. Two residues at the same position are told apart by address, which lets a
// set with this order hold both; std::less is used because plain < on unrelated pointers has no
// guaranteed order.
bool Protein::ResiduesOrder::operator()(Residue const* a, Residue const* b) const {
    int const difference = a->pdbPos - b->pdbPos;
    if (difference != 0) return difference < 0;
    return std::less<Residue const*>()(a, b);
}

// A null path gives an empty protein.
Protein::Protein(char const* path) {
    if (path == nullptr) return;
    pdbData const pdb(path, nullptr, false);
    Add(pdb, nullptr);
}

Protein::~Protein() { Clear(); }

void Protein::Add(pdbData const& pdb, ICustomAtomsFilter const* filter) {
    for (auto const& entry : pdb.chains) Add(entry.second, filter);
}

void Protein::Add(pdbData::CHAIN const& chain, ICustomAtomsFilter const* filter) {
    for (auto const& entry : chain.residues) {
        auto residue = std::make_unique<Residue>();
        if (residue->Init(entry.second, ' ', filter) == 0) continue;
        // Ownership is recorded before the unique_ptr lets go. If the insert throws, the pointer
        // still frees the residue; if the later Add throws, the residue is still in f_owned and
        // Clear deletes it.
        f_owned.insert(residue.get());
        Add(residue.release(), 1);
    }
}

// Makes first and second neighbours of each other. A former partner on either side loses its link
// back, so a link is mutual or absent; the walks along chains rely on this.
void Protein::Link(Residue* first, Residue* second) {
    Residue*& oldNext = first->Neighbors.next_;
    if (oldNext != nullptr && oldNext != second) oldNext->Neighbors.previous_ = nullptr;
    Residue*& oldPrevious = second->Neighbors.previous_;
    if (oldPrevious != nullptr && oldPrevious != first) oldPrevious->Neighbors.next_ = nullptr;
    first->Neighbors.next_ = second;
    second->Neighbors.previous_ = first;
}

void Protein::Unlink(Residue* residue) { residue->DetachFromNeighbors(); }

// Mode 1 takes the first bonding candidate in position order. Any other mode tries them all and
// raises the assertion when a second one bonds as well. Returns null when none does.
Residue* Protein::FirstThatBonds(Residue* residue, ChainEnds const& ends, bool asPredecessor, char mode,
                                 char const* message, char const* condition) const {
    // Only the ends filed near the residue's atoms can bond to it; they are tried in
    // position order, as the whole terminus set would be.
    std::vector<Residue*> candidates;
    ends.Collect(*residue, candidates);
    std::sort(candidates.begin(), candidates.end(), ResiduesOrder());
    // A residue collected more than once would look like a second bonding partner. Sorting has put
    // equal pointers side by side, so unique removes them.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    Residue* found = nullptr;
    for (Residue* candidate : candidates) {
        bool const bonds = asPredecessor ? candidate->CanPrecede(residue) : residue->CanPrecede(candidate);
        if (!bonds) continue;
        if (mode == 1) return candidate;
        ORV_ASSERT_AS(found == nullptr, condition, "Proteins", message);
        found = candidate;
    }
    return found;
}

// Walks both ways in step and gives up when either side runs out, so the cost follows the shorter
// side: with one residue before R and 500 after it, a single step settles that there is no ring.
bool Protein::ClosesRing(Residue* R) {
    Residue* forward = R->Neighbors.Next();
    Residue* backward = R->Neighbors.Previous();
    while (forward != nullptr && backward != nullptr) {
        if (forward == R || backward == R) return true;
        forward = forward->Neighbors.Next();
        backward = backward->Neighbors.Previous();
    }
    return false;
}

// The set and the spatial index change together: if filing in the index throws, the set entry is
// taken back. False means the residue was already a chain start.
bool Protein::EnterNTerms(Residue* residue) {
    if (!f_residues.NTerms.insert(residue).second) return false;
    try {
        f_starts.Insert(residue);
    } catch (...) {
        f_residues.NTerms.erase(residue);
        throw;
    }
    return true;
}

bool Protein::EnterCTerms(Residue* residue) {
    if (!f_residues.CTerms.insert(residue).second) return false;
    try {
        f_ends.Insert(residue);
    } catch (...) {
        f_residues.CTerms.erase(residue);
        throw;
    }
    return true;
}

bool Protein::LeaveNTerms(Residue* residue) {
    if (f_residues.NTerms.erase(residue) == 0) return false;
    f_starts.Erase(residue);
    return true;
}

bool Protein::LeaveCTerms(Residue* residue) {
    if (f_residues.CTerms.erase(residue) == 0) return false;
    f_ends.Erase(residue);
    return true;
}

// Mode 0 only registers the residue: no bonds are sought and it enters neither terminus set. With
// another mode it is linked to the partners found, and becomes a chain end on each side without
// one. The residue is not added to f_owned, so the caller keeps ownership unless it recorded it
// there. Adding a residue already present does nothing.
void Protein::Add(Residue* R, char mode) {
    if (!f_residues.All.insert(R).second) return;
    // Whatever takes memory is done before the links change, and undone should a later
    // step fail: the residue joins the protein whole, or leaves it as it was.
    auto indexed = f_index.end();
    bool enteredC = false;
    bool enteredN = false;
    try {
        Residue* successor = nullptr;
        Residue* predecessor = nullptr;
        if (mode != 0) {
            successor = FirstThatBonds(R, f_starts, false, mode,
                                       "Amino acid residue is eligable for two peptide bonds via the same carbon atom",
                                       "N_term == f_residues.NTerms.end()");
            predecessor = FirstThatBonds(R, f_ends, true, mode,
                                         "Amino acid residue is eligable for two peptide bonds via the same nitrogen atom",
                                         "C_term == f_residues.CTerms.end()");
        }
        indexed = f_index.emplace(R->pdbPos, R);
        // Room for the entry of the ring the residue may close.
        ResidueSet ring;
        if (successor != nullptr && predecessor != nullptr) ring.insert(R);
        if (mode != 0 && successor == nullptr) enteredC = EnterCTerms(R);
        if (mode != 0 && predecessor == nullptr) enteredN = EnterNTerms(R);

        // The successor now has a predecessor and stops being a chain start; below, the
        // predecessor likewise stops being a chain end.
        if (successor != nullptr) {
            Link(R, successor);
            LeaveNTerms(successor);
        }
        if (predecessor != nullptr) {
            Link(predecessor, R);
            LeaveCTerms(predecessor);
        }
        if (successor != nullptr && predecessor != nullptr && ClosesRing(R)) {
            // The chain from R came back to R: the ring's first residue in position
            // order stands for it.
            Residue* first = R;
            // With 5, 6 and 7 in a ring closed by adding 6, the walk visits 7, then 5, then
            // returns to 6, and 5 is registered.
            for (Residue* r = R->Neighbors.Next(); r != nullptr; r = r->Neighbors.Next()) {
                if (r == R) {
                    // The node allocated earlier is reused, so registering the ring needs no
                    // memory after the links have changed. Its value may be altered only while it
                    // is outside a set.
                    auto entry = ring.extract(ring.begin());
                    entry.value() = first;
                    f_residues.Loops.insert(std::move(entry));
                    break;
                }
                if (ResiduesOrder()(r, first)) first = r;
            }
        }
    } catch (...) {
        // The flags and the iterator tell which steps were completed, so only those are undone.
        if (enteredN) LeaveNTerms(R);
        if (enteredC) LeaveCTerms(R);
        if (indexed != f_index.end()) f_index.erase(indexed);
        f_residues.All.erase(R);
        throw;
    }
}

void Protein::RemoveResidue(Residue* R) {
    if (R == nullptr || f_residues.All.erase(R) == 0) return;
    Residue* const prev_residue = R->Neighbors.Previous();
    Residue* const next_residue = R->Neighbors.Next();

    // The condition also does work: when R itself stands for the ring, Loops.erase(R) removes the
    // entry and the walk is skipped. Either way the ring stops being registered, because removing
    // R opens it into a chain.
    if (!f_residues.Loops.empty() && prev_residue != nullptr && f_residues.Loops.erase(R) == 0 && ClosesRing(R)) {
        // R lies on a ring whose entry is another residue: found walking backwards.
        for (Residue* r = prev_residue; r != nullptr; r = r->Neighbors.Previous()) {
            ORV_ASSERT(r != R, "Proteins", "Integrity fault: unregistered loop");
            if (f_residues.Loops.erase(r) > 0) break;
        }
    }

    // A residue added without linking has no links and is in neither terminus list.
    bool const registeredOnly = prev_residue == nullptr && next_residue == nullptr &&
                                f_residues.NTerms.count(R) == 0 && f_residues.CTerms.count(R) == 0;
    if (!registeredOnly) {
        // The assertion conditions perform the updates. On a side without a neighbour R gives up
        // its terminus entry; on the other the neighbour becomes a new end. Taking one residue out
        // of a ring of two makes the remaining one both a start and an end.
        if (prev_residue == nullptr)
            ORV_ASSERT_AS(LeaveNTerms(R), "f_residues.NTerms.erase(R) > 0", "Proteins", "Integrity fault");
        else
            ORV_ASSERT_AS(EnterCTerms(prev_residue), "f_residues.CTerms.insert(prev_residue).second", "Proteins",
                          "prev_residue could not be a C-term");
        if (next_residue == nullptr)
            ORV_ASSERT_AS(LeaveCTerms(R), "f_residues.CTerms.erase(R) > 0", "Proteins", "Integrity fault");
        else
            ORV_ASSERT_AS(EnterNTerms(next_residue), "f_residues.NTerms.insert(next_residue).second", "Proteins",
                          "next_residue could not be a N-term");
    }
    Unlink(R);

    // Several residues may share a position, so the entry is matched by pointer. It is looked up
    // under the current pdbPos, which therefore must not change while the residue is registered.
    auto [begin, end] = f_index.equal_range(R->pdbPos);
    for (auto entry = begin; entry != end; ++entry) {
        if (entry->second == R) {
            f_index.erase(entry);
            break;
        }
    }
    if (f_owned.erase(R) > 0) delete R;
}

// Demands a unique position: a second residue there raises the assertion. GetResidues is the
// lookup that accepts duplicates.
Residue* Protein::FindResidue(pdbData::ResidueID const& search_pos) const {
    auto r = f_index.lower_bound(search_pos);
    if (r == f_index.end() || r->first != search_pos) return nullptr;
    Residue* const ret = r->second;
    ORV_ASSERT(ret->pdbPos == search_pos, "Proteins", "Data integrity fault");
    ++r;
    if (r != f_index.end())
        ORV_ASSERT(r->second->pdbPos != search_pos, "Proteins", "Residue with specified PDB position is not unique");
    return ret;
}

std::uint16_t Protein::GetResidues(pdbData::ResidueID const& pdb_pos, std::list<Residue const*>& out) const {
    std::uint16_t count = 0;
    auto [r, end] = f_index.equal_range(pdb_pos);
    for (; r != end; ++r) {
        ORV_ASSERT(r->second->pdbPos == pdb_pos, "Proteins", "Data integrity fault");
        out.push_back(r->second);
        ++count;
    }
    return count;
}

// Null when the residue, the conformation for the record's alternate location, or a usable atom
// name is not found. A position shared by two residues raises the assertion in FindResidue
// instead.
Atom* Protein::LocateAtom(pdbData::ATOM const& record) const {
    Residue const* residue = FindResidue(record.res_pos);
    if (residue == nullptr) return nullptr;
    orv::rc_ptr<ResidueRotamer> const* conformation = residue->rotamers.resolve(record.altLoc);
    if (conformation == nullptr) return nullptr;
    AtomId name = AtomId::Default;
    std::array<char, 5> const held = HeldAtomName(record);
    name = AtomId::Raw({held[0], held[1], held[2], held[3], '\0'});
    if (!name.MakeNice(true)) return nullptr;
    return (*conformation)->atomMap.resolve(name);
}

Atom* Protein::FindAtom(pdbData::ATOM const& record) { return LocateAtom(record); }

Atom const* Protein::FindAtom(pdbData::ATOM const& record) const { return LocateAtom(record); }

// Adds to the map without clearing it. When two records resolve to the same atom the later one
// replaces the earlier, yet both are counted, so the result can exceed the number of entries.
unsigned Protein::AssociateWithPDB(std::map<Atom*, pdbData::ATOM const*>& out, pdbData const& pdb) {
    unsigned matched = 0;
    for (pdbData::ATOM const* record : pdb.records) {
        if (Atom* atom = FindAtom(*record)) {
            out[atom] = record;
            ++matched;
        }
    }
    return matched;
}

unsigned Protein::AssociateWithPDB(std::map<Atom const*, pdbData::ATOM const*>& out, pdbData const& pdb) const {
    unsigned matched = 0;
    for (pdbData::ATOM const* record : pdb.records) {
        if (Atom const* atom = FindAtom(*record)) {
            out[atom] = record;
            ++matched;
        }
    }
    return matched;
}

// Open chains are written first, then rings, each starting from its registered residue. Residues
// registered with mode 0 are in neither set and are not written.
bool Protein::WriteToPDB(pdbData& pdb, ICustomAtomsFilter const* filter) const {
    for (Residue* R : f_residues.NTerms) {
        ORV_ASSERT(R->Neighbors.Previous() == NULL, "Proteins", "N-terminal can't have 'Previous' neighbor (internal error).");
        for (Residue const* r = R; r != nullptr; r = r->Neighbors.Next()) ConvertResidueToPDB(*r, pdb, filter);
    }
    for (Residue* L : f_residues.Loops) {
        Residue const* r = L;
        do {
            ConvertResidueToPDB(*r, pdb, filter);
            r = r->Neighbors.Next();
        } while (r != nullptr && r != L);
    }
    return true;
}

void Protein::Clear() {
    f_residues.All.clear();
    f_residues.NTerms.clear();
    f_residues.CTerms.clear();
    f_residues.Loops.clear();
    f_index.clear();
    f_starts.Clear();
    f_ends.Clear();
    // Only owned residues are deleted; those passed in directly by a caller remain the caller's.
    for (Residue* residue : f_owned) delete residue;
    f_owned.clear();
}

void Protein::Move(orv::Math::SpatialMovement3D const& movement) {
    for (Residue* residue : f_residues.All) residue->Move(movement);
    // The chain ends are filed by position: they are filed again where they are now.
    f_starts.Clear();
    f_ends.Clear();
    for (Residue* residue : f_residues.NTerms) f_starts.Insert(residue);
    for (Residue* residue : f_residues.CTerms) f_ends.Insert(residue);
}

// Counts the atoms held by the residue itself plus those of each rotamer, so an atom with two
// alternate conformations counts twice.
unsigned Protein::CountAtoms() const {
    unsigned atoms = 0;
    for (Residue const* residue : f_residues.All) {
        atoms += static_cast<unsigned>(residue->atomMap.size());
        for (auto const& entry : residue->rotamers) atoms += static_cast<unsigned>(entry.second->atomMap.size());
    }
    return atoms;
}

}  // namespace Chemistry
