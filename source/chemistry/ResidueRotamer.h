// One conformation of a residue: the atoms of one alternate location of the input file
// (normally the side chain; the backbone stays with the residue), its residue type, and
// the measurements made on it: side-chain RMSD, backbone torsions and chi angles.
#pragma once

#include "AtomFilters.h"
#include "ResidueAtoms.h"
#include "aaResType.h"

namespace Chemistry {

class Residue;

class ResidueRotamer : public ResidueAtomsContainer, public IAtomToPDBConverter {
public:
    // A product of weights whose geometric mean is defined once the expected count came.
    struct WCData {
        std::uint8_t count = 0;
        std::uint8_t expected = 0;
        double product = 1.0;

        void Reset(std::uint8_t expectedCount);
        WCData& operator<<(double weight);
        WCData& operator+=(WCData const& other);
        operator float() const;
    };

    // Empty, of unknown type; with a location it is built from it for the owner.
    explicit ResidueRotamer(pdbData::RESIDUE::AltLocation const* location = nullptr,
                            Residue* owner = nullptr);

    // Builds the conformation from the records of one alternate location; returns the
    // number of its own atoms. Malformed atom names raise.
    std::uint16_t Init(pdbData::RESIDUE::AltLocation const& location, Residue* owner,
                       ICustomAtomsFilter const* filter);
    // Sets character, type and owner, and relays lookups to the owner's atoms.
    void Init(char location, ResidueType residueType, Residue* owner);

    // Root mean square distance of the side-chain heavy atoms (CB excluded) to another
    // conformation, with symmetric atoms allowed to swap; returns the pairs compared.
    std::uint8_t RMSD(double& out, ResidueRotamer const& other, bool flip, bool flipAmides) const;

    bool ConvertToPDB(AtomMap::const_iterator atom, pdbData::ATOM* record) const override;

    // Backbone torsions in radians across the neighbouring residue's backbone, or NaN.
    // A null neighbour means the owner's chain neighbour.
    double Phi(BackboneCore const* previous = nullptr) const;
    double Psi(BackboneCore const* next = nullptr) const;
    double Omega(BackboneCore const* next = nullptr) const;

    // C-N-CA-CB, then chi1 onward, in radians; undefined entries all bits set. Returns
    // the consecutive atoms found minus 3 (1 plus the chis written when complete).
    signed char ComputeChiAngles_NEW(float* out) const;
    // As above; true when every chi of the type, hydroxyl chis included, was written.
    bool ComputeChiAngles_OLD(float* out) const;
    // N, CA, C and the atoms of every chi present (hydroxyl hydrogens on request).
    bool ChiAnglesDefined(bool withHydroxyl) const;

    char altLoc = 0;
    ResidueType type;
    WCData bbWeights;
    WCData scWeights;
    Residue* owner = nullptr;
    // The residue name of the records it was built from; empty when not built from
    // records. Written in place of an unknown type's blank name.
    char inputName[4] = {};

private:
    Atom const* Find(AtomId const& name) const { return atomMap.resolve(name); }
    // The atom of the neighbour's conformation with this character when the neighbour
    // has several, else the neighbour's own.
    Atom const* NeighbourAtom(Residue const* neighbour, Atom* BackboneCore::*atom) const;
};

}  // namespace Chemistry
