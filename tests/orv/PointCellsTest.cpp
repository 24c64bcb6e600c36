#include "PointCells.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

struct Point {
    double x, y, z;
};

std::vector<int> Near(orv::PointCells<int> const& cells, Point const& p) {
    std::vector<int> met;
    cells.ForEachNear(p.x, p.y, p.z, [&](int value) { met.push_back(value); });
    return met;
}

// A point within an edge of a place in each coordinate is met from it, wherever the cell
// borders fall and however far out both lie; a point that is no number is neither filed
// nor met.
TEST(PointCells, PointsWithinAnEdgeAreMet) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        Point filed, place;
        bool filed_in_a_cell, met;
    };
    Case const cases[] = {
        {{0.1, 0.1, 0.1}, {1.9, -1.9, 1.9}, true, true},        // across a border on each axis
        {{-0.01, 5, 5}, {1.99, 5, 5}, true, true},                // either side of zero
        {{0, 0, 0}, {4.1, 0, 0}, true, false},                    // two edges away
        {{1e300, 0, 0}, {1e300, 1, 0}, true, true},               // beyond the outermost cell
        {{-3e15, 0, 0}, {-3e15 + 1.5, 0, 0}, true, true},         // cell numbers held at -2^50
        {{1e300, 0, 0}, {0, 0, 0}, true, false},
        {{nan, 0, 0}, {0, 0, 0}, false, false},
        {{0, 0, 0}, {0, inf, 0}, true, false},
    };
    for (Case const& c : cases) {
        orv::PointCells<int> cells(2.0);
        EXPECT_EQ(cells.Add(c.filed.x, c.filed.y, c.filed.z, 7), c.filed_in_a_cell) << c.filed.x;
        EXPECT_EQ(Near(cells, c.place), c.met ? std::vector<int>{7} : std::vector<int>{}) << c.place.x;
    }
}

TEST(PointCells, ValuesComeInTheOrderFiledAndRemovedOnce) {
    orv::PointCells<int> cells(2.0);
    for (int value : {3, 1, 2, 1}) cells.Add(0.5, 0.5, 0.5, value);
    EXPECT_EQ(Near(cells, {1, 1, 1}), (std::vector<int>{3, 1, 2, 1}));
    orv::GridCell const cell = *cells.CellOf(0.5, 0.5, 0.5);
    cells.Remove(cell, 1);
    EXPECT_EQ(Near(cells, {1, 1, 1}), (std::vector<int>{3, 2, 1}));
    for (int value : {3, 2, 1}) cells.Remove(cell, value);
    EXPECT_TRUE(Near(cells, {1, 1, 1}).empty());
}

}  // namespace
