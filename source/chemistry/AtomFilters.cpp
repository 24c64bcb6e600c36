/*
 * Each filter decides from the atom name alone and leaves the atom pointer unread, so null may be
 * passed. The filters hold no state, and one shared constant instance of each serves all callers.
 */
#include "AtomFilters.h"

namespace Chemistry::AtomsFilter {

namespace {
// The backbone O is not in this core set; isAnyOfBackbone includes it.
bool IsBackboneCore(AtomId const& name) {
    return name == AtomId::N || name == AtomId::C || name == AtomId::CA;
}
}  // namespace

bool Transparent::AtomIsEligable(AtomId const&, Atom const*) const { return true; }

bool BBCore::AtomIsEligable(AtomId const& name, Atom const*) const { return IsBackboneCore(name); }

bool AnyOfBB::AtomIsEligable(AtomId const& name, Atom const*) const { return name.isAnyOfBackbone(); }

bool BBAndCB::AtomIsEligable(AtomId const& name, Atom const*) const {
    return name == AtomId::CB || name.isAnyOfBackbone();
}

bool BBCore_And_CB::AtomIsEligable(AtomId const& name, Atom const*) const {
    return name == AtomId::CB || IsBackboneCore(name);
}

// Constant initialization makes these usable from other files' static initializers, whatever the
// order.
constinit Transparent const transparent;
constinit BBCore const bb_core;
constinit AnyOfBB const any_of_bb;
constinit BBAndCB const bb_and_cb;
constinit BBCore_And_CB const bb_core_and_cb;

}  // namespace Chemistry::AtomsFilter
