/*
 * Checks the pair energy in several forms against one another: the function worked out from a
 * distance, the table sampled from it, and the table's branch-free and batch reads. The function
 * is pinned to numbers derived from the radii, the table is held to the function within a
 * tolerance, and the branch-free read must equal the table's plain read, the batch read the
 * branch-free one. InteractionEnergy and Energy take a squared distance, while RepulsionTerm and
 * VdW_Pit take the distance itself.
 */
#include "Atoms.h"
#include "Elements.h"
#include "PairEnergy.h"
#include "Substance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

using Chemistry::Atom;
using Chemistry::ElementInfo;
using Chemistry::EnergyTable;
using Chemistry::Substance;

// The helpers take a plain distance and square it themselves, so the tests can speak in units of
// R. The table is made from the carbon, so carbon must stay declared before it.
struct CarbonPair : ::testing::Test {
    Substance const* carbon = Substance::Make(ElementInfo::C, 0, 0);  // radius 1.68, R = 3.36
    EnergyTable const* table = EnergyTable::Item(carbon, carbon);

    double Direct(double r) const { return Chemistry::VdW::InteractionEnergy(carbon, carbon, r * r); }
    double Tabulated(double r) const { return table->Energy(r * r); }
    // Both atoms lie on one axis, so their squared distance is exactly r * r and the result can be
    // compared with Tabulated for equality.
    double BetweenAtoms(double r) const {
        Atom::Vector p{}, q{};
        q[2] = r;
        return Atom(carbon, p).InteractionEnergy(Atom(carbon, q));
    }
};

TEST_F(CarbonPair, EnergiesAtTheCharacteristicDistances) {
    EXPECT_EQ(Direct(2.0), 10.0);  // inside 0.8254 R the repulsion is flat
    // The repulsion falls linearly from 10 at 0.8254 R = 2.7733 to 0 at R: at 3.0 that is 10 *
    // 0.36 / 0.58666 = 6.1365.
    EXPECT_NEAR(Direct(3.0), 10 * (3.36 - 3.0) / (3.36 - 0.8254 * 3.36), 1e-6);
    EXPECT_NEAR(Direct(3.0), 6.1365, 1e-4);
    EXPECT_NEAR(Direct(3.36), 0.0, 1e-5);
    EXPECT_NEAR(Direct(3.36 * 1.111111111), -0.12, 1e-6);
    // The well is steep on its inner side: 0 at 3.36, already -0.119 at 3.4 and -0.12 at 3.7333.
    // It is back to 0 at 4.48, which is 4/3 of R.
    EXPECT_NEAR(Direct(3.4), -0.119159, 1e-6);
    EXPECT_NEAR(Direct(3.9), -0.114021, 1e-6);
    EXPECT_EQ(Direct(4.48), 0.0);
    EXPECT_EQ(Direct(6.0), 0.0);
}

TEST_F(CarbonPair, TableFollowsTheFunction) {
    for (double r : {1.0, 2.0, 2.9, 3.0, 3.3, 3.6, 3.7333, 4.0, 4.4}) {
        // The wide tolerance suits the repulsive branch, where the energy drops by about 17 per
        // unit of distance.
        EXPECT_NEAR(Tabulated(r), Direct(r), 0.25) << r;
        EXPECT_EQ(BetweenAtoms(r), Tabulated(r)) << r;
    }
    EXPECT_NEAR(Tabulated(3.7333), -0.12, 0.01);
    EXPECT_EQ(Tabulated(4.48), 0.0);
    EXPECT_EQ(table->Energy(table->SquaredCutoff()), 0.0);
    EXPECT_EQ(table->Energy(table->SquaredCutoff() * 4), 0.0);
}

TEST(PairEnergy, JustBelowTheCutoffStaysOnTheLastSample) {
    // For these radii the squared distance one step below the cutoff gives a sample
    // index of exactly 100; it must read the last sample, which is 0 at the cutoff.
    EnergyTable const* table = EnergyTable::Item(Substance::Make(ElementInfo::C, 0, 1.00),
                                                 Substance::Make(ElementInfo::C, 0, 1.06));
    double const d2 = std::nextafter(table->SquaredCutoff(), 0.0);
    EXPECT_NEAR(table->Energy(d2), 0.0, 1e-6);
}

TEST(PairEnergy, TheBranchFreeFormGivesTheSameBits) {
    EnergyTable const* table = EnergyTable::Item(Substance::Make(ElementInfo::C, 0, 1.00),
                                                 Substance::Make(ElementInfo::C, 0, 1.06));
    double const cutoff = table->SquaredCutoff();
    // NaN compares unequal even to itself, so the last value passes just when both forms turn it
    // into the same ordinary number.
    for (double d2 : {0.0, 0.3, 4.0, cutoff * 0.5, std::nextafter(cutoff, 0.0), cutoff, std::nextafter(cutoff, 1e9),
                      cutoff * 4, 1e12, std::nan("")})
        EXPECT_EQ(table->EnergyWithoutBranch(d2), table->Energy(d2)) << d2;
}

// The batch form reads many places against a few listed points; each sum must come out bit
// for bit as adding the branch-free value to it one place at a time, the places at distances
// all over the table, on both sides of the cutoff, and more than a register's width of them.
TEST(PairEnergy, BatchReadsAddTheBranchFreeValues) {
    EnergyTable const* table = EnergyTable::Item(Substance::Make(ElementInfo::C, 0, 1.00),
                                                 Substance::Make(ElementInfo::N, 0, 1.06));
    double const cutoff = std::sqrt(table->SquaredCutoff());
    constexpr std::size_t kPlaces = 23;
    constexpr std::size_t kStride = 25;
    double x[kPlaces], y[kPlaces], z[kPlaces];
    for (std::size_t s = 0; s < kPlaces; ++s) {
        // The direction (0.48, 0.6, 0.64) has length 1, so r is the distance from point 0. Place
        // 16 lies at 0.945 of the cutoff and place 17 at 1.005.
        double const r = cutoff * 1.3 * static_cast<double>(s) / (kPlaces - 1);
        x[s] = 1.0 + r * 0.48;
        y[s] = -2.0 + r * 0.6;
        z[s] = 0.5 + r * 0.64;
    }
    x[5] = 1.0 + std::nextafter(cutoff, 0.0);  // just inside on one axis
    y[5] = -2.0;
    z[5] = 0.5;
    double const px[] = {1.0, 1.7, -0.3};
    double const py[] = {-2.0, -1.1, 0.9};
    double const pz[] = {0.5, 0.2, 1.25};
    // Point 1 is left out and the order is reversed: a sum's row follows the point's own number,
    // not its place in this list.
    std::uint32_t const listed[] = {2, 0};
    double sums[3 * kStride];
    for (std::size_t i = 0; i < 3 * kStride; ++i) sums[i] = 0.125 * static_cast<double>(i % 7) - 0.3;
    double initial[3 * kStride];
    std::copy(std::begin(sums), std::end(sums), std::begin(initial));
    double expected[3 * kStride];
    std::copy(std::begin(sums), std::end(sums), std::begin(expected));
    for (std::uint32_t const i : listed)
        for (std::size_t s = 0; s < kPlaces; ++s) {
            double const dx = x[s] - px[i];
            double const dy = y[s] - py[i];
            double const dz = z[s] - pz[i];
            expected[i * kStride + s] += table->EnergyWithoutBranch(dx * dx + dy * dy + dz * dz);
        }
    table->AddEnergies(x, y, z, kPlaces, px, py, pz, listed, 2, sums, kStride);
    int changed = 0;
    // All 75 sums are compared, so a write into row 1 or into the two spare columns after the 23
    // places shows as well.
    for (std::size_t i = 0; i < 3 * kStride; ++i) {
        EXPECT_EQ(std::memcmp(&sums[i], &expected[i], sizeof(double)), 0) << i << ": " << sums[i] << " " << expected[i];
        if (expected[i] != initial[i]) ++changed;
    }
    EXPECT_GT(changed, 12);  // the places reach well into the table
}

// Pointers are compared, not contents: a pair has one table whichever substance is named first.
TEST_F(CarbonPair, TablesAreSharedBetweenBothOrders) {
    Substance const* nitrogen = Substance::Make(ElementInfo::N, -0.3, 0);
    EXPECT_EQ(EnergyTable::Item(nitrogen, carbon), EnergyTable::Item(carbon, nitrogen));
    EXPECT_EQ(EnergyTable::Item(carbon, carbon), table);
}

TEST_F(CarbonPair, TermFamily) {
    EXPECT_EQ(Chemistry::Classic::AtomRadius(carbon), 1.68);
    EXPECT_NEAR(Chemistry::VdW::AtomRadius(carbon), 1.68 * 1.333333333, 1e-15);
    EXPECT_EQ(Chemistry::VdW::RepulsionTerm(carbon, carbon, 3.5), 0.0);
    EXPECT_EQ(Chemistry::VdW::RepulsionTerm(carbon, carbon, 3.0), Direct(3.0));
    EXPECT_EQ(Chemistry::Classic::InteractionEnergy(carbon, carbon, 9.0), Direct(3.0));
    // The classic form has no well: at 3.7333, where VdW gives -0.12, it yields 0.
    EXPECT_EQ(Chemistry::Classic::InteractionEnergy(carbon, carbon, 3.7333 * 3.7333), 0.0);
    EXPECT_EQ(Chemistry::VdW::VdW_Pit(carbon, carbon, 3.6), Direct(3.6));
}

}  // namespace
