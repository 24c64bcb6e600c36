// The workers behind the side chains' free energies: the clash handler that sums atom-pair
// energies over the pairs a clash search reports, the energies of all conformations of one
// side chain against an atom hierarchy, and the double sum over two side chains' conformations.
#pragma once

#include "AtomPairTerm.h"
#include "ClashHandler.h"
#include "ConformationWalk.h"
#include "FlexibleSCLevel.h"
#include "ScaledExpSum.h"

#include <cstdint>
#include <vector>

namespace Chemistry {

// Hands the atoms that two reported shapes stand for to HandleAtomsClash.
class IAtomDOPsClashHandler : public orv::kDOPs::IShapesClashHandler<orv::kDOPs::Geometry::Tetrahedral> {
public:
    void HandleClash(Shape const* mine, Shape const* theirs) override;
    virtual void HandleAtomsClash(Atom const* a, Atom const* b) = 0;

protected:
    ~IAtomDOPsClashHandler() = default;
};

// Sums the pair energies of the reported atoms that both have an atom type.
class PairwiseEnergy final : public IAtomDOPsClashHandler {
public:
    explicit PairwiseEnergy(Atom::PwEnergyCalculator const* calc) : calculator(calc) {}
    void HandleAtomsClash(Atom const* a, Atom const* b) override;

    double sum = 0.0;
    Atom::PwEnergyCalculator const* calculator;
};

// One energy per conformation of a side chain against the atoms of a hierarchy, in
// conformation-index order; up to 82 values are kept inline. The atom pairs each level
// meets and their terms are listed once: which pairs count depends only on the boxes,
// which hold for every conformation.
class MultivariantEnergy
    : public orv::Memory::SmartContainer<orv::Memory::Allocator<double, false, false>, 82> {
public:
    using Hierarchy = FlexibleSideChain::Hierarchy;

    void Calculate(FlexibleSideChain const* sideChain, Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc);

    // A pair of a level's atom and a hierarchy atom that can give energy, with its term.
    struct AtomPair {
        Atom const* mine;
        Atom const* theirs;
        AtomPairTerm term;
    };

private:
    void Continue(FlexibleSideChain::Level* level, std::size_t levelIndex, orv::Memory::MStream& reader,
                  double energySoFar, std::uint8_t budget);
    // The interaction of the level's atoms, as they stand, with the hierarchy's atoms, summed
    // in the order of the level's pairs.
    double LevelEnergy(std::size_t levelIndex) const;

    Atom::PwEnergyCalculator const* calculator_ = nullptr;
    std::vector<std::vector<AtomPair>> const* levelPairs_ = nullptr;  // one list per level
};

// The running log-sum-exp of exp(k x) over a sequence of values, kept as a maximum exponent
// and a sum scaled by exp(-maximum), so that exp() stays in range.
struct LogSumExp {
    double maximum = -1e300;
    double sum = 0.0;

    void Add(double exponent) {
        if (maximum >= exponent) {
            // Once a value has been added the scaled sum is at least 1 (the maximum's own
            // term), and a term below half its last place leaves it as it is: exp(x) lies
            // below 2^-53 for every x under kNegligible, so such terms are not worked out.
            double const x = exponent - maximum;
            if (x >= kNegligible) sum += std::exp(x);
        } else {
            sum = sum * Exp(maximum - exponent) + 1.0;
            maximum = exponent;
        }
    }
    // Merges a partial accumulation (maximum a, scaled sum t).
    void Merge(double a, double t) {
        if (a > maximum) {
            sum = sum * Exp(maximum - a) + t;
            maximum = a;
        } else {
            sum += t * Exp(a - maximum);
        }
    }
    static constexpr double kNegligible = ScaledExpSum::kNegligible;

    // exp(x) of a difference to the maximum (never above 0). Below -746 the result rounds
    // to exactly 0, which the library's exp reaches only through its slow underflow path.
    static double Exp(double x) { return x < -746.0 ? 0.0 : std::exp(x); }
    // -RT ln((1/n) sum of exp(k x)).
    double FreeEnergy(double RT, std::uint32_t n) const { return -RT * (std::log(sum / n) + maximum); }
};

// What a level of the enumerated side chain meets of each of the partner's levels: for every
// partner level whose box overlaps its own, the term of every pair of their atoms in
// registration order (partner atom first, as the clash search reports them).
struct LevelPairing {
    // One atom pair that can give energy, as the inner loop reads it: the table of the pair,
    // or null when its term decides (a hydrogen bond or the calculator), and the distance
    // from which on it gives zero (infinite when the calculator decides).
    struct Pair {
        EnergyTable const* table;
        double reach;
        std::uint8_t atom;  // within the level's step
    };
    struct WithPartnerLevel {
        bool overlap;
        bool resolved = false;  // terms, pairs and reach hold the pairs of the atoms met last
        bool readsAtoms = false;  // some pair's term reads whole atoms (no table)
        // The pairs of each partner atom in turn, each with the level's atoms in registration order;
        // pairs that never give energy (no term) are left out.
        std::vector<AtomPairTerm> terms;
        std::vector<Pair> pairs;                // the same pairs in the same order
        std::vector<std::uint16_t> firstPairs;  // where each partner atom's pairs begin, and the end
    };

    FlexibleSideChain::Level* level;
    std::vector<WithPartnerLevel> partnerLevels;
};

// The double sum over the conformations of two side chains: both side chains' conformations
// come from their conformation chunks, read once into walks; the enumerated one is visited
// step by step, and each step meets the partner in every one of its conformations.
struct PairwiseEnergyCalculator {
    // Working room: the energy of every step of the enumerated side chain with every step
    // of the partner (a row per slot of the partner, a column per slot of the other), turned
    // into totals along the partner's paths; whether each level of the enumerated side chain
    // meets the partner at all; the partner's steps one atom pair can give energy in; and
    // the enumerated side chain's energies per level of its path.
    struct Scratch {
        std::vector<double> levelEnergies;
        std::vector<std::uint8_t> meetsPartner;
        std::vector<std::uint32_t> nearSteps;
        std::vector<double> pathEnergies;
    };

    LogSumExp accumulated;
    double minusInverseRT;
    double const* selfEnergyCursor;
    Atom::PwEnergyCalculator const* calculator;
    FlexibleSideChain::Box partnerBox;  // bounds the partner's atoms in every conformation
    ConformationWalk const* partnerWalk;
    std::vector<LevelPairing> const* pairings;  // one per level of the enumerated side chain
    Scratch* room;

    // Sums over every conformation of the enumerated side chain, walked in conformation-index
    // order, against every conformation of the partner, whose self energies are given.
    void Run(ConformationWalk const& enumerated, double const* partnerSelfEnergies);

private:
    // The level energies of every step of one level of the enumerated side chain with every
    // step of the partner, into that level's columns; false, with the columns left as they
    // were, when no atom pair comes within reach.
    bool LevelEnergies(LevelPairing const& pairing, ConformationWalk const& enumerated, std::size_t mineLevel) const;
    // Turns a level's columns into the totals along the partner's paths: the row of a
    // partner step then holds the energy of its path so far.
    void PathTotals(ConformationWalk const& enumerated, std::size_t mineLevel) const;
};

}  // namespace Chemistry
