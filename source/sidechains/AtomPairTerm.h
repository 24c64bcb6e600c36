// The energy term of one atom pair, resolved once from the two atoms' kinds and types:
// a side-chain pair energy meets the same pair of level atoms in every conformation, so it
// looks the term up once and then only measures distances and reads the table, adding up
// the same values as the atom-pair calculator would give.
#pragma once

#include "Atoms.h"
#include "HBond.h"
#include "PairEnergy.h"

#include <cmath>
#include <cstdint>

namespace Chemistry {

class AtomPairTerm {
public:
    // What the term needs to know of one atom, worked out once for all pairs it is in.
    struct Party {
        enum class Kind : std::uint8_t { Untyped, Plain, Hydrogen, Oxygen, Other };

        static Party Of(Atom const& atom);

        Atom const* atom;
        Kind kind;  // Other: a kind whose pair energies only the atom itself knows
        bool hydrogenElement;
    };

    // The term of the pair (a, b) as the calculator scores it: a->InteractionEnergy(*b) for
    // the process-wide calculator and atoms of the three chemistry kinds, the calculator
    // itself for anything else; no term when either atom has no type.
    static AtomPairTerm Resolve(Party const& a, Party const& b, Atom::PwEnergyCalculator const* calc) {
        return Resolve(a, b, calc, CurrentHBondCriterion().detect);
    }
    // The same with the current hydrogen-bond detection switch given, for callers that
    // resolve many pairs at once.
    static AtomPairTerm Resolve(Party const& a, Party const& b, Atom::PwEnergyCalculator const* calc, bool detect);
    static AtomPairTerm Resolve(Atom const& a, Atom const& b, Atom::PwEnergyCalculator const* calc) {
        return Resolve(Party::Of(a), Party::Of(b), calc);
    }

    // Whether the pair can give anything but zero at the squared distance of its atoms.
    bool Reaches(double squaredDistance) const { return kind_ == Kind::Calculator || squaredDistance < reach_; }
    // Whether the calculator itself scores the pair, at any distance.
    bool LeftToCalculator() const { return kind_ == Kind::Calculator; }
    // The table the pair's energy is read from; null when the pair is scored otherwise.
    EnergyTable const* Table() const { return kind_ == Kind::Table ? table_ : nullptr; }
    // The squared distance from which on the pair gives zero: infinite when the calculator
    // decides, below 0 when the pair never counts.
    double SquaredReach() const { return kind_ == Kind::Calculator ? HUGE_VAL : reach_; }

    // The pair's energy with the atoms where they stand now, at the squared distance of
    // their positions (a - b); the same atoms (or copies of them in other places) as given
    // to Resolve.
    double Energy(Atom const& a, Atom const& b, double squaredDistance, Atom::PwEnergyCalculator const* calc) const {
        switch (kind_) {
            case Kind::Table: return table_->Energy(squaredDistance);
            case Kind::HBond: return HBondEnergy(a, b);
            case Kind::Calculator: return calc->ComputeAtomAtomEnergy(&a, &b);
            case Kind::None: break;
        }
        return 0.0;
    }

private:
    enum class Kind : std::uint8_t { None, Table, HBond, Calculator };

    double HBondEnergy(Atom const& a, Atom const& b) const;

    // Squared distances from this on give exactly zero (never reached without a term).
    double reach_ = -1.0;
    EnergyTable const* table_ = nullptr;
    Kind kind_ = Kind::None;
    bool firstIsOxygen_ = false;
};

}  // namespace Chemistry
