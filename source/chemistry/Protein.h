// The linked protein model: residues joined into chains wherever one residue's C lies
// at a peptide-bond distance from the next one's N, with the chain starts, chain ends
// and closed rings kept as sets, and an index from PDB position to residue.
#pragma once

#include <list>
#include <map>
#include <set>

#include "ChainEnds.h"
#include "Residue.h"

namespace Chemistry {

class Protein {
public:
    // By PDB position (chain, number, insertion code); equal positions by address.
    struct ResiduesOrder {
        bool operator()(Residue const* a, Residue const* b) const;
    };
    using ResidueSet = std::set<Residue*, ResiduesOrder>;

    struct ResidueSets {
        ResidueSet All;     // every residue
        ResidueSet CTerms;  // residues without a following residue
        ResidueSet NTerms;  // residues without a preceding residue
        ResidueSet Loops;   // the first residue of each closed ring
    };

    ResidueSets const* const Residues = &f_residues;

    // Empty; with a path, the ATOM records of that file are added.
    explicit Protein(char const* path = nullptr);
    Protein(Protein const&) = delete;
    Protein& operator=(Protein const&) = delete;
    ~Protein();

    // Every chain of the records, in chain order.
    void Add(pdbData const& pdb, ICustomAtomsFilter const* filter);
    // A residue per position of the chain (owned by the protein), linked as it fits.
    void Add(pdbData::CHAIN const& chain, ICustomAtomsFilter const* filter);
    // Adds a residue the caller owns. Mode 0 only registers it; mode 1 links it to the
    // first chain end it bonds to; mode 2 or more also raises when it could bond twice.
    void Add(Residue* residue, char mode);
    // Unlinks a residue from its chain and the indexes (deleting it when owned).
    void RemoveResidue(Residue* residue);

    // The one residue at a position, or null.
    Residue* FindResidue(pdbData::ResidueID const& position) const;
    // Appends every residue at a position; returns how many.
    std::uint16_t GetResidues(pdbData::ResidueID const& position, std::list<Residue const*>& out) const;
    // The atom a record names: its residue, the conformation of its location, its name.
    Atom* FindAtom(pdbData::ATOM const& record);
    Atom const* FindAtom(pdbData::ATOM const& record) const;
    // Maps every atom of the model to the record naming it; returns the records matched.
    unsigned AssociateWithPDB(std::map<Atom*, pdbData::ATOM const*>& out, pdbData const& pdb);
    unsigned AssociateWithPDB(std::map<Atom const*, pdbData::ATOM const*>& out, pdbData const& pdb) const;

    // Appends the records of every linked residue, chain by chain from each N-terminus,
    // then ring by ring.
    bool WriteToPDB(pdbData& pdb, ICustomAtomsFilter const* filter) const;

    void Clear();
    void Move(orv::Math::SpatialMovement3D const& movement);
    unsigned CountAtoms() const;

private:
    static void Link(Residue* first, Residue* second);
    static void Unlink(Residue* residue);
    Residue* FirstThatBonds(Residue* residue, ChainEnds const& ends, bool asPredecessor, char mode,
                            char const* message, char const* condition) const;
    // Whether a chain through R closes on itself: its two sides are walked in turn, so
    // that a linear chain costs twice its shorter side.
    static bool ClosesRing(Residue* R);
    // Entering and leaving the terminus sets, which keeps their look-ups in step.
    bool EnterNTerms(Residue* residue);
    bool EnterCTerms(Residue* residue);
    bool LeaveNTerms(Residue* residue);
    bool LeaveCTerms(Residue* residue);
    Atom* LocateAtom(pdbData::ATOM const& record) const;

    ResidueSets f_residues;
    ResidueSet f_owned;
    std::multimap<pdbData::ResidueID, Residue*> f_index;
    ChainEnds f_starts{ChainEnds::BondingAtom::N};  // NTerms by their N atoms
    ChainEnds f_ends{ChainEnds::BondingAtom::C};    // CTerms by their C atoms
};

}  // namespace Chemistry
