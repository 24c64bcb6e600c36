#include "PointCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A coordinate's cell number is the floor of its quotient by the edge, held at +-2^50, for
// edges that are powers of two (taken by a product) and others (by a division) alike.
TEST(PointCells, CellNumbersAreTheFloorsOfTheQuotients) {
    double const kMost = 1125899906842624.0;  // 2^50
    for (double const edge : {4.0, 0.5, 0x1p-1074, 0x1p1023, 1.5, 0.1, 2.7}) {
        std::vector<double> coordinates = {0.0, -0.0, 1e-310, -1e-310, 1e300, -1e300, kMost * edge, -kMost * edge};
        for (int k = -40; k <= 40; ++k) {
            double const border = k * edge;
            coordinates.insert(coordinates.end(), {border, std::nextafter(border, -1e308),
                                                   std::nextafter(border, 1e308), border + 0.37 * edge});
        }
        orv::CellEdge const cells_of(edge);
        for (double const v : coordinates) {
            if (!std::isfinite(v)) continue;  // a border beyond the largest number
            auto const expected = static_cast<std::int64_t>(std::clamp(std::floor(v / edge), -kMost, kMost));
            EXPECT_EQ(orv::CellOfPoint(cells_of, v, 0, 0)->x, expected) << "edge " << edge << ", coordinate " << v;
        }
    }
}

TEST(PointCells, ValuesComeInTheOrderFiledAndRemovedOnce) {
    orv::PointCells<int> cells(2.0);
    for (int value : {3, 1, 2, 1}) cells.Add(0.5, 0.5, 0.5, value);
    EXPECT_EQ(Near(cells, {1, 1, 1}), (std::vector<int>{3, 1, 2, 1}));
    orv::GridCell const cell = *cells.CellOf(0.5, 0.5, 0.5);
    cells.Remove(cell, 1);
    EXPECT_EQ(Near(cells, {1, 1, 1}), (std::vector<int>{3, 2, 1}));
    cells.Remove(cell, 1);  // the last one filed: a value filed next comes after the others
    cells.Add(0.5, 0.5, 0.5, 5);
    EXPECT_EQ(Near(cells, {1, 1, 1}), (std::vector<int>{3, 2, 5}));
    for (int value : {3, 2, 5, 5}) cells.Remove(cell, value);
    EXPECT_TRUE(Near(cells, {1, 1, 1}).empty());
    cells.Add(0.5, 0.5, 0.5, 4);
    EXPECT_EQ(Near(cells, {1, 1, 1}), std::vector<int>{4});
}

// Cells told the box of their points keep it in an array and every other cell in the map;
// a question meets the same values in the same order either way, from places inside and
// around the box, while every point lies in the box and after points are filed outside it,
// moved across its border or removed.
TEST(PointCells, AnArrayOverTheBoxMeetsWhatTheMapMeets) {
    std::vector<Point> filed;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k) filed.push_back({i * 1.3, j * 1.7 - 3, k * 0.9 + 0.05 * i});
    std::size_t const in_box = filed.size();
    orv::PointExtent extent;
    for (Point const& p : filed) extent.Include(p.x, p.y, p.z);
    // Beyond the box: next to a corner, across a border, far out, and one that is no number.
    filed.push_back({-0.5, -3.2, -0.1});
    filed.push_back({7.9, 7.5, 5.0});
    filed.push_back({1e300, 0, 0});
    filed.push_back({std::numeric_limits<double>::quiet_NaN(), 0, 0});

    orv::PointCells<int> in_map(2.0), in_array(2.0, extent);
    auto const expect_same = [&](char const* when) {
        std::size_t met = 0;
        for (double x = -3; x <= 12; x += 0.7)
            for (double y = -8; y <= 9; y += 0.9)
                for (double z = -2; z <= 7; z += 1.1) {
                    std::vector<int> const expected = Near(in_map, {x, y, z});
                    ASSERT_EQ(Near(in_array, {x, y, z}), expected) << when << ": " << x << " " << y << " " << z;
                    met += expected.size();
                }
        EXPECT_GT(met, in_box * 20) << when << ": too few values met to compare the two";
        EXPECT_EQ(Near(in_array, {1e300, 1, 0}), Near(in_map, {1e300, 1, 0})) << when;
        EXPECT_EQ(Near(in_array, {-1e300, 1, 0}), Near(in_map, {-1e300, 1, 0})) << when;
    };
    for (int value = 0; value < static_cast<int>(filed.size()); ++value) {
        if (static_cast<std::size_t>(value) == in_box) expect_same("every point in the box");
        Point const& p = filed[value];
        EXPECT_EQ(in_map.Add(p.x, p.y, p.z, value), in_array.Add(p.x, p.y, p.z, value));
    }
    // Moves as qova's repair makes them: out of the box, farther out, and into it.
    struct Move {
        int value;
        double dx, dy;
    };
    for (Move const& move : {Move{0, 9, -4}, Move{100, 9, -4}, Move{217, 5, 5}, Move{216, 2, 4}}) {
        Point const& from = filed[move.value];
        Point const to{from.x + move.dx, from.y + move.dy, from.z};
        int const value = move.value;
        for (orv::PointCells<int>* cells : {&in_map, &in_array}) {
            cells->Remove(*cells->CellOf(from.x, from.y, from.z), value);
            cells->Add(to.x, to.y, to.z, value);
        }
    }
    in_map.Remove(*in_map.CellOf(1.3, -1.3, 0.95), 43);
    in_array.Remove(*in_array.CellOf(1.3, -1.3, 0.95), 43);
    expect_same("points outside the box");
    EXPECT_EQ(Near(in_array, {1e300, 1, 0}), std::vector<int>{218});
}

// The box of a cloud of points is kept in an array; with a point far away, or of no points,
// it is not.
TEST(PointCells, OnlyABoxOfFewCellsForItsPointsIsAnArray) {
    orv::PointExtent cloud;
    for (int i = 0; i < 50; ++i) cloud.Include(i % 5 * 3.0, i / 5 % 5 * 3.0, i / 25 * 3.0);
    std::optional<orv::CellBox> const box = orv::CellBox::Of(4.0, cloud);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->low, (orv::GridCell{0, 0, 0}));
    EXPECT_EQ(box->Cells(), 4u * 4u * 1u);
    EXPECT_EQ(box->IndexOf({3, 3, 0}), std::optional<std::size_t>{15});
    EXPECT_EQ(box->IndexOf({0, 4, 0}), std::nullopt);
    EXPECT_EQ(box->IndexOf({-1, 0, 0}), std::nullopt);

    orv::PointExtent far = cloud;
    far.Include(5000, -5000, 5000);
    EXPECT_FALSE(orv::CellBox::Of(4.0, far).has_value());
    EXPECT_FALSE(orv::CellBox::Of(4.0, orv::PointExtent{}).has_value());
}

}  // namespace
