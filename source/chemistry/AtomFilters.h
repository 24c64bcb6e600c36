// Atom filters: predicates choosing which atoms take part when residues and proteins
// are built from PDB records or written back. A null filter lets every atom through;
// five ready-made filters cover the backbone selections.
#pragma once

#include "AtomID.h"

namespace Chemistry {

class Atom;

class ICustomAtomsFilter {
public:
    // The atom may be null: the name alone decides for the ready-made filters.
    virtual bool AtomIsEligable(AtomId const& name, Atom const* atom) const = 0;

protected:
    ~ICustomAtomsFilter() = default;
};

namespace AtomsFilter {

// Every atom.
class Transparent : public ICustomAtomsFilter {
public:
    bool AtomIsEligable(AtomId const& name, Atom const* atom) const override;
};

// N, C and CA.
class BBCore : public ICustomAtomsFilter {
public:
    bool AtomIsEligable(AtomId const& name, Atom const* atom) const override;
};

// The backbone names and their hydrogens.
class AnyOfBB : public ICustomAtomsFilter {
public:
    bool AtomIsEligable(AtomId const& name, Atom const* atom) const override;
};

// The backbone names and CB.
class BBAndCB : public ICustomAtomsFilter {
public:
    bool AtomIsEligable(AtomId const& name, Atom const* atom) const override;
};

// N, C, CA and CB.
class BBCore_And_CB : public ICustomAtomsFilter {
public:
    bool AtomIsEligable(AtomId const& name, Atom const* atom) const override;
};

extern Transparent const transparent;
extern BBCore const bb_core;
extern AnyOfBB const any_of_bb;
extern BBAndCB const bb_and_cb;
extern BBCore_And_CB const bb_core_and_cb;

}  // namespace AtomsFilter

}  // namespace Chemistry
