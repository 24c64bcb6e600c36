// The symmetry-image clash search: reports, the accumulated movement between reports,
// tightening, restarts and its refusals.
#include "SymmetryClashes.h"

#include "CaughtErrorText.h"
#include "RotationPacking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using orv::Math::SpatialMovement3D;
using orv::Math::Vector3D;
using Box = orv::kDOPs::Box;
using Search = virtual_clashes_iterator<int>;
using Chain = std::deque<SpatialMovement3D>;

// Grows the empty box by a single point with half as the margin, so CubeBox(Vector3D::Nill, 1.0)
// runs from -1 to 1 on each coordinate axis.
Box CubeBox(Vector3D const& centre, double half) {
    Box box = *Box::Empty;
    orv::kDOPs::ExtendBox(box, centre, half);
    return box;
}

SpatialMovement3D Shift(double x, double y, double z) {
    return {orv::Math::Matrix3x3::Identity, Vector3D{x, y, z}};
}

// Only the first angle varies and is given in degrees; the other two arguments are fixed, so two
// turns in a test differ by omega_degrees and t alone. The translation is set separately, after
// the rotation.
SpatialMovement3D Turn(double omega_degrees, Vector3D const& t) {
    SpatialMovement3D m;
    orv::Math::ComputeRotation(m.rotation, omega_degrees * orv::Math::kDegreesToRadians, 0.3, 1.1);
    m.translation = t;
    return m;
}

// Compares the nine rotation elements and three translation components with a tolerance, because a
// movement composed from several others carries rounding errors.
void ExpectSameMovement(SpatialMovement3D const& a, SpatialMovement3D const& b) {
    for (unsigned i = 0; i < 9; ++i) EXPECT_NEAR(a.rotation.e[i], b.rotation.e[i], 1e-12);
    for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(a.translation[i], b.translation[i], 1e-12);
}

// A search flying a unit box from the origin along the chain, with pinned boxes at the
// given centres (payload = position in the list).
struct Flight {
    // Must stay declared before search: members are initialised in declaration order, and search
    // is built from chain.
    Chain chain;
    Search search;
    // Capacity is one more than the listed boxes. A test can therefore pin one box later, and an
    // empty list still asks for a positive capacity, which the search requires.
    Flight(Chain movements, std::initializer_list<Vector3D> pinned)
        : chain(std::move(movements)), search(chain, static_cast<unsigned>(pinned.size()) + 1) {
        search.box = CubeBox(Vector3D::Nill, 1.0);
        int payload = 0;
        for (Vector3D const& centre : pinned) search.add_pinned_box_and_restart(CubeBox(centre, 1.0), payload++);
    }
};

TEST(SymmetryClashes, EmptyChainReportsNothing) {
    // The pinned box coincides with the flying box at its start and still gives no report, since
    // without a movement there is no image to test.
    Flight flight({}, {Vector3D::Nill});
    EXPECT_EQ(flight.search.find_next_virtual(nullptr), nullptr);
}

TEST(SymmetryClashes, OneMovementOneHit) {
    Flight flight({Shift(10, 0, 0)}, {{10, 0, 0}});
    Search* const hit = flight.search.find_next_virtual(nullptr);
    // A hit is returned as a pointer to the search itself, so its fields hold the details of the
    // latest report only until the search goes on.
    ASSERT_EQ(hit, &flight.search);
    EXPECT_TRUE(hit->moved);
    EXPECT_EQ(hit->payload(), 0);
    ExpectSameMovement(hit->forthcoming_move, Shift(10, 0, 0));
    EXPECT_EQ(flight.search.find_next_virtual(nullptr), nullptr);
    // An exhausted search stays exhausted; asking again does not start the chain anew.
    EXPECT_EQ(flight.search.find_next_virtual(nullptr), nullptr);
}

TEST(SymmetryClashes, SecondHitAtTheSameImageHasNoMovement) {
    // The image spans 9 to 11 on the first axis. It meets the boxes at 9 to 11 and 9.5 to 11.5,
    // but not the one at 29 to 31.
    Flight flight({Shift(10, 0, 0)}, {{10, 0, 0}, {10.5, 0, 0}, {30, 0, 0}});
    ASSERT_NE(flight.search.find_next_virtual(nullptr), nullptr);
    EXPECT_TRUE(flight.search.moved);
    int const first = flight.search.payload();
    ASSERT_NE(flight.search.find_next_virtual(nullptr), nullptr);
    EXPECT_FALSE(flight.search.moved);
    // The order of two hits at one image is left open here. Together with the next check this
    // demands the other of payloads 0 and 1.
    EXPECT_NE(flight.search.payload(), first);
    EXPECT_NE(flight.search.payload(), 2);
    // The movement counts from the previous report, so a second hit at the same image carries the
    // identity.
    ExpectSameMovement(flight.search.forthcoming_move, Shift(0, 0, 0));
    EXPECT_EQ(flight.search.find_next_virtual(nullptr), nullptr);
}

TEST(SymmetryClashes, MovementsWithoutReportsAreComposed) {
    SpatialMovement3D const m1 = Turn(40, {5, 0, 0});
    SpatialMovement3D const m2 = Turn(75, {0, 30, 0});
    SpatialMovement3D const both = m1.Then(m2);
    // The pinned box stands where both movements together take the origin, well clear of the image
    // that m1 alone gives at (5, 0, 0). The first step therefore passes without a report and has
    // to be carried into the next one.
    Flight flight({m1, m2}, {both.Apply(Vector3D::Nill)});
    ASSERT_NE(flight.search.find_next_virtual(nullptr), nullptr);
    EXPECT_TRUE(flight.search.moved);
    ExpectSameMovement(flight.search.forthcoming_move, both);
    EXPECT_EQ(flight.search.find_next_virtual(nullptr), nullptr);
}

TEST(SymmetryClashes, TouchingBoxesClash) {
    // The pinned box begins on the first axis exactly where the moved flying box ends.
    Flight flight({Shift(10, 0, 0)}, {});
    // Repeats the movement of the flying box, so that the limit copied below has the same rounding
    // as the one in the search.
    MovableBoundingBox moved;
    moved = CubeBox(Vector3D::Nill, 1.0);
    moved.Move(Shift(10, 0, 0));
    // The larger half size covers the moved box on the other axes, leaving the first axis alone to
    // decide.
    Box pinned = CubeBox({10, 0, 0}, 5.0);
    pinned.min[0] = moved.max[0];
    flight.search.add_pinned_box_and_restart(pinned, 7);
    ASSERT_NE(flight.search.find_next_virtual(nullptr), nullptr);
    EXPECT_EQ(flight.search.payload(), 7);

    Flight apart({Shift(10, 0, 0)}, {});
    // The next double above the limit is the smallest possible gap, and it already separates the
    // boxes; 1e9 only gives the direction.
    pinned.min[0] = std::nextafter(moved.max[0], 1e9);
    apart.search.add_pinned_box_and_restart(pinned, 7);
    EXPECT_EQ(apart.search.find_next_virtual(nullptr), nullptr);
}

TEST(SymmetryClashes, DuplicatedOperatorsAreRefused) {
    struct Case {
        char const* name;
        Chain chain;
    };
    SpatialMovement3D const m = Turn(60, {20, 0, 0});
    Case const cases[] = {
        {"identity first", {Shift(0, 0, 0)}},
        {"a movement and its inverse with no report between", {m, m.Inverse()}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The pinned box is far away, so no report comes between the movements and the accumulated
        // movement returns to the identity: at once in the first case, after m and its inverse in
        // the second.
        Flight flight(c.chain, {{500, 0, 0}});
        std::string const text = CaughtErrorText([&] { flight.search.find_next_virtual(nullptr); });
        EXPECT_NE(text.find("Error: Duplicated symmetry operators are not allowed"), std::string::npos) << text;
        // This refusal carries a message and a file name but no quoted condition, unlike the
        // tightening error below.
        EXPECT_EQ(text.find("Assertion of"), std::string::npos) << text;
        EXPECT_NE(text.find("file \"Space\""), std::string::npos);
    }
}

TEST(SymmetryClashes, TighteningNarrowsTheRemainingTestsOfAnImage) {
    // Two pinned boxes at the first image: the second is reached by the flying box but not
    // by the caller's exact box handed back after the first report.
    Flight flight({Shift(10, 0, 0)}, {{10, 0, 0}, {11.9, 0, 0}});
    Search& search = flight.search;
    ASSERT_NE(search.find_next_virtual(nullptr), nullptr);
    EXPECT_EQ(search.payload(), 0);
    // With nullptr the stored box stays as it is: its 9 to 11 overlaps the second pinned box,
    // which begins at 10.9.
    ASSERT_NE(search.find_next_virtual(nullptr), nullptr);
    EXPECT_EQ(search.payload(), 1);

    search.box = CubeBox(Vector3D::Nill, 1.0);
    search.reset();
    ASSERT_NE(search.find_next_virtual(nullptr), nullptr);
    // Spans 9.2 to 9.8, inside the stored box but short of 10.9, so the second hit disappears.
    Box const exact = CubeBox({9.5, 0, 0}, 0.3);
    EXPECT_EQ(search.find_next_virtual(&exact), nullptr);

    search.box = CubeBox(Vector3D::Nill, 1.0);
    search.reset();
    ASSERT_NE(search.find_next_virtual(nullptr), nullptr);
    // Juts out by 0.01 on each side, ten times the 0.001 allowed. The caller's box may only narrow
    // the stored one.
    Box const jutting = CubeBox({10, 0, 0}, 1.01);
    std::string const text = CaughtErrorText([&] { search.find_next_virtual(&jutting); });
    EXPECT_NE(text.find("Error: Tightened flying box juts out of the stored flying box: box_jut = "), std::string::npos)
        << text;
    EXPECT_NE(text.find("\"jut_over_stored_box < 0.001\""), std::string::npos);
}

TEST(SymmetryClashes, ResetAndPinningRestartTheFlight) {
    // The images lie at 10 and 20. Only the first has a pinned box, so one hit is followed by the
    // end of the chain.
    Flight flight({Shift(10, 0, 0), Shift(10, 0, 0)}, {{10, 0, 0}});
    Search& search = flight.search;
    search.box = CubeBox(Vector3D::Nill, 1.0);
    search.reset();
    ASSERT_NE(search.find_next_virtual(nullptr), nullptr);
    EXPECT_EQ(search.find_next_virtual(nullptr), nullptr);

    search.box = CubeBox(Vector3D::Nill, 1.0);
    search.add_pinned_box_and_restart(CubeBox({20, 0, 0}, 1.0), 1);
    ASSERT_NE(search.find_next_virtual(nullptr), nullptr);
    EXPECT_EQ(search.payload(), 0);
    ASSERT_NE(search.find_next_virtual(nullptr), nullptr);
    EXPECT_EQ(search.payload(), 1);
    EXPECT_TRUE(search.moved);
    // Only the second shift is reported, not the 20 covered since the start, because the first hit
    // already handed over the first 10.
    ExpectSameMovement(search.forthcoming_move, Shift(10, 0, 0));
    EXPECT_EQ(search.find_next_virtual(nullptr), nullptr);
}

TEST(SymmetryClashes, CapacityIsFixed) {
    Chain const chain{Shift(10, 0, 0)};
    // A capacity of zero fails in the constructor, before any box is pinned.
    std::string const none = CaughtErrorText([&] { Search search(chain, 0); });
    EXPECT_NE(none.find("Error: New array must have positive size"), std::string::npos) << none;
    EXPECT_NE(none.find("file \"rc_ptr\""), std::string::npos);

    Search search(chain, 1);
    search.add_pinned_box_and_restart(CubeBox(Vector3D::Nill, 1.0), 0);
    // The only place is taken, so the second box is refused instead of the storage growing.
    std::string const full =
        CaughtErrorText([&] { search.add_pinned_box_and_restart(CubeBox(Vector3D::Nill, 1.0), 1); });
    EXPECT_NE(full.find("Error: There is no room for extra pinned box"), std::string::npos) << full;
    EXPECT_NE(full.find("\"pinned_hierachy.get_ShapesNumber() < pinned_hierachy.MaxCapacity()\""), std::string::npos);
}

}  // namespace
