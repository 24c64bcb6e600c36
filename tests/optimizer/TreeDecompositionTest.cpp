/*
 * Builds tree decompositions of small graphs and checks both their structure and the rules that
 * shape them. MakeGraph takes edges by index from 0 while vertex ids start at 1, a VertexSet picks
 * the cluster, and the tree is complete once its constructor returns. ExpectValidDecomposition
 * then verifies the general properties, while single tests pin exact bags and messages. The
 * remaining tests cover the reference graph with its fill-in, the articulation set, the limiters
 * that force nodes to merge, and the optimizer's own traits. Console output is captured around
 * most trees because merging nodes prints a report.
 */
#include "GraphFixtures.h"
#include "ReferenceGraph.h"
#include "TreeDecomposition.h"
#include "pwiOptimizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace optimizer_test {
namespace {

using orv::Graphs::ArticulationVertexSet;
using orv::Graphs::PairwiseInteractionsOptimizer;
using orv::Graphs::ReferenceGraph;

// The per-node data a caller of the decomposition may attach.
struct Mark {
    // A value other than zero, so a test can tell that the data attached to a node was really
    // constructed.
    int value = 7;
};
using MarkedTree = orv::Graphs::TreeDecomposition<Mark>;
using OptimizerTree = PairwiseInteractionsOptimizer::TreeDec;

// Collects ids into an ordered set, so comparisons do not depend on the order in which vertices
// were added.
template <typename Set>
std::set<int> Ids(Set const& set) {
    std::set<int> ids;
    for (auto* v : set) ids.insert(v->id);
    return ids;
}

// Checks that the tree is a tree decomposition of the cluster and that every node's
// bag is split against its parent's.
template <typename Tree>
void ExpectValidDecomposition(Tree const& tree, VertexSet const& cluster) {
    using Node = typename Tree::Node;
    std::uint32_t const count = tree.VertexCount();
    // An empty cluster must give a tree without nodes, and there is no root to examine.
    if (cluster.isEmpty()) {
        EXPECT_EQ(count, 0u);
        return;
    }
    Node* root = tree.Root();
    ASSERT_NE(root, nullptr);
    // Counts how many nodes list each vertex in their exclusion, the part of a bag not shared with
    // the parent.
    std::map<Vertex*, int> exclusions;
    for (std::uint32_t p = 0; p < count; ++p) {
        Node* node = tree.VertexAt(p);
        EXPECT_EQ(node->position, p);
        Node* parent = Tree::Parent(node);
        EXPECT_LE(node->OutDegree(), 1u);
        if (parent == nullptr) {
            EXPECT_EQ(node, root);
        }
        std::uint32_t steps = 0;
        // Climbing to the root takes fewer steps than there are nodes. Reaching the count means
        // the parent links run in a circle, and the assertion also ends what would be an endless
        // loop.
        for (Node* up = node; Tree::Parent(up) != nullptr; up = Tree::Parent(up)) ASSERT_LT(++steps, count);
        EXPECT_EQ(node->intersection.size() + node->exclusion.size(), node->vSet.size());
        for (Vertex* v : node->vSet) {
            // The intersection must be exactly what the bag shares with its parent's bag; for the
            // root, which has no parent, it is empty.
            bool const shared = parent != nullptr && parent->vSet.contains(v);
            EXPECT_EQ(node->intersection.contains(v), shared);
        }
        for (Vertex* v : node->exclusion) {
            EXPECT_TRUE(node->vSet.contains(v));
            ++exclusions[v];
        }
    }
    for (Vertex* v : cluster) {
        // A vertex is excluded only in the topmost bag that holds it, so a count of 2 would mean
        // that its bags fall into two separate parts.
        EXPECT_EQ(exclusions[v], 1) << "vertex " << v->id;
        std::uint32_t holders = 0;
        std::uint32_t links = 0;
        for (std::uint32_t p = 0; p < count; ++p) {
            Node* node = tree.VertexAt(p);
            if (!node->vSet.contains(v)) continue;
            ++holders;
            if (Tree::Parent(node) != nullptr && Tree::Parent(node)->vSet.contains(v)) ++links;
        }
        EXPECT_GE(holders, 1u) << "vertex " << v->id;
        // In a tree, nodes form one connected piece exactly when the links among them number one
        // less than the nodes. Three bags with two links are connected; three bags with one link
        // are in two pieces.
        EXPECT_EQ(links + 1, holders) << "bags of vertex " << v->id << " are not connected";
        for (std::uint32_t k = 0; k < v->OutDegree(); ++k) {
            Vertex* w = v->OutArc(k).target;
            // Arcs that leave the cluster need no bag, as the decomposition covers only the
            // cluster itself.
            if (!cluster.contains(w)) continue;
            bool covered = false;
            for (std::uint32_t p = 0; p < count && !covered; ++p)
                covered = tree.VertexAt(p)->vSet.contains(v) && tree.VertexAt(p)->vSet.contains(w);
            // Both ends of every edge must meet in at least one bag, or the interaction between
            // them would belong to no node.
            EXPECT_TRUE(covered) << "edge " << v->id << "-" << w->id;
        }
    }
}

TEST(ReferenceGraphTest, CopiesOnlyArcsInsideTheSetWithScaledCapacities) {
    auto graph = MakeGraph({1, 1, 1}, {{0, 1}, {1, 2}}, 60);
    graph->VertexById(1)->CreateArcTo(graph->VertexById(3), orv::Graphs::ArcMode::kNew);  // one way only
    // Vertex 3 is added before vertex 1, so reference ids follow the order in the set and not the
    // original ids.
    VertexSet set(graph->IdRange(), 2);
    set.add(graph->VertexById(3));
    set.add(graph->VertexById(1));
    ReferenceGraph reference(set);
    ASSERT_EQ(reference.VertexCount(), 2u);
    auto* first = reference.VertexById(1);  // stands for vertex 3
    auto* second = reference.VertexById(2);
    EXPECT_EQ(first->referenced->id, 3);
    // Vertex 1 keeps just the arc to vertex 3, since vertex 2 is outside the set. Vertex 3 keeps
    // none, because its arc led to vertex 2 and the extra arc runs one way only.
    EXPECT_EQ(second->OutDegree(), 1u);
    EXPECT_EQ(first->OutDegree(), 0u);
    // Five times the 60 given to MakeGraph. The graph below is made with 10, and there the
    // capacity is 250 rather than 50.
    EXPECT_EQ(first->arcSlots.capacity(), 300u);
    EXPECT_EQ(first->MaxInDegree(), 300u);

    auto small = MakeGraph({1}, {}, 10);
    ReferenceGraph single(*AllVertices(*small));
    EXPECT_EQ(single.VertexById(1)->arcSlots.capacity(), 250u);
}

// A star of one hub and 300 leaves, where joining the leaves to one another needs more arcs per
// leaf than the capacity of 250 that goes with 50.
TEST(ReferenceGraphTest, FillInBeyondTheFixedCapacityGrowsTheStorage) {
    std::vector<int> isomers(301, 1);
    std::vector<Edge> edges;
    for (int leaf = 1; leaf <= 300; ++leaf) edges.push_back({0, leaf});
    auto graph = MakeGraph(isomers, edges, 50);
    ReferenceGraph reference(*AllVertices(*graph));
    auto* hub = reference.VertexById(1);
    // Connects all neighbours of the hub with each other, which turns the leaves into a clique
    // while the hub stays in place.
    reference.FillIn(hub);
    for (std::uint16_t id = 2; id <= 301; ++id) {
        auto* leaf = reference.VertexById(id);
        ASSERT_EQ(leaf->OutDegree(), 300u);  // the hub and the 299 other leaves
        EXPECT_FALSE(leaf->HasArcTo(leaf));
    }
    EXPECT_TRUE(reference.isSymmetric());
    // Removing the hub must also drop the arcs that led to it, so each leaf goes from 300
    // neighbours to 299.
    reference.RemoveVertex(hub);
    EXPECT_EQ(reference.VertexById(2)->OutDegree(), 299u);
}

struct ArticulationCase {
    char const* name;
    std::vector<int> isomers;
    std::vector<Edge> edges;
    std::set<int> marked;  // reference ids
};

// The marked set is not the set of true cut vertices: the two inner vertices of the path and the
// hub of the star are cut vertices, yet nothing is marked there. The expectations record what the
// walk does.
TEST(ArticulationVertexSetTest, MarksByTheWalkRule) {
    std::vector<ArticulationCase> const cases = {
        // r, v, x, y: v meets y, numbered after it, although v is no cut vertex.
        {"diamond", {1, 1, 1, 1}, {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}, {2}},
        {"path", {1, 1, 1, 1}, {{0, 1}, {1, 2}, {2, 3}}, {}},
        // the hub is the root of the walk; its leaves end at it
        {"star rooted at the hub", {1, 1, 1, 1}, {{0, 1}, {0, 2}, {0, 3}}, {}},
        // entered from the root, the hub's other neighbours all hang only on it
        {"star entered from a leaf", {1, 1, 1, 1}, {{1, 0}, {1, 2}, {1, 3}}, {}},
    };
    for (auto const& c : cases) {
        auto graph = MakeGraph(c.isomers, c.edges);
        ReferenceGraph reference(*AllVertices(*graph));
        ArticulationVertexSet marked(reference);
        EXPECT_EQ(Ids(marked), c.marked) << c.name;
    }
}

TEST(TreeDecompositionTest, OneVertexGivesOneRootNode) {
    auto graph = MakeGraph({3}, {});
    auto cluster = AllVertices(*graph);
    // Null settings are allowed and leave the tree without a limiter.
    MarkedTree tree(*cluster, nullptr);
    ASSERT_EQ(tree.VertexCount(), 1u);
    auto* node = tree.Root();
    EXPECT_EQ(Ids(node->vSet), (std::set<int>{1}));
    EXPECT_TRUE(node->intersection.isEmpty());
    EXPECT_EQ(node->exclusion.size(), 1u);
    EXPECT_EQ(node->value, 7);
}

// Eliminating a, c and b in turn gives the bags {a, b}, {c, b} and {b}. The last lies inside
// another bag and is merged away, which is the one redundant node reported.
TEST(TreeDecompositionTest, PathIsEliminatedAsACThenBIntoTwoNodes) {
    auto graph = MakeGraph({2, 3, 2}, {{0, 1}, {1, 2}});  // a, b, c
    auto cluster = AllVertices(*graph);
    ConsoleCapture console;
    PairwiseInteractionsOptimizer::TreeDecTraits traits;
    OptimizerTree tree(*cluster, &traits);
    ASSERT_EQ(tree.VertexCount(), 2u);
    auto* root = tree.Root();
    EXPECT_EQ(Ids(root->vSet), (std::set<int>{2, 3}));  // {c, b}
    ASSERT_EQ(root->InDegree(), 1u);
    // Arcs run from child to parent, so the children of a node are found among its incoming
    // vertices.
    auto* child = root->inVertex[0];
    EXPECT_EQ(Ids(child->vSet), (std::set<int>{1, 2}));  // {a, b}
    EXPECT_EQ(Ids(child->intersection), (std::set<int>{2}));
    EXPECT_EQ(console.text(), "\nRedundant nodes eliminated : 1");
    ExpectValidDecomposition(tree, *cluster);
}

// The first elimination already puts all three vertices into one bag. The bags of the other two
// are contained in it, hence two redundant nodes.
TEST(TreeDecompositionTest, ATriangleCollapsesIntoOneNode) {
    auto graph = MakeGraph({2, 2, 2}, {{0, 1}, {1, 2}, {0, 2}});
    auto cluster = AllVertices(*graph);
    ConsoleCapture console;
    MarkedTree tree(*cluster, nullptr);
    ASSERT_EQ(tree.VertexCount(), 1u);
    EXPECT_EQ(tree.Root()->vSet.size(), 3u);
    EXPECT_EQ(console.text(), "\nRedundant nodes eliminated : 2");
}

TEST(TreeDecompositionTest, RandomGraphsDecomposeIntoValidTrees) {
    std::mt19937 random(12345);
    for (int round = 0; round < 120; ++round) {
        int const n = 1 + static_cast<int>(random() % 30);
        double const density = std::uniform_real_distribution<double>(0.02, 0.5)(random);
        std::vector<int> isomers(n);
        for (int& count : isomers) count = 1 + static_cast<int>(random() % 6);
        std::vector<Edge> edges;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (std::uniform_real_distribution<double>(0, 1)(random) < density) edges.push_back({a, b});
        auto graph = MakeGraph(isomers, edges);
        // a cluster in a shuffled order, sometimes leaving vertices out
        std::vector<Vertex*> members;
        // Every third round leaves out each vertex with a chance of one in four. The cluster can
        // even end up empty, which exercises the first branch of the validity check.
        for (std::uint16_t id = 1; id <= n; ++id)
            if (round % 3 != 0 || random() % 4 != 0) members.push_back(graph->VertexById(id));
        std::shuffle(members.begin(), members.end(), random);
        VertexSet cluster(graph->IdRange(), static_cast<std::uint32_t>(members.size()));
        for (Vertex* v : members) cluster.add(v);
        ConsoleCapture console;
        // Even rounds use the default settings and odd rounds the optimizer's traits, so both ways
        // of choosing a parent are covered.
        if (round % 2 == 0) {
            MarkedTree tree(cluster, nullptr);
            ExpectValidDecomposition(tree, cluster);
        } else {
            PairwiseInteractionsOptimizer::TreeDecTraits traits;
            OptimizerTree tree(cluster, &traits);
            ExpectValidDecomposition(tree, cluster);
        }
        // Failures inside the helper do not stop this loop by themselves; this ends the test at
        // the first bad round and names it.
        if (HasFailure()) FAIL() << "round " << round;
    }
}

// w gains six blocks of 44 fill-in neighbours, more than its reference capacity of 250.
TEST(TreeDecompositionTest, FillInBeyondTheFixedCapacityStillDecomposes) {
    // The six vertices u come first, then w = 6, the pads 7 to 50, the blocks 51 to 314, and h1 =
    // 315 and h2 = 316, which makes 317 vertices.
    constexpr int kBlocks = 6;
    constexpr int kBlock = 44;
    int const w = kBlocks;
    int const pads = w + 1;
    int const firstX = pads + kBlock;
    int const h1 = firstX + kBlocks * kBlock;
    int const h2 = h1 + 1;
    std::vector<Edge> edges;
    // Joins the 44 vertices of a block to each other and to both h1 and h2, so each has 45
    // neighbours before u or w is attached.
    auto clique = [&](int first) {
        for (int i = 0; i < kBlock; ++i)
            for (int j = i + 1; j < kBlock; ++j) edges.push_back({first + i, first + j});
        for (int i = 0; i < kBlock; ++i) {
            edges.push_back({first + i, h1});
            edges.push_back({first + i, h2});
        }
    };
    // A vertex u has 45 neighbours: w and its own block. Eliminating it joins w to all 44 vertices
    // of that block, and six blocks add up to 264 new neighbours.
    for (int u = 0; u < kBlocks; ++u) {
        edges.push_back({u, w});
        for (int i = 0; i < kBlock; ++i) edges.push_back({u, firstX + u * kBlock + i});
        clique(firstX + u * kBlock);
    }
    clique(pads);
    // The pads bring w to 50 neighbours, more than the 45 of a vertex u.
    for (int i = 0; i < kBlock; ++i) edges.push_back({w, pads + i});
    auto graph = MakeGraph(std::vector<int>(h2 + 1, 2), edges, 50);
    auto cluster = AllVertices(*graph);
    ConsoleCapture console;
    MarkedTree tree(*cluster, nullptr);
    ExpectValidDecomposition(tree, *cluster);
}

// Reports an overflow for the root as long as it has children.
struct RootOverflow : MarkedTree::Settings, MarkedTree::Settings::IIntersectionLimiter {
    // The object is both the settings and the limiter they point to. A copy would still point to
    // the original, so it has to be used in place and outlive the construction of the tree.
    RootOverflow() { limiter = this; }
    bool IntersectionIsOverflowed(MarkedTree::node_base const* node) override {
        auto const* tree_node = static_cast<MarkedTree::Node const*>(node);
        // Turns false once the root has no children left, so merging has a natural end.
        return MarkedTree::Parent(tree_node) == nullptr && tree_node->InDegree() > 0;
    }
};

// Reports every node as overflowing.
struct EverythingOverflows : MarkedTree::Settings, MarkedTree::Settings::IIntersectionLimiter {
    EverythingOverflows() { limiter = this; }
    // This answer never changes, so merging can end only because a lone root has nothing left to
    // absorb.
    bool IntersectionIsOverflowed(MarkedTree::node_base const*) override { return true; }
};

TEST(TreeDecompositionTest, AnOverflowingRootAbsorbsItsChildren) {
    // a star: one node per leaf edge under the hub's node
    auto graph = MakeGraph({2, 2, 2, 2}, {{0, 1}, {0, 2}, {0, 3}});
    auto cluster = AllVertices(*graph);
    {
        // The plain tree has a capture of its own, which keeps its output out of the text checked
        // below.
        ConsoleCapture console;
        MarkedTree plain(*cluster, nullptr);
        // Three edges give three bags of hub and leaf, one of them the root with the other two
        // beneath it.
        EXPECT_EQ(plain.VertexCount(), 3u);
    }
    ConsoleCapture console;
    RootOverflow limiter;
    MarkedTree tree(*cluster, &limiter);
    ASSERT_EQ(tree.VertexCount(), 1u);
    EXPECT_EQ(tree.Root()->vSet.size(), 4u);
    // Both children are merged into the root, one for each overflow reported, and the single bag
    // left holds all four vertices.
    EXPECT_NE(console.text().find("\nNodes eliminated due to constraints: 2"
                                  "\nRoot node intersections overflows:   2"),
              std::string::npos);
    ExpectValidDecomposition(tree, *cluster);
}

TEST(TreeDecompositionTest, MergingEndsWhenOnlyAnOverflowingRootIsLeft) {
    auto graph = MakeGraph({2, 2, 2, 2, 2}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    auto cluster = AllVertices(*graph);
    ConsoleCapture console;
    EverythingOverflows limiter;
    MarkedTree tree(*cluster, &limiter);
    EXPECT_EQ(tree.VertexCount(), 1u);
    ExpectValidDecomposition(tree, *cluster);
}

// The number of children a node may take is fixed when it is made, however its list grows.
TEST(TreeDecompositionTest, CollapsingBeyondTheChildLimitIsRefused) {
    auto graph = MakeGraph({2, 3, 2}, {{0, 1}, {1, 2}});
    auto cluster = AllVertices(*graph);
    ConsoleCapture console;
    MarkedTree tree(*cluster, nullptr);
    ASSERT_EQ(tree.VertexCount(), 2u);
    auto* root = tree.Root();
    EXPECT_GE(root->childLimit, 200u);
    // With a limit of 1 the merge is refused, although the root has just the one child that would
    // disappear.
    root->childLimit = 1;
    MarkedTree::VertexBuffer buffer(graph->IdRange(), 0);
    try {
        tree.collapse_onto_the_parent(root->inVertex[0], root, buffer);
        FAIL();
    } catch (char const* text) {
        EXPECT_NE(std::string(text).find("Tree-decomposition connectivity overflow"), std::string::npos);
    }
    root->childLimit = 2;
    // The same call succeeds with a limit of 2 and yields the complete bag, so the refused attempt
    // left the tree usable.
    tree.collapse_onto_the_parent(root->inVertex[0], root, buffer);
    EXPECT_EQ(tree.VertexCount(), 1u);
    EXPECT_EQ(Ids(root->vSet), (std::set<int>{1, 2, 3}));
}

TEST(TreeDecompositionTest, TheDefaultLimiterMergesNothing) {
    // Overrides nothing, so the interface's own answer applies; the star keeps its three nodes, as
    // it does without a limiter.
    struct DefaultLimiter : MarkedTree::Settings, MarkedTree::Settings::IIntersectionLimiter {
        DefaultLimiter() { limiter = this; }
    } limiter;
    auto graph = MakeGraph({2, 2, 2, 2}, {{0, 1}, {0, 2}, {0, 3}});
    auto cluster = AllVertices(*graph);
    ConsoleCapture console;
    MarkedTree tree(*cluster, &limiter);
    EXPECT_EQ(tree.VertexCount(), 3u);
    EXPECT_EQ(console.text().find("eliminated due to constraints"), std::string::npos);
}

TEST(OptimizerTreeTraits, ALaterParentIsChosenOnlyForFewerKeyCombinations) {
    // vertices 1..3 with 2, 5 and 3 isomers; the child bag holds 1, 2 and 3
    auto graph = MakeGraph({2, 5, 3}, {});
    PairwiseInteractionsOptimizer::TreeDecTraits traits;
    OptimizerTree::node_base child;
    OptimizerTree::node_base heavy;  // shares 1 and 2: weight 10
    OptimizerTree::node_base light;  // shares 1 and 3: weight 6
    OptimizerTree::node_base equal;  // shares 1 and 3: weight 6 again
    // The sets start out without room, so each gets the graph's id range and space for three
    // vertices before anything is added.
    for (auto* node : {&child, &heavy, &light, &equal}) node->vSet.Reshape(graph->IdRange(), 3);
    for (std::uint16_t id : {1, 2, 3}) child.vSet.add(graph->VertexById(id));
    for (std::uint16_t id : {1, 2}) heavy.vSet.add(graph->VertexById(id));
    for (std::uint16_t id : {1, 3}) light.vSet.add(graph->VertexById(id));
    for (std::uint16_t id : {1, 3}) equal.vSet.add(graph->VertexById(id));
    {
        ConsoleCapture console;
        OptimizerTree::node_base const* list[] = {&heavy, &light, &equal, nullptr};
        // The weight is the product of the isomer counts of the shared vertices. The second
        // candidate wins with 2 * 3 = 6 against 2 * 5 = 10, and the third, also 6, does not
        // replace it because only a smaller weight does.
        EXPECT_EQ(traits.Select(&child, list), 1u);
        EXPECT_EQ(console.text(), "\nKey was reduced\n");
    }
    {
        ConsoleCapture console;
        OptimizerTree::node_base const* list[] = {&light, &heavy, &equal, nullptr};
        // The first candidate is already the lightest, so it is kept and no message is printed.
        EXPECT_EQ(traits.Select(&child, list), 0u);
        OptimizerTree::node_base const* empty[] = {nullptr};
        // A list holding only the closing null also gives 0, so the result alone does not tell a
        // caller that a candidate exists.
        EXPECT_EQ(traits.Select(&child, empty), 0u);
        EXPECT_EQ(console.text(), "");
    }
}

TEST(OptimizerTreeTraits, TablesAreCappedAt1500MiB) {
    using Traits = PairwiseInteractionsOptimizer::TreeDecTraits;
    // At 16 bytes each, 98304000 entries take 1572864000 bytes, exactly 1500 MiB. The limit itself
    // is still accepted and one entry more is refused.
    EXPECT_FALSE(Traits::TablesOverflow(98304000, 4e9));
    EXPECT_TRUE(Traits::TablesOverflow(98304001, 4e9));
    // With a smaller second argument the limit falls between 950 and 951, so both arguments count
    // towards the size.
    EXPECT_FALSE(Traits::TablesOverflow(950, 16000));
    EXPECT_TRUE(Traits::TablesOverflow(951, 16000));
}

TEST(LogarithmPrinting, PrintsMantissaAndExponent) {
    struct Case {
        double x;
        char const* printed;
    };
    // The argument is a decimal logarithm. 3.5 splits into 3 and 0.5, and 10^0.5 is 3.16228; -1.5
    // is rounded down to -2, which leaves the same mantissa. For 0 the exponent is not printed at
    // all.
    for (Case c : {Case{3.5, "3.16228e+3"}, Case{0, "1"}, Case{-1.5, "3.16228e-2"}}) {
        ConsoleCapture console;
        PairwiseInteractionsOptimizer::lgPrint(c.x, "%g");
        EXPECT_EQ(console.text(), c.printed) << c.x;
    }
}

}  // namespace
}  // namespace optimizer_test
