#include "GraphFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace optimizer_test {
namespace {

using orv::Graphs::ArcMode;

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
    a->CreateArcTo(b, ArcMode::kNew);
    a->CreateArcTo(c, ArcMode::kNew);
    a->CreateArcTo(d, ArcMode::kNew);
    a->delete_arc_to(b, b->id);

    EXPECT_EQ(UsedSlots(a), (std::vector<std::int16_t>{3, 2}));  // d's slot, then c's
    EXPECT_EQ(a->arcMap[d->id], 1);
    EXPECT_EQ(a->arcMap[c->id], 2);
    EXPECT_EQ(a->arcMap[b->id], 0);
    EXPECT_EQ(b->InDegree(), 0u);

    a->CreateArcTo(e, ArcMode::kNew);
    EXPECT_EQ(UsedSlots(a), (std::vector<std::int16_t>{3, 2, 1}));  // b's freed slot
    EXPECT_EQ(a->ArcTo(e)->target, e);

    a->delete_arc_to(b, b->id);  // no such arc: nothing happens
    EXPECT_EQ(a->OutDegree(), 3u);
}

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
    try {
        a->CreateArcTo(b, ArcMode::kNew);
        FAIL();
    } catch (char const* text) {
        EXPECT_NE(std::string(text).find("Arc already exists. Explicit parallel arcs are not allowed."),
                  std::string::npos);
    }
    EXPECT_EQ(&a->CreateArcTo(b, ArcMode::kKeepExisting), a->ArcTo(b));
    EXPECT_EQ(a->OutDegree(), 1u);
}

TEST(InteractionGraphArcs, AFullVertexGrowsItsStorageAndKeepsItsArcs) {
    std::vector<int> isomers(120, 1);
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
        EXPECT_EQ(hub->inVertex[v->ArcTo(hub)->inIndex], v);
    }
    EXPECT_TRUE(graph->isSymmetric());
}

TEST(InteractionGraphVertices, ARemovedVertexIdIsTheNextHandedOut) {
    auto graph = MakeGraph({1, 1, 1}, {{0, 1}, {1, 2}});
    Vertex* last = graph->VertexById(3);
    graph->RemoveVertex(last);
    EXPECT_EQ(graph->NextFreeId(), 3);
    EXPECT_EQ(graph->VertexById(2)->OutDegree(), 1u);
    EXPECT_EQ(graph->VertexById(2)->InDegree(), 1u);

    graph->RemoveVertex(graph->VertexById(1));  // id 2 moves into the first place
    EXPECT_EQ(graph->VertexAt(0)->id, 2);
    EXPECT_EQ(graph->VertexById(2)->position, 0);
    EXPECT_EQ(graph->NextFreeId(), 1);
    EXPECT_EQ(graph->AddVertex(50, 50)->id, 1);
}

TEST(InteractionGraphVertices, AsymmetryIsDetected) {
    auto graph = MakeGraph({1, 1, 1}, {{0, 1}});
    EXPECT_TRUE(graph->isSymmetric());
    graph->VertexById(3)->CreateArcTo(graph->VertexById(1), ArcMode::kNew);
    EXPECT_FALSE(graph->isSymmetric());
}

TEST(VertexSetTest, RemovalSwapsTheLastMemberIntoTheHole) {
    auto graph = MakeGraph({1, 1, 1, 1}, {});
    VertexSet set(graph->IdRange(), 4);
    for (std::uint16_t id = 1; id <= 4; ++id) set.add(graph->VertexById(id));
    set.add(graph->VertexById(2));  // already in: nothing happens
    set.remove(graph->VertexById(1));
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0]->id, 4);
    EXPECT_EQ(set.PositionOf(graph->VertexById(4)), 0);
    EXPECT_FALSE(set.contains(graph->VertexById(1)));
    EXPECT_EQ(set.PositionOf(graph->VertexById(1)), VertexSet::kAbsent);
}

TEST(VertexSetTest, WritesTheUndirectedGraphOfItsMembers) {
    auto graph = MakeGraph({1, 1, 1}, {{0, 1}, {1, 2}});
    VertexSet set(graph->IdRange(), 2);
    set.add(graph->VertexById(1));
    set.add(graph->VertexById(2));
    std::string const path = ::testing::TempDir() + "vertex_set.gv";
    ASSERT_TRUE(set.WriteToFile(path.c_str()));
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "graph G\n{\n2 -- 1;\n}");
    EXPECT_FALSE(set.WriteToFile("/nonexistent-dir/x.gv"));
}

}  // namespace
}  // namespace optimizer_test
