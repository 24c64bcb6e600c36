// The atoms of a residue or of one of its conformations: a map from atom name to atom
// whose lookups fall back from a conformation to its residue, the backbone pointers
// resolved through it, and the interface that turns one of its atoms into a PDB record.
#pragma once

#include "AtomID.h"
#include "Atoms.h"
#include "ResolvableMap.h"
#include "pdbIO.h"

namespace Chemistry {

using AtomResolver = orv::IResolver<AtomId, Atom>;

class IAtomPointers {
public:
    // Resolves the pointers through the resolver; a null resolver clears them.
    virtual void ResetAtomPointers(AtomResolver const* resolver) = 0;
    virtual bool ResetAtomPointer(AtomId const&, Atom*) { return false; }

protected:
    ~IAtomPointers() = default;
};

class BackboneCore : public IAtomPointers {
public:
    Atom* N = nullptr;
    Atom* CA = nullptr;
    Atom* C = nullptr;

    void ResetAtomPointers(AtomResolver const* resolver) override;
};

class BackbonePointers : public BackboneCore {
public:
    Atom* O = nullptr;
    Atom* H = nullptr;
    Atom* OXT = nullptr;

    void ResetAtomPointers(AtomResolver const* resolver) override;
};

class ResidueAtomsContainer {
public:
    using AtomMap = orv::RelayedResolvableMap<AtomId, Atom>;

    ResidueAtomsContainer() = default;
    ResidueAtomsContainer(ResidueAtomsContainer const&) = delete;
    ResidueAtomsContainer& operator=(ResidueAtomsContainer const&) = delete;
    virtual ~ResidueAtomsContainer() = default;

    // Resolves the backbone pointers again (own atoms first, then the relay parent's);
    // due after every change of the atom maps.
    virtual void OnAtomsChange();

    BackbonePointers backbone;
    AtomMap atomMap;
    AtomResolver const* const atomResolver = &atomMap;
    IAtomPointers* const bbPointers = &backbone;
};

class IAtomToPDBConverter {
public:
    // Fills a record for one entry of an atom map; false when the atom is not written.
    virtual bool ConvertToPDB(ResidueAtomsContainer::AtomMap::const_iterator atom,
                              pdbData::ATOM* record) const = 0;

protected:
    ~IAtomToPDBConverter() = default;
};

}  // namespace Chemistry
