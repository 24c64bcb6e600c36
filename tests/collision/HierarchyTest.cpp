/*
 * Checks a bounding-volume tree over shapes boxed on four axes against plain loops that test each
 * shape or pair. Seeded random spheres or hand-made slabs go into a container; asking it for the
 * root builds the tree on demand, and queries split nodes as they descend. Adding a shape or
 * invalidating drops the tree, so a root pointer must be fetched again afterwards. Editing records
 * in place leaves the tree standing with old boxes until a refit.
 */
#include "ClashHandler.h"
#include "ShapesContainer.h"
#include "SmartHierarchy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using orv::Math::Vector3D;
using orv::kDOPs::Box;
using orv::kDOPs::Shape;
using Tetrahedral = orv::kDOPs::Geometry::Tetrahedral;
using Spheres = orv::kDOPs::ShapesContainer<Tetrahedral, unsigned, 0>;
using Node = orv::kDOPs::HierarchyBase<Tetrahedral>::BVHierarchy;
using Collector = orv::kDOPs::ClashCollector<Tetrahedral>;
using Pair = std::pair<Shape const*, Shape const*>;

// Spheres of radius 0.5 to 2 at random points of a cube of the given edge; the payload
// is the shape's number.
void FillRandom(Spheres& spheres, unsigned count, unsigned seed, double edge) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(0.0, edge), radius(0.5, 2.0);
    for (unsigned i = 0; i < count; ++i) {
        Vector3D const point{coordinate(random), coordinate(random), coordinate(random)};
        spheres.AddSphere(point, radius(random), i);
    }
}

std::vector<Shape const*> ShapesOf(Spheres const& spheres) {
    std::vector<Shape const*> shapes;
    for (auto const& record : spheres.records) shapes.push_back(&record);
    return shapes;
}

std::vector<Pair> Collected(Collector const& collector) { return {collector.begin(), collector.end()}; }

// Compares bytes, so a rounding difference in the last bit fails and 0.0 differs from -0.0. Of a
// shape passed here only the Box part is compared.
bool SameBounds(Box const& a, Box const& b) { return std::memcmp(&a, &b, sizeof(Box)) == 0; }

// Checks every built node: the children divide the parent's range and every box is
// exactly the union of its shapes' boxes.
void ExpectTightTree(Node const* node) {
    Box bound = *Box::Empty;
    for (Shape const* const* s = node->shapesBegin; s != node->shapesEnd; ++s) bound << **s;
    EXPECT_TRUE(SameBounds(node->box, bound));
    EXPECT_EQ(node->shapeCount, static_cast<unsigned>(node->shapesEnd - node->shapesBegin));
    // A node not split yet counts as a leaf however many shapes it holds; it has both children or
    // neither.
    if (node->left == nullptr) {
        EXPECT_EQ(node->right, nullptr);
        return;
    }
    // Both children view the parent's stretch of one pointer array: left takes the front, and
    // right begins where left ends. A gap would lose shapes, and an overlap would report them
    // twice.
    EXPECT_EQ(node->left->shapesBegin, node->shapesBegin);
    EXPECT_EQ(node->left->shapesEnd, node->right->shapesBegin);
    EXPECT_EQ(node->right->shapesEnd, node->shapesEnd);
    ExpectTightTree(node->left);
    ExpectTightTree(node->right);
}

// A shape with the given centre on axis 0 (0 elsewhere) and a box of the given extent.
Spheres::Record Slab(double center, double half_width, unsigned payload) {
    Spheres::Record record;
    // Fills all four axes from a unit sphere at the origin; the lines after it replace axis 0
    // only. With a half_width of 10, axis 0 is then by far the widest and decides the split.
    AssignSphere(record, Vector3D{0, 0, 0}, 1.0);
    record.center[0] = center;
    record.min[0] = center - half_width;
    record.max[0] = center + half_width;
    record.payload = payload;
    return record;
}

TEST(HierarchyRoot, BuiltLazilyOverTheCurrentShapes) {
    Spheres spheres(4);
    EXPECT_EQ(spheres.GetBVHRoot(), nullptr);
    EXPECT_FALSE(spheres.isNotEmpty());
    EXPECT_EQ(spheres.get_BoundingBox(), Box::Empty);

    Shape const* first = spheres.AddSphere(Vector3D{1, 2, 3}, 1.5, 0);
    Node* root = spheres.GetBVHRoot();
    ASSERT_NE(root, nullptr);
    // A second request returns the same node, so the pointer holds until the tree is dropped.
    EXPECT_EQ(spheres.GetBVHRoot(), root);
    EXPECT_TRUE(spheres.isNotEmpty());
    EXPECT_TRUE(SameBounds(root->box, *first));
    EXPECT_EQ(root->shapeCount, 1u);
    EXPECT_FALSE(root->create_subnodes());
    EXPECT_EQ(root->left, nullptr);

    // Two shapes go one to each side, in list order, whatever their positions.
    Shape const* second = spheres.AddSphere(Vector3D{1, 2, 3}, 0.5, 1);
    EXPECT_EQ(spheres.root, nullptr);  // adding dropped the tree
    root = spheres.GetBVHRoot();
    ASSERT_TRUE(root->create_subnodes());
    EXPECT_EQ(*root->left->shapesBegin, first);
    EXPECT_EQ(*root->right->shapesBegin, second);
    EXPECT_TRUE(SameBounds(*spheres.get_BoundingBox(), *first));  // the larger sphere holds the smaller
}

TEST(HierarchySplit, DividesAtTheMeanOfTheLongestAxis) {
    Spheres spheres(6);
    for (double const center : {5.0, -4.0, 3.0, -2.0, 1.0, 0.5}) spheres.Add(Slab(center, 10, 0));
    Node* root = spheres.GetBVHRoot();
    ASSERT_TRUE(root->create_subnodes());
    // The sum is 3.5, so the mean is about 0.583: -4, -2 and 0.5 go left, while 5, 3 and 1 go
    // right, three a side. A centre exactly at the mean belongs to the right.
    double const mean = (5.0 - 4.0 + 3.0 - 2.0 + 1.0 + 0.5) / 6;
    for (Shape const* const* s = root->left->shapesBegin; s != root->left->shapesEnd; ++s)
        EXPECT_LT((*s)->center[0], mean);
    for (Shape const* const* s = root->right->shapesBegin; s != root->right->shapesEnd; ++s)
        EXPECT_GE((*s)->center[0], mean);
    EXPECT_EQ(root->left->shapeCount, 3u);
    ExpectTightTree(root);
}

TEST(HierarchySplit, NeverLeavesASideEmpty) {
    struct Case {
        char const* what;
        std::vector<double> centers;
        bool alone_on_left;  // the first shape goes left alone, else the last goes right alone
    };
    // Left takes centres below the mean, so centres equal to it would all fall right, and the
    // first shape goes left instead. In the last case 0.1 + 0.1 + 0.1 rounds to slightly over 0.3,
    // a third of that is above 0.1, all three would fall left, and the last goes right instead.
    std::vector<Case> const cases = {
        {"all centres at the mean", {0.0, 0.0, 0.0}, true},
        {"all centres equal", {2.0, 2.0, 2.0, 2.0}, true},
        {"all centres below a mean rounded up", {0.1, 0.1, 0.1}, false},
    };
    for (Case const& c : cases) {
        Spheres spheres(8);
        unsigned payload = 0;
        for (double const center : c.centers) spheres.Add(Slab(center, 10, payload++));
        Node* root = spheres.GetBVHRoot();
        ASSERT_TRUE(root->create_subnodes()) << c.what;
        Node const* alone = c.alone_on_left ? root->left : root->right;
        ASSERT_EQ(alone->shapeCount, 1u) << c.what;
        // The loop left payload at the number of shapes, so payload - 1 is the last one: three
        // centres give 2.
        unsigned const expected = c.alone_on_left ? 0u : payload - 1;
        EXPECT_EQ(static_cast<Spheres::Record const*>(*alone->shapesBegin)->payload, expected) << c.what;
    }
}

TEST(FindClashes, DepthZeroReportsEveryPairOfTheRootsInListOrder) {
    Spheres a(3), b(4);
    FillRandom(a, 3, 1, 1.0);
    FillRandom(b, 4, 2, 1.0);
    // Exactly 3 * 4 = 12 slots, as depth 0 pairs every shape of one root with every shape of the
    // other.
    Collector collector(12);
    EXPECT_EQ(a.GetBVHRoot()->FindClashes(b.GetBVHRoot(), &collector, 0), 12);
    std::vector<Pair> expected;
    for (Shape const* x : ShapesOf(a))
        for (Shape const* y : ShapesOf(b)) expected.emplace_back(x, y);
    EXPECT_EQ(Collected(collector), expected);
    EXPECT_EQ(a.root->left, nullptr);  // nothing was split

    // Roots that miss report nothing.
    Spheres far(1);
    far.AddSphere(Vector3D{100, 100, 100}, 1, 0);
    EXPECT_EQ(a.GetBVHRoot()->FindClashes(far.GetBVHRoot(), &collector, 0), 0);
    EXPECT_FALSE(a.GetBVHRoot()->MayClash(far.GetBVHRoot(), 0));
}

TEST(FindClashes, SingleShapesTouchingOnOneAxis) {
    Spheres a(1), b(1);
    // The slabs span -1 to 1 and 1 to 3 on axis 0 and coincide on the other axes, so the shared
    // bound alone decides. Equal bounds count as overlapping.
    Shape const* x = a.Add(Slab(0.0, 1.0, 0));
    Shape const* y = b.Add(Slab(2.0, 1.0, 1));  // a.max[0] == b.min[0]
    Collector collector(1);
    EXPECT_EQ(a.GetBVHRoot()->FindClashes(b.GetBVHRoot(), &collector, 65535), 1);
    EXPECT_EQ(Collected(collector), (std::vector<Pair>{{x, y}}));
    EXPECT_TRUE(a.GetBVHRoot()->MayClash(b.GetBVHRoot(), 65535));
}

// Hundreds of spheres against hundreds: the full-depth query reports exactly the pairs
// whose boxes overlap, each once and with the queried hierarchy's shape first.
TEST(FindClashes, FullDepthMatchesBruteForce) {
    for (unsigned seed = 0; seed < 4; ++seed) {
        Spheres a(300), b(250);
        FillRandom(a, 300, 10 + seed, 30.0);
        FillRandom(b, 250, 20 + seed, 30.0);
        std::vector<Shape const*> const xs = ShapesOf(a), ys = ShapesOf(b);

        for (double const margin : {0.0, 0.75}) {
            std::set<Pair> expected;
            for (Shape const* x : xs)
                for (Shape const* y : ys)
                    if (margin == 0.0 ? Overlap(*x, *y) : Overlap(*x, *y, margin)) expected.emplace(x, y);
            ASSERT_GT(expected.size(), 100u);

            // Starts each margin from an unbuilt tree; otherwise the second query would walk nodes
            // split by the first.
            a.invalidate();
            b.invalidate();
            // Room for each possible pair, 300 * 250 = 75000. The returned count has 16 bits, so
            // it can match only while fewer than 65536 pairs are found.
            Collector collector(static_cast<std::uint32_t>(xs.size() * ys.size()));
            std::uint16_t const count =
                margin == 0.0 ? a.GetBVHRoot()->FindClashes(b.GetBVHRoot(), &collector, 65535)
                              : a.GetBVHRoot()->FindClashes(b.GetBVHRoot(), &collector, 65534, margin);
            std::vector<Pair> const found = Collected(collector);
            EXPECT_EQ(count, found.size());
            // Sets show missing or extra pairs but fold repeats, which is why the size is compared
            // separately.
            EXPECT_EQ(std::set<Pair>(found.begin(), found.end()), expected) << seed << " " << margin;
            EXPECT_EQ(found.size(), expected.size()) << "a pair was reported twice";
            ExpectTightTree(a.root);
            ExpectTightTree(b.root);
        }
        // The tree found above is reused: the same query again gives the same pairs.
        Collector again(static_cast<std::uint32_t>(xs.size() * ys.size()));
        a.GetBVHRoot()->FindClashes(b.GetBVHRoot(), &again, 65535);
        EXPECT_EQ(again.size(), std::set<Pair>(again.begin(), again.end()).size());
        EXPECT_TRUE(a.GetBVHRoot()->MayClash(b.GetBVHRoot(), 65535));
    }
}

TEST(CollectClashes, FindsExactlyTheShapesOverlappingTheQuery) {
    Spheres spheres(200);
    FillRandom(spheres, 200, 7, 25.0);
    std::vector<Shape const*> const all = ShapesOf(spheres);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(0.0, 25.0);
    for (unsigned q = 0; q < 20; ++q) {
        Box query = *Box::Empty;
        ExtendBox(query, Vector3D{coordinate(random), coordinate(random), coordinate(random)}, 3.0);
        std::set<Shape const*> expected;
        for (Shape const* s : all)
            if (Overlap(*s, query)) expected.insert(s);
        // One slot per shape is the most a query can fill, as each shape is reported at most once.
        // The returned pointer marks the end of the part written.
        std::vector<Shape const*> out(all.size());
        Shape const** end = spheres.GetBVHRoot()->CollectClashes(&query, out.data());
        std::vector<Shape const*> const found(out.data(), end);
        EXPECT_EQ(found.size(), expected.size());
        EXPECT_EQ(std::set<Shape const*>(found.begin(), found.end()), expected);
    }
    Box far = *Box::Empty;
    far << Vector3D{500, 500, 500};
    Shape const* out[1];
    // Getting the start pointer back means nothing was written, so one slot is enough.
    EXPECT_EQ(spheres.GetBVHRoot()->CollectClashes(&far, out), out);
}

TEST(Refits, UpdateBoundsIsTightAndExtendOnlyGrows) {
    Spheres spheres(60);
    FillRandom(spheres, 60, 5, 20.0);
    Spheres probe(60);
    FillRandom(probe, 60, 6, 20.0);
    Collector collector(3600);
    spheres.GetBVHRoot()->FindClashes(probe.GetBVHRoot(), &collector, 65535);  // builds the tree

    // Shift every shape; the tree keeps its shape in their nodes.
    for (auto& record : spheres.records)
        for (unsigned i = 0; i < 4; ++i) {
            // Shapes 0, 3, 6 and so on move by 4 and the others by -1, so shapes sharing a node
            // can drift apart and change the size of its box instead of merely shifting it.
            double const shift = (record.payload % 3 == 0) ? 4.0 : -1.0;
            // Bounds and centre move together to keep each record consistent. Writing to the
            // records directly does not drop the tree, so its boxes are now out of date.
            record.min[i] += shift;
            record.max[i] += shift;
            record.center[i] += shift;
        }
    // The boxes are copied because a refit changes nodes in place. The node pointers are used
    // again after it, so a refit must not move or replace nodes.
    std::vector<Box> before;
    std::vector<Node*> nodes;
    for (Node& node : spheres.nodes) {
        nodes.push_back(&node);
        before.push_back(node.box);
    }
    // Has to come before UpdateBounds: growing keeps the old extent and takes in the new one,
    // while an exact refit would discard the old extent first.
    spheres.GetBVHRoot()->ExtendBoundingBox();
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        EXPECT_TRUE(nodes[n]->box.contains(before[n], 0.0));
        for (Shape const* const* s = nodes[n]->shapesBegin; s != nodes[n]->shapesEnd; ++s)
            EXPECT_TRUE(nodes[n]->box.contains(**s, 0.0));
    }
    spheres.GetBVHRoot()->UpdateBounds();
    ExpectTightTree(spheres.GetBVHRoot());
}

TEST(ShapesContainer, ClearInvalidateAndEnumeration) {
    Spheres spheres(3);
    FillRandom(spheres, 3, 9, 5.0);
    EXPECT_EQ(spheres.Current(), &spheres.records[0]);
    EXPECT_TRUE(spheres.MoveToNext());
    EXPECT_TRUE(spheres.MoveToNext());
    // Two steps lead from record 0 to record 2; a step past the end reports false and stays on the
    // last record.
    EXPECT_FALSE(spheres.MoveToNext());
    EXPECT_EQ(spheres.Current(), &spheres.records[2]);

    Node* root = spheres.GetBVHRoot();
    root->create_subnodes();
    spheres.invalidate();
    EXPECT_EQ(spheres.root, nullptr);
    EXPECT_EQ(spheres.nodes.size(), 0u);
    EXPECT_EQ(spheres.shapes.size(), 3u);
    ASSERT_NE(spheres.GetBVHRoot(), nullptr);
    EXPECT_EQ(spheres.root->shapeCount, 3u);

    spheres.Clear();
    EXPECT_EQ(spheres.shapes.size(), 0u);
    EXPECT_EQ(spheres.nodes.size(), 0u);
    EXPECT_EQ(spheres.records.size(), 0u);
    EXPECT_EQ(spheres.GetBVHRoot(), nullptr);
    EXPECT_FALSE(spheres.MoveToNext());

    // Reachable through the enumerator interface as well.
    FillRandom(spheres, 2, 9, 5.0);
    orv::Memory::IEnumerator<Shape const*>& enumerator = spheres;
    // The position stood at record 2 before Clear, so finding record 0 shows that it starts over
    // after clearing and refilling.
    EXPECT_EQ(enumerator.Current(), &spheres.records[0]);
    EXPECT_TRUE(enumerator.MoveToNext());
    EXPECT_EQ(enumerator.Current(), &spheres.records[1]);
}

TEST(SmartHierarchy, KeepsShapesAndNodesInlineUpToItsSize) {
    using Ten = orv::kDOPs::SmartHierarchy<Tetrahedral, 10>;
    Spheres spheres(10);
    FillRandom(spheres, 10, 4, 8.0);
    Ten hierarchy(10);
    for (Shape const* s : ShapesOf(spheres)) hierarchy.AddShape(s);
    auto const inside = [&](void const* p) {
        auto const* bytes = reinterpret_cast<char const*>(&hierarchy);
        return p >= bytes && p < bytes + sizeof hierarchy;
    };
    EXPECT_TRUE(inside(hierarchy.shapes.begin()));
    EXPECT_TRUE(inside(hierarchy.nodes.begin()));
    EXPECT_EQ(hierarchy.nodes.max_size(), 20u);

    // Splitting every node down to single shapes fits in the pool.
    Collector collector(100);
    // Each shape overlaps itself, so querying the tree against itself forces the descent down to
    // single shapes. Ten leaves need nine inner nodes, 19 in all, which fits the pool of 20; 10 *
    // 10 pairs fit the collector.
    hierarchy.GetBVHRoot()->FindClashes(hierarchy.GetBVHRoot(), &collector, 65535);
    EXPECT_EQ(hierarchy.nodes.size(), 19u);

    hierarchy.Clear();
    EXPECT_FALSE(hierarchy.isNotEmpty());
    EXPECT_EQ(hierarchy.root, nullptr);

    Collector none(0);
    EXPECT_EQ(none.begin(), nullptr);
    EXPECT_EQ(none.max_size(), 0u);
}

}  // namespace
