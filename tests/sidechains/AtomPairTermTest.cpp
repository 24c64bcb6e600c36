/*
 * Checks that a term resolved once for a pair of atoms gives the same energy as asking the
 * calculator for that pair directly. The tests take pairs from one set of sample atoms, resolve a
 * term for each, and score it through a helper that first asks whether the term reaches the
 * squared distance. With the default calculator the result must match to the last bit over many
 * distances. With a calculator of the test's own, the result shows whether that calculator was the
 * one asked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AtomPairTerm.h"
#include "Elements.h"
#include "Substance.h"

using Chemistry::Atom;
using Chemistry::AtomPairTerm;
using Chemistry::ElementInfo;
using Chemistry::Hydrogen;
using Chemistry::Oxygen;
using Chemistry::Substance;
using Vector = Atom::Vector;

namespace {

// Scores every pair it is given as 1, near or far.
struct EveryPairCounts : Atom::PwEnergyCalculator {
    // A constant that ignores both atoms: a score of 1.0 can then only come from this calculator
    // having been asked.
    double ComputeAtomAtomEnergy(Atom const*, Atom const*) const override { return 1.0; }
};

// Compares representations, not values, so 0.0 and -0.0 differ here although == calls them equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One atom of every kind the side chains hold, each placed by the test.
struct Atoms {
    Atom carbon{Substance::Make(ElementInfo::C, 0.1, 0), Vector{}};
    Atom nitrogen{Substance::Make(ElementInfo::N, -0.3, 0), Vector{}};
    Atom hydrogenElement{Substance::Make(ElementInfo::H, 0.0, 0), Vector{}};
    // Default-built, for the pairs in which an atom has no type; the tests expect those to score
    // 0.
    Atom untyped{};
    Hydrogen polarHydrogen{Substance::Make(ElementInfo::H, 0.4, 0), Vector{}, Vector{-1.0, 0.0, 0.0}};
    Oxygen oxygen{Substance::Make(ElementInfo::O, -0.6, 0), Vector{}, Vector{1.0, 0.0, 0.0},
                  Vector{0.0, 1.0, 0.0}};

    // The pointers lead into this struct, so placing an atom through them moves the member itself,
    // and the struct must outlive the list.
    std::vector<std::pair<std::string, Atom*>> All() {
        return {{"C", &carbon},       {"N", &nitrogen},            {"H element", &hydrogenElement},
                {"untyped", &untyped}, {"polar H", &polarHydrogen}, {"O", &oxygen}};
    }
};

}  // namespace

// Scored through the term as the side-chain pair energy scores it.
double TermEnergy(AtomPairTerm const& term, Atom const& a, Atom const& b, Atom::PwEnergyCalculator const* calc) {
    Vector const d = a.position - b.position;
    double const squaredDistance = Dot(d, d);
    // Energy is asked only for a squared distance the term says it reaches; beyond that the pair
    // counts as exactly 0.
    return term.Reaches(squaredDistance) ? term.Energy(a, b, squaredDistance, calc) : 0.0;
}

TEST(AtomPairTerm, GivesTheCalculatorsEnergyBitForBitAtEveryDistance) {
    Atoms atoms;
    Atom::PwEnergyCalculator const* const calc = Atom::PwEnergyCalculator::Default;
    // From deep inside the repulsion, through the hydrogen-bond window, to past every cutoff.
    std::vector<double> const distances = {0.4, 1.2, 1.9, 2.3, 2.7, 3.05, 3.3, 3.9, 4.4, 4.6, 5.2, 7.0};
    // All three have length 1, for example 0.36 + 0.64 for the second, so scaling one by d gives
    // an offset of length d.
    Vector const bearings[] = {{1.0, 0.0, 0.0}, {0.6, 0.8, 0.0}, {-0.36, 0.48, 0.8}};
    for (auto const& [nameA, a] : atoms.All())
        for (auto const& [nameB, b] : atoms.All()) {
            SCOPED_TRACE(nameA + " with " + nameB);
            a->position = Vector{0.3, -0.2, 0.1};
            // Resolved before the loop below places b, so the term may depend on the kinds of the
            // atoms but not on where they stand.
            AtomPairTerm const term = AtomPairTerm::Resolve(*a, *b, calc);
            // Also just inside and just outside the atoms' interaction spheres.
            std::vector<double> near = distances;
            double const reach = a->InteractionRadius() + b->InteractionRadius();
            for (double const f : {0.999, 0.9999999, 1.0, 1.0000001, 1.001}) near.push_back(reach * f);
            for (Vector const& bearing : bearings)
                for (double const d : near) {
                    b->position = a->position + bearing * d;
                    double const expected =
                        a->type != nullptr && b->type != nullptr ? calc->ComputeAtomAtomEnergy(a, b) : 0.0;
                    double const got = TermEnergy(term, *a, *b, calc);
                    EXPECT_TRUE(SameBits(got, expected)) << "at " << d << ": " << got << " vs " << expected;
                }
        }
}

TEST(AtomPairTerm, OtherCalculatorsScoreEveryTypedPairThemselves) {
    Atoms atoms;
    EveryPairCounts const counter;
    for (auto const& [nameA, a] : atoms.All())
        for (auto const& [nameB, b] : atoms.All()) {
            SCOPED_TRACE(nameA + " with " + nameB);
            b->position = Vector{40.0, 0.0, 0.0};
            AtomPairTerm const term = AtomPairTerm::Resolve(*a, *b, &counter);
            bool const typed = a->type != nullptr && b->type != nullptr;
            EXPECT_EQ(TermEnergy(term, *a, *b, &counter), typed ? 1.0 : 0.0);
        }
}
