#include "AtomPairTerm.h"

#include "Elements.h"
#include "HBond.h"
#include "Substance.h"

#include <typeinfo>

namespace Chemistry {

namespace {

// A hydrogen bond reaches no farther than the two atoms' interaction radii (the radii of
// hydrogens and oxygens cover the bond's distance window); the small widening covers the
// single-precision distance the bond is measured with.
double HBondReach(Atom const& a, Atom const& b) {
    double const reach = a.InteractionRadius() + b.InteractionRadius();
    return reach * reach * (1.0 + 1e-6);
}

}  // namespace

AtomPairTerm::Party AtomPairTerm::Party::Of(Atom const& atom) {
    Party party{&atom, Kind::Untyped, false};
    if (atom.type == nullptr) return party;
    party.hydrogenElement = atom.type->Element()->tag == 1;
    // Atoms, hydrogens and oxygens themselves, whose InteractionEnergy the terms follow.
    if (atom.AsHydrogen() != nullptr)
        party.kind = typeid(atom) == typeid(Hydrogen) ? Kind::Hydrogen : Kind::Other;
    else if (atom.AsOxygen() != nullptr)
        party.kind = typeid(atom) == typeid(Oxygen) ? Kind::Oxygen : Kind::Other;
    else
        party.kind = typeid(atom) == typeid(Atom) ? Kind::Plain : Kind::Other;
    return party;
}

AtomPairTerm AtomPairTerm::Resolve(Party const& a, Party const& b, Atom::PwEnergyCalculator const* calc,
                                   bool detect) {
    using PartyKind = Party::Kind;
    AtomPairTerm term;
    if (a.kind == PartyKind::Untyped || b.kind == PartyKind::Untyped) return term;
    if (calc != Atom::PwEnergyCalculator::Default || a.kind == PartyKind::Other || b.kind == PartyKind::Other) {
        term.kind_ = Kind::Calculator;
        return term;
    }
    // The choices of the atoms' own InteractionEnergy.
    if (a.kind == PartyKind::Hydrogen) {
        if (b.kind == PartyKind::Oxygen && detect) {
            term.kind_ = Kind::HBond;
            term.reach_ = HBondReach(*a.atom, *b.atom);
        }
        return term;
    }
    if (a.kind == PartyKind::Oxygen && b.kind == PartyKind::Hydrogen && detect) {
        term.kind_ = Kind::HBond;
        term.reach_ = HBondReach(*a.atom, *b.atom);
        term.firstIsOxygen_ = true;
        return term;
    }
    if (a.hydrogenElement || b.hydrogenElement) return term;
    term.kind_ = Kind::Table;
    term.table_ = EnergyTable::Item(a.atom->type, b.atom->type);
    // The table gives 0 from its squared cutoff on.
    term.reach_ = term.table_->SquaredCutoff();
    return term;
}

double AtomPairTerm::HBondEnergy(Atom const& a, Atom const& b) const {
    if (firstIsOxygen_) return GetHBondEnergy(static_cast<Oxygen const*>(&a), static_cast<Hydrogen const*>(&b));
    return GetHBondEnergy(static_cast<Oxygen const*>(&b), static_cast<Hydrogen const*>(&a));
}

}  // namespace Chemistry
