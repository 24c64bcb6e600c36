/*
 * Caches the backbone atoms of a container as pointers, looked up by name in its atom map and, for
 * a conformation, in the residue's map behind it.
 */
#include "ResidueAtoms.h"

namespace Chemistry {

void BackboneCore::ResetAtomPointers(AtomResolver const* resolver) {
    N = resolver != nullptr ? resolver->resolve(AtomId::N) : nullptr;
    CA = resolver != nullptr ? resolver->resolve(AtomId::CA) : nullptr;
    C = resolver != nullptr ? resolver->resolve(AtomId::C) : nullptr;
}

void BackbonePointers::ResetAtomPointers(AtomResolver const* resolver) {
    // The base part resolves N, CA and C; without this call they would keep their old targets.
    BackboneCore::ResetAtomPointers(resolver);
    O = resolver != nullptr ? resolver->resolve(AtomId::O) : nullptr;
    H = resolver != nullptr ? resolver->resolve(AtomId::H) : nullptr;
    OXT = resolver != nullptr ? resolver->resolve(AtomId::OXT) : nullptr;
}

void ResidueAtomsContainer::OnAtomsChange() { backbone.ResetAtomPointers(atomResolver); }

}  // namespace Chemistry
