#include "AtomPairTerm.h"

#include "Elements.h"
#include "HBond.h"
#include "Substance.h"

#include <typeinfo>

namespace Chemistry {

namespace {

bool IsHydrogenElement(Substance const* type) { return type->Element()->tag == 1; }

// Atoms, hydrogens and oxygens themselves, whose InteractionEnergy the terms follow.
bool IsChemistryKind(Atom const& atom) {
    if (atom.AsHydrogen() != nullptr) return typeid(atom) == typeid(Hydrogen);
    if (atom.AsOxygen() != nullptr) return typeid(atom) == typeid(Oxygen);
    return typeid(atom) == typeid(Atom);
}

// A hydrogen bond reaches no farther than the two atoms' interaction radii (the radii of
// hydrogens and oxygens cover the bond's distance window); the small widening covers the
// single-precision distance the bond is measured with.
double HBondReach(Atom const& a, Atom const& b) {
    double const reach = a.InteractionRadius() + b.InteractionRadius();
    return reach * reach * (1.0 + 1e-6);
}

}  // namespace

AtomPairTerm AtomPairTerm::Resolve(Atom const& a, Atom const& b, Atom::PwEnergyCalculator const* calc) {
    AtomPairTerm term;
    if (a.type == nullptr || b.type == nullptr) return term;
    if (calc != Atom::PwEnergyCalculator::Default || !IsChemistryKind(a) || !IsChemistryKind(b)) {
        term.kind_ = Kind::Calculator;
        return term;
    }
    // The choices of the atoms' own InteractionEnergy.
    bool const detect = CurrentHBondCriterion().detect;
    if (a.AsHydrogen() != nullptr) {
        if (b.AsOxygen() != nullptr && detect) {
            term.kind_ = Kind::HBond;
            term.reach_ = HBondReach(a, b);
        }
        return term;
    }
    if (a.AsOxygen() != nullptr && b.AsHydrogen() != nullptr && detect) {
        term.kind_ = Kind::HBond;
        term.reach_ = HBondReach(a, b);
        term.firstIsOxygen_ = true;
        return term;
    }
    if (IsHydrogenElement(a.type) || IsHydrogenElement(b.type)) return term;
    term.kind_ = Kind::Table;
    term.table_ = EnergyTable::Item(a.type, b.type);
    // The table gives 0 from its squared cutoff on.
    term.reach_ = term.table_->SquaredCutoff();
    return term;
}

double AtomPairTerm::HBondEnergy(Atom const& a, Atom const& b) const {
    if (firstIsOxygen_) return GetHBondEnergy(static_cast<Oxygen const*>(&a), static_cast<Hydrogen const*>(&b));
    return GetHBondEnergy(static_cast<Oxygen const*>(&b), static_cast<Hydrogen const*>(&a));
}

}  // namespace Chemistry
