/*
 * Builds small graphs by hand, changes them through arcs, vertices and member sets, and checks
 * that every index kept twice still agrees. An out-arc is reachable by its place in the vertex's
 * list and by its target, and it records in inIndex its own place in the target's inVertex list.
 * Deletion fills the hole with the last entry, so the moved entry's index has to follow. The same
 * checks run on tree nodes with inline arc room, and the sets and bags of vertices are tested for
 * order, membership and growth.
 */
#include "GraphFixtures.h"
#include "ScratchFolder.h"
#include "TreeDecomposition.h"
#include "VertexBag.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace optimizer_test {
namespace {

using orv::Graphs::ArcMode;
using TreeGraphTraits = orv::Graphs::GraphTraits::TreeDecomposition<InteractionGraph, orv::Graphs::EmptyClass>;
using TreeGraph = orv::Graphs::Graph<TreeGraphTraits>;

// Entry k is the slot that holds OutArc(k), so the list shows both the arc order and which slots
// are taken.
std::vector<std::int16_t> UsedSlots(Vertex const* v) {
    return {v->arcSlots.used.begin(), v->arcSlots.used.end()};
}

TEST(InteractionGraphArcs, DeletingAnArcMovesTheLastIntoItsPlaceAndFreesItsSlot) {
    auto graph = MakeGraph({2, 2, 2, 2, 2}, {});
    Vertex* a = graph->VertexById(1);
    Vertex* b = graph->VertexById(2);
    Vertex* c = graph->VertexById(3);
    Vertex* d = graph->VertexById(4);
    Vertex* e = graph->VertexById(5);
    // The three arcs take slots 1, 2 and 3 in the order they are created, which the slot lists
    // below rely on.
    a->CreateArcTo(b, ArcMode::kNew);
    a->CreateArcTo(c, ArcMode::kNew);
    a->CreateArcTo(d, ArcMode::kNew);
    a->delete_arc_to(b, b->id);

    EXPECT_EQ(UsedSlots(a), (std::vector<std::int16_t>{3, 2}));  // d's slot, then c's
    EXPECT_EQ(a->OutArc(0).target, d);
    EXPECT_EQ(a->OutArc(1).target, c);
    // Comparing addresses shows that lookup by target and access by place reach the same arc
    // object, not merely an equal one.
    EXPECT_EQ(a->ArcTo(d), &a->OutArc(0));
    EXPECT_EQ(a->ArcTo(c), &a->OutArc(1));
    EXPECT_FALSE(a->HasArcTo(b));
    EXPECT_EQ(b->InDegree(), 0u);

    a->CreateArcTo(e, ArcMode::kNew);
    EXPECT_EQ(UsedSlots(a), (std::vector<std::int16_t>{3, 2, 1}));  // b's freed slot
    EXPECT_EQ(a->ArcTo(e)->target, e);

    a->delete_arc_to(b, b->id);  // no such arc: nothing happens
    EXPECT_EQ(a->OutDegree(), 3u);
}

// The in-list of t starts as 1, 2, 3. Deleting the arc from 1 moves 3 into place 0, so the inIndex
// of 3's arc must change from 2 to 0 while that of 2's arc stays 1. A stale index would make a
// later deletion take out the wrong entry.
TEST(InteractionGraphArcs, InListIndicesFollowTheSwapOnDeletion) {
    auto graph = MakeGraph({1, 1, 1, 1}, {});
    Vertex* t = graph->VertexById(4);
    for (std::uint16_t id = 1; id <= 3; ++id) graph->VertexById(id)->CreateArcTo(t, ArcMode::kNew);
    graph->VertexById(1)->delete_arc_to(t, t->id);
    ASSERT_EQ(t->InDegree(), 2u);
    EXPECT_EQ(t->inVertex[0], graph->VertexById(3));
    EXPECT_EQ(graph->VertexById(3)->ArcTo(t)->inIndex, 0);
    EXPECT_EQ(graph->VertexById(2)->ArcTo(t)->inIndex, 1);
}

TEST(InteractionGraphArcs, ParallelArcsAreRefusedUnlessKept) {
    auto graph = MakeGraph({1, 1}, {{0, 1}});
    Vertex* a = graph->VertexById(1);
    Vertex* b = graph->VertexById(2);
    // The error is thrown as a plain C string, hence the catch by char const*; FAIL() leaves the
    // test if nothing is thrown.
    try {
        a->CreateArcTo(b, ArcMode::kNew);
        FAIL();
    } catch (char const* text) {
        EXPECT_NE(std::string(text).find("Arc already exists. Explicit parallel arcs are not allowed."),
                  std::string::npos);
    }
    // With kKeepExisting the call hands back the arc already there, so the out-degree stays 1.
    EXPECT_EQ(&a->CreateArcTo(b, ArcMode::kKeepExisting), a->ArcTo(b));
    EXPECT_EQ(a->OutDegree(), 1u);
}

TEST(InteractionGraphArcs, AFullVertexGrowsItsStorageAndKeepsItsArcs) {
    std::vector<int> isomers(120, 1);
    // Each vertex starts with room for 2 arcs each way, while the hub receives 119 of each, so
    // both of its lists must grow several times over.
    auto graph = MakeGraph(isomers, {}, 2);
    Vertex* hub = graph->VertexById(1);
    for (std::uint16_t id = 2; id <= 120; ++id) {
        graph->VertexById(id)->CreateArcTo(hub, ArcMode::kNew);
        hub->CreateArcTo(graph->VertexById(id), ArcMode::kNew);
    }
    EXPECT_EQ(hub->OutDegree(), 119u);
    EXPECT_EQ(hub->InDegree(), 119u);
    for (std::uint16_t id = 2; id <= 120; ++id) {
        Vertex* v = graph->VertexById(id);
        ASSERT_EQ(hub->ArcTo(v)->target, v);
        // The index stored in the spoke's arc must still lead to the spoke after the hub's in-list
        // has grown.
        EXPECT_EQ(hub->inVertex[v->ArcTo(hub)->inIndex], v);
    }
    EXPECT_TRUE(graph->isSymmetric());
}

// Arcs found by their targets' ids stay right through growth and any order of
// creations and deletions.
TEST(InteractionGraphArcs, LookupsFollowRandomCreationsAndDeletions) {
    constexpr int kVertices = 30;
    auto graph = MakeGraph(std::vector<int>(kVertices, 1), {}, 2);
    // Reference model of the graph: the ordered pairs (from, to) that should have an arc. Deleting
    // an absent arc and creating an existing one change neither the model nor the graph, so the
    // two stay comparable at every step.
    std::set<std::pair<int, int>> arcs;
    // The fixed seed gives the same 4000 steps on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int step = 0; step < 4000; ++step) {
        int const a = 1 + static_cast<int>(random() % kVertices);
        int const b = 1 + static_cast<int>(random() % kVertices);
        if (a == b) continue;
        Vertex* from = graph->VertexById(static_cast<std::uint16_t>(a));
        Vertex* to = graph->VertexById(static_cast<std::uint16_t>(b));
        if (random() % 3 == 0) {
            from->delete_arc_to(to, to->id);
            arcs.erase({a, b});
        } else {
            from->CreateArcTo(to, ArcMode::kKeepExisting);
            arcs.insert({a, b});
        }
    }
    for (int a = 1; a <= kVertices; ++a) {
        Vertex* from = graph->VertexById(static_cast<std::uint16_t>(a));
        std::uint32_t out = 0;
        for (int b = 1; b <= kVertices; ++b) {
            Vertex* to = graph->VertexById(static_cast<std::uint16_t>(b));
            bool const expected = arcs.count({a, b}) != 0;
            ASSERT_EQ(from->HasArcTo(to), expected) << a << " -> " << b;
            if (!expected) continue;
            ++out;
            ASSERT_EQ(from->ArcTo(to)->target, to);
            EXPECT_EQ(to->inVertex[from->ArcTo(to)->inIndex], from);
        }
        EXPECT_EQ(from->OutDegree(), out);
        // Walks the out-list by place as well, so an arc whose lookup entry went stale after a
        // swap is caught.
        for (std::uint32_t k = 0; k < from->OutDegree(); ++k)
            EXPECT_EQ(from->ArcTo(from->OutArc(k).target), &from->OutArc(k));
    }
}

TEST(InteractionGraphVertices, ARemovedVertexIdIsTheNextHandedOut) {
    auto graph = MakeGraph({1, 1, 1}, {{0, 1}, {1, 2}});
    Vertex* last = graph->VertexById(3);
    graph->RemoveVertex(last);
    EXPECT_EQ(graph->NextFreeId(), 3);
    // Removing vertex 3 also takes away its arcs at the neighbour: vertex 2 goes from two arcs
    // each way to one, the pair with vertex 1.
    EXPECT_EQ(graph->VertexById(2)->OutDegree(), 1u);
    EXPECT_EQ(graph->VertexById(2)->InDegree(), 1u);

    graph->RemoveVertex(graph->VertexById(1));  // id 2 moves into the first place
    EXPECT_EQ(graph->VertexAt(0)->id, 2);
    EXPECT_EQ(graph->VertexById(2)->position, 0);
    // Ids 3 and 1 are both free by now; 1, the one removed last, is expected first.
    EXPECT_EQ(graph->NextFreeId(), 1);
    EXPECT_EQ(graph->AddVertex(50, 50)->id, 1);
}

TEST(InteractionGraphVertices, AsymmetryIsDetected) {
    auto graph = MakeGraph({1, 1, 1}, {{0, 1}});
    EXPECT_TRUE(graph->isSymmetric());
    // The arc 3 -> 1 has no counterpart 1 -> 3, which is enough to break symmetry.
    graph->VertexById(3)->CreateArcTo(graph->VertexById(1), ArcMode::kNew);
    EXPECT_FALSE(graph->isSymmetric());
}

TEST(VertexSetTest, RemovalSwapsTheLastMemberIntoTheHole) {
    auto graph = MakeGraph({1, 1, 1, 1}, {});
    VertexSet set(graph->IdRange(), 4);
    for (std::uint16_t id = 1; id <= 4; ++id) set.add(graph->VertexById(id));
    set.add(graph->VertexById(2));  // already in: nothing happens
    // Members 1, 2, 3, 4 become 4, 2, 3, and the recorded position of 4 must change with it.
    set.remove(graph->VertexById(1));
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0]->id, 4);
    EXPECT_EQ(set.PositionOf(graph->VertexById(4)), 0);
    EXPECT_FALSE(set.contains(graph->VertexById(1)));
    EXPECT_EQ(set.PositionOf(graph->VertexById(1)), VertexSet::kAbsent);
}

TEST(VertexSetTest, WritesTheUndirectedGraphOfItsMembers) {
    auto graph = MakeGraph({1, 1, 1}, {{0, 1}, {1, 2}});
    // Vertex 3 is left out, so the edge 2-3 must not appear in the file, and the arcs 1 -> 2 and 2
    // -> 1 must give one line, not two.
    VertexSet set(graph->IdRange(), 2);
    set.add(graph->VertexById(1));
    set.add(graph->VertexById(2));
    ScratchFolder const folder;
    std::string const path = folder / "vertex_set.gv";
    ASSERT_TRUE(set.WriteToFile(path.c_str()));
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "graph G\n{\n2 -- 1;\n}");
    // A path that cannot be opened is reported by the return value.
    EXPECT_FALSE(set.WriteToFile((folder / "missing/x.gv").c_str()));
}

// Tree nodes keep a few arcs inline, grow their child lists and find their one
// out-arc without a map over every id.
TEST(TreeGraphArcs, ChildListsGrowPastTheInlineRoom) {
    constexpr std::uint16_t kNodes = 12;
    TreeGraph tree(kNodes);
    for (std::uint16_t i = 0; i < kNodes; ++i) tree.AddVertex(1, TreeGraphTraits::kInlineArcs);
    auto* hub = tree.VertexById(1);
    EXPECT_EQ(hub->arcMap, nullptr);
    for (std::uint16_t id = 2; id <= kNodes; ++id) tree.VertexById(id)->CreateArcTo(hub, ArcMode::kNew);
    ASSERT_EQ(hub->InDegree(), kNodes - 1u);
    // Guards the test itself: were the inline room raised to 11 or more, the list would never grow
    // and the checks below would prove less.
    EXPECT_GT(hub->InDegree(), TreeGraphTraits::kInlineArcs);
    for (std::uint16_t id = 2; id <= kNodes; ++id) {
        auto* child = tree.VertexById(id);
        ASSERT_EQ(child->ArcTo(hub)->target, hub);
        EXPECT_EQ(hub->inVertex[child->ArcTo(hub)->inIndex], child);
        EXPECT_FALSE(hub->HasArcTo(child));
    }

    auto* moved = tree.VertexById(3);  // its place in the hub's list goes to the last child
    // The hub's list is 2, 3, ..., 12, with node 3 at index 1. Node 12 moves there from index 10,
    // and its arc's inIndex must follow.
    moved->delete_arc_to(hub, hub->id);
    moved->CreateArcTo(tree.VertexById(2), ArcMode::kNew);
    EXPECT_EQ(moved->OutDegree(), 1u);
    EXPECT_EQ(moved->arcSlots.used[0], 1);  // the freed slot again
    EXPECT_EQ(hub->InDegree(), kNodes - 2u);
    EXPECT_EQ(hub->inVertex[1], tree.VertexById(kNodes));
    EXPECT_EQ(tree.VertexById(kNodes)->ArcTo(hub)->inIndex, 1);
    tree.RemoveVertex(hub);
    // Starts at 4 because node 3 now points to node 2 and rightly keeps that arc; the others lost
    // their only arc with the hub.
    for (std::uint16_t id = 4; id <= kNodes; ++id) EXPECT_EQ(tree.VertexById(id)->OutDegree(), 0u);
}

TEST(VertexBagTest, KeepsInsertionOrderAndFindsMembersById) {
    auto graph = MakeGraph(std::vector<int>(6, 1), {});
    orv::Graphs::VertexBag<Vertex> bag;
    // Room for 3 members is enough for the four calls below, since the repeated 5 takes no place.
    bag.Reshape(graph->IdRange(), 3);
    for (std::uint16_t id : {5, 2, 5, 4}) bag.add(graph->VertexById(id));  // the second 5 is ignored
    ASSERT_EQ(bag.size(), 3u);
    EXPECT_EQ(bag[0]->id, 5);
    EXPECT_EQ(bag[1]->id, 2);
    EXPECT_EQ(bag[2]->id, 4);
    for (std::uint16_t id = 1; id <= 6; ++id)
        EXPECT_EQ(bag.contains(graph->VertexById(id)), id == 2 || id == 4 || id == 5) << id;

    orv::Graphs::TrackedList<Vertex*> buffer(4, 0);
    // Raises the capacity from 3 to 5; the members, their order and the lookup by id must survive
    // it.
    bag.Regrow(5, buffer);
    bag.add(graph->VertexById(1));
    bag.add(graph->VertexById(6));
    EXPECT_EQ(bag.capacity(), 5u);
    std::vector<int> ids;
    for (Vertex* v : bag) ids.push_back(v->id);
    EXPECT_EQ(ids, (std::vector<int>{5, 2, 4, 1, 6}));
    EXPECT_TRUE(bag.contains(graph->VertexById(1)));
    EXPECT_TRUE(bag.contains(graph->VertexById(4)));
    EXPECT_FALSE(bag.contains(graph->VertexById(3)));
    EXPECT_EQ(bag.IdRange(), 6);

    // Clearing must reset the lookup by id too, or 5 would still be found in an empty bag.
    bag.clear();
    EXPECT_TRUE(bag.isEmpty());
    EXPECT_FALSE(bag.contains(graph->VertexById(5)));
}

}  // namespace
}  // namespace optimizer_test
