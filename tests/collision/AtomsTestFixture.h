// Test fixture: atoms of a small residue, typed by element with their default radii.
#pragma once

#include "AtomID.h"
#include "AtomsCache.h"
#include "Atoms.h"
#include "Elements.h"
#include "Substance.h"

#include <map>
#include <memory>
#include <vector>

namespace collision_test {

using Chemistry::Atom;
using Chemistry::AtomId;
using orv::Math::Vector3D;

inline Chemistry::Substance const* TypeOf(Chemistry::ElementInfo const* element) {
    return Chemistry::Substance::Make(element, 0.0, 0.0);
}

// Owns the atoms that tests put into atom maps.
class AtomStore {
public:
    Atom* Make(Chemistry::ElementInfo const* element, Vector3D const& position) {
        atoms_.push_back(std::make_unique<Atom>(TypeOf(element), position));
        return atoms_.back().get();
    }
    Atom* Hydrogen(Vector3D const& position, Vector3D const& direction) {
        atoms_.push_back(std::make_unique<Chemistry::Hydrogen>(TypeOf(Chemistry::ElementInfo::H), position, direction));
        return atoms_.back().get();
    }

private:
    std::vector<std::unique_ptr<Atom>> atoms_;
};

// The element of a name's first letter after the leading blank.
inline Chemistry::ElementInfo const* ElementOf(AtomId const& name) {
    switch (name[1]) {
        case 'N': return Chemistry::ElementInfo::N;
        case 'O': return Chemistry::ElementInfo::O;
        case 'H': return Chemistry::ElementInfo::H;
        default: return Chemistry::ElementInfo::C;
    }
}

// A backbone and the first side-chain atoms of one residue.
inline std::map<AtomId, Vector3D> const& ResiduePositions() {
    static std::map<AtomId, Vector3D> const positions = {
        {AtomId::N, {-0.525, 1.363, 0.0}},  {AtomId::CA, {0.0, 0.0, 0.0}},   {AtomId::C, {1.526, 0.0, 0.0}},
        {AtomId::O, {2.153, -1.062, 0.0}},  {AtomId::H, {-1.5, 1.5, 0.1}},   {AtomId::OXT, {2.2, 1.1, 0.0}},
        {AtomId::CB, {-0.529, -0.774, -1.205}}, {AtomId::CG, {-1.9, -1.2, -1.1}}, {AtomId::CD, {-2.4, -2.0, -2.3}},
        {AtomId::CE, {-3.8, -2.4, -2.2}},  {AtomId::NE, {-4.2, -3.2, -3.4}}, {AtomId::CZ, {-5.5, -3.6, -3.5}},
    };
    return positions;
}

// An atom map over the named atoms of the residue, each moved by the shift.
inline kDOPsAtomCache::AtomMap MapOf(AtomStore& store, std::vector<AtomId> const& names,
                                     Vector3D const& shift = {0, 0, 0}) {
    kDOPsAtomCache::AtomMap map;
    for (AtomId const& name : names) map[name] = store.Make(ElementOf(name), ResiduePositions().at(name) + shift);
    return map;
}

}  // namespace collision_test
