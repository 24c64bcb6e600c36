#include "OverlappingBoxes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using orv::kDOPs::Box;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The box of the points within `radius` of a centre.
Box Ball(orv::Math::Vector3D const& centre, double radius) {
    Box box;
    box.init_by_reversed_bounds();
    for (double const dx : {-radius, radius})
        for (double const dy : {-radius, radius})
            for (double const dz : {-radius, radius}) box << orv::Math::Vector3D{centre.x + dx, centre.y + dy, centre.z + dz};
    return box;
}

Pairs EveryPairTested(std::vector<Box> const& boxes) {
    Pairs pairs;
    for (std::uint32_t i = 0; i < boxes.size(); ++i)
        for (std::uint32_t j = 0; j < i; ++j)
            if (orv::kDOPs::Overlap(boxes[i], boxes[j])) pairs.emplace_back(i, j);
    return pairs;
}

struct Scene {
    char const* name;
    std::function<std::vector<Box>()> boxes;
};

class OverlappingBoxes : public ::testing::TestWithParam<Scene> {};

// The grid finds the pairs, in the order, that testing every pair finds.
TEST_P(OverlappingBoxes, AreThePairsEveryPairsTestFinds) {
    std::vector<Box> const boxes = GetParam().boxes();
    std::vector<Box const*> pointers;
    for (Box const& box : boxes) pointers.push_back(&box);
    Pairs const expected = EveryPairTested(boxes);
    EXPECT_EQ(orv::kDOPs::OverlappingPairs(pointers), expected);
}

std::vector<Box> Scattered(unsigned count, double spread, double smallest, double largest) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-spread, spread);
    std::uniform_real_distribution<double> size(smallest, largest);
    std::vector<Box> boxes;
    for (unsigned k = 0; k < count; ++k) boxes.push_back(Ball({place(random), place(random), place(random)}, size(random)));
    return boxes;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, OverlappingBoxes,
    ::testing::Values(
        Scene{"NoBox", [] { return std::vector<Box>{}; }},
        // Residue-sized boxes packed as in a protein, and spread thinly.
        Scene{"Packed", [] { return Scattered(600, 25.0, 2.0, 8.0); }},
        Scene{"Apart", [] { return Scattered(600, 400.0, 2.0, 8.0); }},
        // Boxes that touch only at a face, and one box repeated.
        Scene{"TouchingFacesAndRepeats",
              [] {
                  std::vector<Box> boxes;
                  for (int k = 0; k < 20; ++k) boxes.push_back(Ball({2.0 * k, 0.0, 0.0}, 1.0));
                  boxes.push_back(boxes[3]);
                  return boxes;
              }},
        // Among ordinary boxes: empty ones (a glycine's side chain), a box far wider than
        // the others, one far away, one with bounds the wrong way round inside another,
        // boxes whose bounds are not numbers, and one over the whole range of doubles,
        // which overlaps the empty ones.
        Scene{"UnusualBoxes", [] {
                  std::vector<Box> boxes = Scattered(200, 60.0, 1.0, 4.0);
                  Box empty;
                  empty.init_by_reversed_bounds();
                  for (int k = 0; k < 30; ++k) boxes.insert(boxes.begin() + 7 * k, empty);
                  boxes.insert(boxes.begin() + 50, Ball({0.0, 0.0, 0.0}, 300.0));
                  boxes.insert(boxes.begin() + 60, Ball({1e250, 0.0, 0.0}, 1.0));
                  Box reversed = boxes[40];
                  for (unsigned a = 0; a < 4; ++a) std::swap(reversed.min[a], reversed.max[a]);
                  boxes.insert(boxes.begin() + 70, reversed);
                  Box undefined = boxes[20];
                  undefined.max[1] = std::numeric_limits<double>::quiet_NaN();
                  boxes.insert(boxes.begin() + 100, undefined);
                  boxes.push_back(undefined);
                  Box whole;
                  for (unsigned a = 0; a < 4; ++a) {
                      whole.min[a] = -DBL_MAX;
                      whole.max[a] = DBL_MAX;
                  }
                  boxes.insert(boxes.begin() + 120, whole);
                  return boxes;
              }}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
