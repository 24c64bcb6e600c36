/*
 * Checks the edges that hold pair energies between the rotamers of two nodes. Each node maps the
 * other to an EView, and the two views of an edge share one reference-counted table, one of them
 * marked as transposed. Most tests create an edge with CreateInteractionEdge, fill the table with
 * energies that tell the cell indices, act through one end and check what the table or the other
 * end shows. Failure cases compare parts of the raised error text, and the last test takes edges
 * through their serialized record.
 */
#include "pwEnergies.h"

#include "CaughtErrorText.h"
#include "SerializedImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace {

// The part of a rotamer-bearing object that the edge code relies on.
struct Node {
    std::string id;
    // Sets this node's side of the table when CreateInteractionEdge runs; a later change reaches
    // the table only through another call.
    unsigned short rotamers;
    // Elements of a std::map stay in place when others are added, so a pointer to a view remains
    // valid while its entry exists.
    std::map<Node*, EView> edges;
    unsigned short CountRotamers() const { return rotamers; }
    char const* IdString() const { return id.c_str(); }
};

// The view must already have a table, since the pointer is followed unchecked. Tests keep the
// returned reference across resizes, which works because the table object stays and only its
// contents change.
InteractionTable& TableOf(EView& view) {
    return *view.e_tab.p;
}

// Every cell gets energy 10 i + j and state bytes (i, j, 7, 9).
void Fill(EView& view) {
    // With j below 10 the energy reads as row and column: cell (2, 4) holds 24. A misplaced row or
    // column therefore shows up in the value.
    InteractionTable& t = TableOf(view);
    for (unsigned short i = 0; i < t.dim1; ++i)
        for (unsigned short j = 0; j < t.dim2; ++j)
            t.rows[i][j] = RotRotInteraction{
                {static_cast<unsigned char>(i), static_cast<unsigned char>(j), 7, 9},
                static_cast<float>(10 * i + j)};
}

// A bytewise comparison, so the state bytes must match as well as the energy.
bool IsDefault(RotRotInteraction const& c) {
    return std::memcmp(&c, &default_cell, sizeof c) == 0;
}

}  // namespace

TEST(InteractionEdge, SharedTableReadFromEitherEnd) {
    Node a{"Rx1", 3, {}}, b{"Rx2", 5, {}};
    EView* ab = CreateInteractionEdge(&a, &b);
    ASSERT_EQ(ab, &a.edges[&b]);
    EView& ba = b.edges[&a];
    EXPECT_FALSE(ab->isTransposed);
    EXPECT_TRUE(ba.isTransposed);
    EXPECT_EQ(ab->e_tab.p, ba.e_tab.p);
    // One reference for each end's view.
    EXPECT_EQ(*ab->e_tab.rc, 2);
    EXPECT_EQ(TableOf(*ab).dim1, 3);
    EXPECT_EQ(TableOf(*ab).dim2, 5);
    EXPECT_TRUE(IsDefault(TableOf(*ab).rows[2][4]));
    Fill(*ab);

    void const* data_ab = nullptr;
    void const* data_ba = nullptr;
    auto const f_ab = GetInteractionTableView<Node>(&a, &b, &data_ab);
    auto const f_ba = GetInteractionTableView<Node>(&b, &a, &data_ba);
    EXPECT_EQ(f_ab, &E_dispatcher);
    EXPECT_EQ(f_ba, &E_reversed_dispatcher);
    EXPECT_EQ(f_ab(data_ab, 1, 4), 14.0f);
    // Indices follow the caller's order: rotamer 4 of b, then rotamer 1 of a. The reversed
    // dispatcher thus reads the same cell, rows[1][4], as the call above.
    EXPECT_EQ(f_ba(data_ba, 4, 1), 14.0f);

    // Asked from the other end, the edge keeps its orientation.
    EView* again = CreateInteractionEdge(&b, &a);
    EXPECT_EQ(again, &ba);
    EXPECT_TRUE(again->isTransposed);
    EXPECT_EQ(TableOf(ba).dim1, 3);
    EXPECT_EQ(TableOf(ba).dim2, 5);
    EXPECT_EQ(TableOf(ba).rows[1][4].E, 14.0f);
}

TEST(InteractionEdge, ResizeKeepsOverlapFromEitherEnd) {
    Node a{"Rx1", 3, {}}, b{"Rx2", 5, {}};
    Fill(*CreateInteractionEdge(&a, &b));
    a.rotamers = 5;
    EView* ab = CreateInteractionEdge(&a, &b);
    InteractionTable& t = TableOf(*ab);
    ASSERT_EQ(t.dim1, 5);
    ASSERT_EQ(t.dim2, 5);
    // Growing from 3 to 5 rows keeps the old cells, states included; only rows 3 and 4 start as
    // default cells.
    EXPECT_EQ(t.rows[2][4].E, 24.0f);
    EXPECT_EQ(t.rows[2][4].state[2], 7);
    for (unsigned short i = 3; i < 5; ++i)
        for (unsigned short j = 0; j < 5; ++j) EXPECT_TRUE(IsDefault(t.rows[i][j]));

    // The transposed end resizes the same table in its own orientation.
    b.rotamers = 2;
    // b is the transposed end, so its count of 2 becomes dim2, and the table goes from 5 x 5 to 5
    // x 2.
    CreateInteractionEdge(&b, &a);
    EXPECT_EQ(t.dim1, 5);
    EXPECT_EQ(t.dim2, 2);
    EXPECT_EQ(t.rows[1][1].E, 11.0f);
}

TEST(InteractionEdge, SelfEdgeIsOneSquareEntry) {
    Node a{"Rx1", 4, {}};
    EView* aa = CreateInteractionEdge(&a, &a);
    // Both ends are the same map entry, so there is no transposed partner and the table has a
    // single reference.
    EXPECT_EQ(a.edges.size(), 1u);
    EXPECT_FALSE(aa->isTransposed);
    EXPECT_EQ(*aa->e_tab.rc, 1);
    EXPECT_EQ(TableOf(*aa).dim1, 4);
    EXPECT_EQ(TableOf(*aa).dim2, 4);
    void const* data = nullptr;
    EXPECT_EQ(GetInteractionTableView<Node>(&a, &a, &data), &E_dispatcher);
}

TEST(InteractionEdge, LookupOfMissingInactiveAndEmptyEdges) {
    Node a{"Rx1", 3, {}}, b{"Rx2", 0, {}}, c{"Rx3", 2, {}};
    EXPECT_EQ(GetInteractionTableView<Node>(&a, &c, nullptr), nullptr);
    CreateInteractionEdge(&a, &c);
    a.edges[&c].active = false;
    EXPECT_EQ(GetInteractionTableView<Node>(&a, &c, nullptr), nullptr);

    // b has no rotamers, which leaves the edge with an empty table. Unlike a missing or inactive
    // edge, which gives a null function, looking this one up raises an error.
    CreateInteractionEdge(&a, &b);
    std::string const text =
        CaughtErrorText([&] { GetInteractionTableView<Node>(&a, &b, nullptr); });
    EXPECT_NE(
        text.find("Error: Invalid interaction edge Rx1 - Rx2\nAssertion of \"! ev.isEmpty()\""),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("file \"Space\""), std::string::npos) << text;
}

TEST(InteractionEdge, BrokenEdgesAreIntegrityFaults) {
    Node a{"Rx1", 2, {}}, b{"Rx2", 2, {}};
    // Only a's view gets a table here; the next line merely inserts a view without one, so the
    // check that both ends share a table fails.
    a.edges[&b].e_tab.New()->Resize(2, 2);
    b.edges[&a];
    EXPECT_NE(CaughtErrorText([&] { CreateInteractionEdge(&a, &b); })
                  .find("Integrity fault - assymetric edge\nAssertion of "
                        "\"virtual_self_clash || ev.e_tab == tev.e_tab\""),
              std::string::npos);
    // Copying the view makes the tables agree but also copies the orientation, so the first check
    // passes and the second one fails.
    b.edges[&a] = a.edges[&b];
    EXPECT_NE(CaughtErrorText([&] { CreateInteractionEdge(&a, &b); })
                  .find("Integrity fault\nAssertion of "
                        "\"virtual_self_clash || ev.isTransposed != tev.isTransposed\""),
              std::string::npos);
}

TEST(EView, EraseLineFollowsOrientation) {
    Node a{"Rx1", 3, {}}, b{"Rx2", 4, {}};
    Fill(*CreateInteractionEdge(&a, &b));
    InteractionTable& t = TableOf(a.edges[&b]);

    b.edges[&a].EraseLine(1);  // transposed: column 1 goes
    ASSERT_EQ(t.dim1, 3);
    ASSERT_EQ(t.dim2, 3);
    // Row 2 held 20, 21, 22, 23; without column 1 the later cells move left to give 20, 22, 23.
    EXPECT_EQ(t.rows[2][0].E, 20.0f);
    EXPECT_EQ(t.rows[2][1].E, 22.0f);
    EXPECT_EQ(t.rows[2][2].E, 23.0f);

    a.edges[&b].EraseLine(0);  // row 0 goes
    ASSERT_EQ(t.dim1, 2);
    // The former row 1, now 10, 12, 13, has moved up to index 0.
    EXPECT_EQ(t.rows[0][1].E, 12.0f);

    a.edges[&b].EraseLine(7);  // outside: nothing
    b.edges[&a].EraseLine(7);
    EXPECT_EQ(t.dim1, 2);
    EXPECT_EQ(t.dim2, 3);

    // The higher index goes first: after erasing row 0, index 1 would lie outside the one
    // remaining row and be ignored.
    a.edges[&b].EraseLine(1);
    a.edges[&b].EraseLine(0);
    EXPECT_EQ(t.dim1, 0);
    EXPECT_EQ(t.rows, nullptr);
    EXPECT_TRUE(a.edges[&b].isEmpty());
}

TEST(EView, NillLineAndInsertLineFollowOrientation) {
    Node a{"Rx1", 2, {}}, b{"Rx2", 3, {}};
    Fill(*CreateInteractionEdge(&a, &b));
    InteractionTable& t = TableOf(a.edges[&b]);

    b.edges[&a].NillLine(2);
    for (unsigned short i = 0; i < 2; ++i) {
        EXPECT_TRUE(IsDefault(t.rows[i][2]));
        EXPECT_EQ(t.rows[i][1].E, 10.0f * i + 1);
    }
    a.edges[&b].NillLine(0);
    EXPECT_TRUE(IsDefault(t.rows[0][1]));
    EXPECT_EQ(t.rows[1][0].E, 10.0f);

    // An index outside the table raises an error here, whereas EraseLine ignores it. The
    // transposed end is checked against dim2, the other against dim1.
    EXPECT_NE(CaughtErrorText([&] {
                  b.edges[&a].NillLine(3);
              }).find("Index out of range\nAssertion of \"origin2 <= j && j < dim2 + origin2\""),
              std::string::npos);
    EXPECT_NE(CaughtErrorText([&] {
                  a.edges[&b].NillLine(2);
              }).find("Index out of range\nAssertion of \"origin1 <= i && i < dim1 + origin1\""),
              std::string::npos);

    // The new line is appended last, here as column 3, and existing cells keep their places.
    b.edges[&a].InsertLine();
    EXPECT_EQ(t.dim2, 4);
    EXPECT_TRUE(IsDefault(t.rows[1][3]));
    EXPECT_EQ(t.rows[1][0].E, 10.0f);
    a.edges[&b].InsertLine();
    EXPECT_EQ(t.dim1, 3);
    EXPECT_TRUE(IsDefault(t.rows[2][0]));
}

TEST(EView, CloneAddAndZeros) {
    Node a{"Rx1", 2, {}}, b{"Rx2", 3, {}};
    EView& view = *CreateInteractionEdge(&a, &b);
    EXPECT_TRUE(view.AllZeros());
    Fill(view);
    EXPECT_FALSE(view.AllZeros());

    // The clone has a table of its own, so changes to it leave the view alone. The caller owns the
    // clone and deletes it at the end.
    EView* clone = view.Clone();
    EXPECT_NE(clone->e_tab.p, view.e_tab.p);
    EXPECT_EQ(*clone->e_tab.rc, 1);
    clone->NillEnergies();
    EXPECT_TRUE(clone->AllZeros());
    // Only the energies are cleared; the state byte written by Fill, j = 2, remains.
    EXPECT_EQ(TableOf(*clone).rows[1][2].state[1], 2);
    EXPECT_EQ(TableOf(view).rows[1][2].E, 12.0f);

    TableOf(*clone).rows[1][2].E = 0.5f;
    view.Add(*clone);
    // Energies add cell by cell: 12 + 0.5. Adding a view without a table, below, changes nothing.
    EXPECT_EQ(TableOf(view).rows[1][2].E, 12.5f);
    EXPECT_EQ(TableOf(view).rows[0][0].E, 0.0f);
    view.Add(EView());
    EXPECT_EQ(TableOf(view).rows[1][2].E, 12.5f);

    // A NaN energy must not pass for zero.
    TableOf(*clone).rows[0][0].E = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(clone->AllZeros());

    clone->Resize(3, 3);
    EXPECT_NE(CaughtErrorText([&] { view.Add(*clone); })
                  .find("Dimentions mismatch\nAssertion of \"Dim1 == ev_t->Dim1() && Dim2 == "
                        "ev_t->Dim2()\""),
              std::string::npos);
    delete clone;
}

TEST(EView, EdgeRecord) {
    EView bare;
    bare.isTransposed = true;
    std::vector<char> const empty = SerializedImage(bare);
    // The explicit length is needed because the record contains zero bytes, at which a plain
    // literal would end.
    EXPECT_EQ(std::string(empty.begin(), empty.end()), std::string("EDGE\0\1\1\0", 8));

    Node a{"Rx1", 2, {}}, b{"Rx2", 3, {}};
    Fill(*CreateInteractionEdge(&a, &b));
    std::vector<char> const image = SerializedImage(a.edges[&b]);
    // A 12-byte header, then 2 x 3 cells of 8 bytes each.
    ASSERT_EQ(image.size(), 12u + 48u);
    unsigned short dims[2];
    std::memcpy(dims, image.data() + 8, 4);
    EXPECT_EQ(dims[0], 2);
    EXPECT_EQ(dims[1], 3);
    RotRotInteraction last;
    // Cells are stored row by row, so (1, 2) is cell 1 * 3 + 2 = 5, the last one, at byte 12 + 40
    // = 52.
    std::memcpy(&last, image.data() + 12 + 5 * 8, 8);
    EXPECT_EQ(last.E, 12.0f);
    EXPECT_EQ(last.state[2], 7);

    // Read into the view of a fresh edge of the same dimensions: both ends see the cells.
    Node c{"Rx3", 2, {}}, d{"Rx4", 3, {}};
    CreateInteractionEdge(&c, &d);
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    c.edges[&d].Deserialize(ds);
    EXPECT_EQ(ds.remaining(), 0u);
    EXPECT_EQ(TableOf(d.edges[&c]).rows[1][2].E, 12.0f);

    // Other dimensions replace the rows of the shared table; no table makes a new one.
    Node e{"Rx5", 4, {}}, f{"Rx6", 4, {}};
    CreateInteractionEdge(&e, &f);
    orv::deserlztn_stream ds2(image.data(), image.data() + image.size());
    // The 4 x 4 table becomes 2 x 3, and the other end sees it because the table object is still
    // shared.
    e.edges[&f].Deserialize(ds2);
    EXPECT_EQ(TableOf(f.edges[&e]).dim1, 2);
    EXPECT_EQ(TableOf(f.edges[&e]).rows[1][1].E, 11.0f);
    EView loose;
    orv::deserlztn_stream ds3(image.data(), image.data() + image.size());
    loose.Deserialize(ds3);
    EXPECT_EQ(TableOf(loose).rows[0][2].E, 2.0f);
    EXPECT_EQ(*loose.e_tab.rc, 1);

    // A damaged record announcing more cells than it holds is refused before any room is made.
    std::vector<char> huge(image.begin(), image.begin() + 12);
    // Both dimensions become 65535 whatever the byte order, while no cell follows the header.
    huge[8] = huge[9] = huge[10] = huge[11] = '\xFF';
    orv::deserlztn_stream cut(huge.data(), huge.data() + huge.size());
    EXPECT_NE(CaughtErrorText([&] {
                  loose.Deserialize(cut);
              }).find("Inconsistency in the deserialization stream"),
              std::string::npos);
    // The refused read leaves the table from the earlier read as it was.
    EXPECT_EQ(TableOf(loose).dim1, 2);

    std::vector<char> wrong = image;
    // Spoils the record's leading tag, so reading stops at the tag check.
    wrong[0] = 'X';
    orv::deserlztn_stream bad(wrong.data(), wrong.data() + wrong.size());
    EXPECT_NE(CaughtErrorText([&] { loose.Deserialize(bad); })
                  .find("Inconsistency in the deserialization stream\nAssertion of "
                        "\"ds.isConsistent(\"EDGE\")\""),
              std::string::npos);
}
