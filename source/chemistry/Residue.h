// One amino-acid position of the protein model: its PDB position, the atoms shared by
// all its conformations (normally the backbone), one conformation per alternate
// location of the input, and its links to the previous and next residue of its chain.
#pragma once

#include "ChainLink.h"
#include "ResidueRotamer.h"
#include "rc_ptr.h"

namespace Chemistry {

class Protein;

class Residue : public ResidueAtomsContainer, public IAtomToPDBConverter {
public:
    // The chain links, set by the protein that holds the residue.
    class ResidueNeighbors : public orv::BidirectionalChainCore<Residue> {
    public:
        Residue* Previous() const { return previous_; }
        Residue* Next() const { return next_; }
        BidirectionalChainCore const* GetChainCore(Residue const* residue) const override;

    private:
        friend class Residue;
        friend class Protein;
        Residue* previous_ = nullptr;
        Residue* next_ = nullptr;
    };

    using Conformations =
        orv::ResolvableMap<char, orv::rc_ptr<ResidueRotamer>, pdbData::RESIDUE::SignedOrder>;

    // Empty; with a source residue it is built from it.
    explicit Residue(pdbData::RESIDUE const* source = nullptr, char altLoc = ' ',
                     ICustomAtomsFilter const* filter = nullptr);
    // Leaves its chain: the neighbours no longer point at it.
    ~Residue() override;

    // Builds the residue from the records of one position: the blank location is the
    // main one, the others become conformations. Returns the number of atoms placed.
    std::uint16_t Init(pdbData::RESIDUE const& source, char altLoc, ICustomAtomsFilter const* filter);

    // The type common to all conformations, else unknown.
    ResidueType SharedType() const;
    // The conformation of a character, made with the given type when missing.
    ResidueRotamer* CreateRotamer(char altLoc, ResidueType type);
    void Move(orv::Math::SpatialMovement3D const& movement);

    void OnAtomsChange() override;
    bool ConvertToPDB(AtomMap::const_iterator atom, pdbData::ATOM* record) const override;

    // Whether this residue's C can bond to the other's N (CanPrecede), or the other's C
    // to this residue's N (CanFollow), in any pairing of their conformations.
    bool CanPrecede(Residue const* other) const;
    bool CanFollow(Residue const* other) const;

    // Backbone torsions in radians, NaN when undefined. Location 0 uses the residues'
    // own backbones, another character the conformation of that character.
    double Phi(char altLoc) const;
    double Psi(char altLoc) const;
    double Omega(char altLoc) const;

    pdbData::ResidueID pdbPos;
    Conformations rotamers;
    ResidueNeighbors Neighbors;
    // The residue name of the blank location it was built from; empty without one.
    char inputName[4] = {};

private:
    friend class Protein;
    void DetachFromNeighbors();
};

// Appends records for the own atoms of a map: N, CA, C, O and H first, then the others
// in name order, skipping what the filter rejects or the converter refuses.
void ConvertAtomsToPDB(ResidueAtomsContainer::AtomMap const& atoms, IAtomToPDBConverter const& converter,
                       pdbData& pdb, ICustomAtomsFilter const* filter);
// The residue's own atoms, then each conformation's own atoms.
void ConvertResidueToPDB(Residue const& residue, pdbData& pdb, ICustomAtomsFilter const* filter);

// Visits the backbone views of a residue that take part in a peptide bond (each
// conformation's, or the residue's own when it has none) until one visit returns true.
template <typename Visit>
bool AnyBondingBackbone(Residue const& residue, Visit&& visit) {
    if (residue.rotamers.empty()) return visit(residue.backbone);
    for (auto const& entry : residue.rotamers)
        if (visit(entry.second->backbone)) return true;
    return false;
}

// Whether C and N lie at a peptide-bond distance (1.0 to 1.5 A); the CA atoms play no part.
bool PeptideBondPossible(orv::Math::Vector3D const* caFirst, orv::Math::Vector3D const& c,
                         orv::Math::Vector3D const& n, orv::Math::Vector3D const* caSecond);

}  // namespace Chemistry
