/*
 * Pins down how rotamers, their residue and the workspace above them keep each other's state
 * consistent. Fixture builds one residue whose rotamers carry chosen energies; EdgeFixture joins
 * two residues by an interaction edge whose table values reveal their original row and column. A
 * typical test changes one rotamer or edge and then reads the effect on siblings, parents or
 * partners: active flags, bounding boxes, persistency flags, pair energies and bonded sets. Steps
 * inside a test build on one another, so an erased or disabled rotamer shifts the indices or
 * counts that later lines expect.
 */
#include "WorkspaceTestSupport.h"

#include <cmath>
#include <limits>

using namespace wstest;

namespace {

// A residue of `n` rotamers of probability 1 whose self energies are their frame energies.
struct Fixture {
    SpacePtr space = MakeSpace();
    // Must stay declared after `space`: members are initialised in declaration order, and this
    // initialiser already calls AddResidue on it.
    CResidue& residue =
        *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(0), Chemistry::pdbData::ResidueID('A', 5, ' ').HashCode()));

    explicit Fixture(std::vector<double> const& energies) {
        // Rotamer i takes energies[i]; the tests address rotamers by index and depend on that
        // order.
        for (double e : energies) AddRotamer(residue, Chemistry::ResidueType::VAL)->frameEnergy = e;
    }
    // at() turns an index past the last rotamer into std::out_of_range instead of undefined
    // behaviour.
    TRotamer& rotamer(unsigned i) { return *residue.rotamers.at(i); }
    std::vector<bool> Active() {
        std::vector<bool> flags;
        for (TRotamer* r : residue.rotamers) flags.push_back(r->isActive());
        return flags;
    }
};

TEST(ActiveRotamers, InclusiveWindowAboveTheLowestEnabled) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> energies;
        std::vector<bool> disabled;
        double window;
        std::vector<bool> active;
    };
    Case const cases[] = {
        {{1.0, 3.0, 7.0}, {false, false, false}, 5.0, {true, true, false}},
        {{1.0, 6.0, 6.5}, {false, false, false}, 5.0, {true, true, false}},   // exactly at the edge
        {{nan, 2.0, 3.0}, {false, false, false}, 1e9, {false, true, true}},   // NaN never active
        {{0.5, 2.0, 3.0}, {true, false, false}, 1.0, {false, true, true}},    // the lowest is disabled
        {{1.0, 2.0}, {true, true}, 1e9, {false, false}},                      // nothing enabled
    };
    for (Case const& c : cases) {
        Fixture f(c.energies);
        // Disabling has to come before the computation, because the flags are not refreshed by
        // Disable itself.
        for (unsigned i = 0; i < c.disabled.size(); ++i)
            if (c.disabled[i]) f.rotamer(i).Disable();
        f.residue.ComputeActiveRotamers(c.window);
        // Printing two energies identifies the failing case, so each case needs at least two
        // entries.
        EXPECT_EQ(f.Active(), c.active) << c.energies[0] << " " << c.energies[1];
    }
}

TEST(ActiveRotamers, SelectionAndCounts) {
    Fixture f({1.0, 2.0, 3.0, 4.0});
    f.residue.ComputeActiveRotamers(10.0);
    EXPECT_EQ(f.residue.CountActiveRotamers(), 4);
    EXPECT_EQ(f.residue.SelectedRotamer(), nullptr);

    // The second argument carries the flag downwards, which the next line confirms on the residue
    // and a rotamer. Starting from all flags set lets the cleared ones below show what Select
    // touched.
    f.space->SetPersistency(true, true);
    ASSERT_TRUE(f.residue.isPersistent() && f.rotamer(0).isPersistent());
    // Selecting disables the other three rotamers. Those that change lose their persistency and
    // pass the loss up to the residue and the space; rotamer 2 does not change and keeps its flag.
    f.rotamer(2).Select();
    // The count is 1 although rotamer 0 still reports itself active below, so counting asks for
    // enabled and active together.
    EXPECT_EQ(f.residue.CountActiveRotamers(), 1);
    EXPECT_EQ(f.residue.SelectedRotamer(), static_cast<TUPEX::IRotamer*>(&f.rotamer(2)));
    EXPECT_FALSE(f.residue.isPersistent());
    EXPECT_FALSE(f.space->isPersistent());
    EXPECT_TRUE(f.rotamer(2).isPersistent());  // it was enabled already
    EXPECT_FALSE(f.rotamer(1).isPersistent());
    // Disabled rotamers keep their active flag until the next computation, and count in
    // the active box meanwhile.
    EXPECT_TRUE(f.rotamer(0).isActive());
    f.residue.InitializeBoundingBox();
    TRotamer::Box box;
    // Reversed bounds make the box empty, so the first rotamer added sets every limit. The loop
    // covers all four rotamers, since the three disabled ones still carry their active flag.
    box.init_by_reversed_bounds();
    for (TRotamer* r : f.residue.rotamers) r->ExtendBoundingBox(box);
    EXPECT_TRUE(f.residue.rBox.active.isEqual(box, 0.0));

    f.rotamer(2).Disable();
    EXPECT_EQ(f.residue.SelectedRotamer(), nullptr);
    EXPECT_EQ(f.residue.CountActiveRotamers(), 0);
    // Four rotamers have indices 0 to 3, so 4 is the first that must be refused.
    EXPECT_THROW(f.residue.Rotamer(4), std::out_of_range);
}

TEST(ActiveRotamers, FixSolution) {
    Fixture f({1.0, 2.0, 30.0});
    f.residue.ComputeActiveRotamers(5.0);
    // With -1 and false there is neither a chosen rotamer nor a request to deactivate the rest, so
    // both the active flags and the optimal marks stay as they were.
    f.residue.FixSolution(-1, false);
    EXPECT_EQ(f.Active(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(f.rotamer(0).isOptimal() + f.rotamer(1).isOptimal(), 0u);

    // Rotamer 2 lies at 30.0, above the limit of 1.0 + 5.0 = 6.0, so it is inactive and may not be
    // chosen. The expected text must match letter for letter, spelling included.
    std::string const text = CaughtErrorText([&] { f.residue.FixSolution(2, false); });
    EXPECT_NE(text.find("Error: Inactive rotamer is part of the solution\nAssertion of \"(*r)->isActive()\" faild."),
              std::string::npos);
    // Passing true narrows the active set to the chosen rotamer, in addition to marking it
    // optimal.
    f.residue.FixSolution(1, true);
    EXPECT_EQ(f.rotamer(1).isOptimal(), 1u);
    EXPECT_EQ(f.Active(), (std::vector<bool>{false, true, false}));
    f.residue.PrepareForOptimization();
    EXPECT_EQ(f.rotamer(1).isOptimal(), 0u);
    // No chosen rotamer combined with true leaves nothing active.
    f.residue.FixSolution(-1, true);
    EXPECT_EQ(f.Active(), (std::vector<bool>{false, false, false}));
}

TEST(BoundingBoxes, NestingAndPersistencyCheck) {
    Fixture f({1.0, 2.0, 30.0});
    // With no rotamers left, all three boxes must equal the shared empty box rather than keep
    // earlier bounds.
    f.residue.EraseAllRotamers();
    f.residue.InitializeBoundingBox();
    for (TRotamer::Box const* box : {&f.residue.rBox.active, &f.residue.rBox.enabled, &f.residue.rBox.all})
        EXPECT_TRUE(box->isEqual(*TRotamer::Box::Empty, 0.0));

    Fixture g({1.0, 2.0, 30.0});
    g.residue.ComputeActiveRotamers(5.0);
    g.rotamer(0).Disable();
    // The second computation is needed to clear the active flag of the rotamer just disabled. The
    // limit is now 2.0 + 5.0 = 7.0, which still leaves out 30.0.
    g.residue.ComputeActiveRotamers(5.0);  // rotamer 1 active, 2 enabled only, 0 disabled
    g.residue.InitializeBoundingBox();
    // The expected boxes are nested: each starts as a copy of the narrower one and gains one
    // rotamer, so active lies within enabled and enabled within all.
    TRotamer::Box active, enabled, all;
    active.init_by_reversed_bounds();
    g.rotamer(1).ExtendBoundingBox(active);
    enabled = active;
    g.rotamer(2).ExtendBoundingBox(enabled);
    all = enabled;
    g.rotamer(0).ExtendBoundingBox(all);
    EXPECT_TRUE(g.residue.rBox.active.isEqual(active, 0.0));
    EXPECT_TRUE(g.residue.rBox.enabled.isEqual(enabled, 0.0));
    EXPECT_TRUE(g.residue.rBox.all.isEqual(all, 0.0));

    // A persistent object must reproduce its boxes within 0.002; `all` is checked first.
    g.residue.SetPersistency(true, true);
    // A shift of 0.0015 stays under the tolerance, so the call that follows must accept it without
    // an error.
    g.residue.rBox.all.max[2] += 0.0015;
    g.residue.InitializeBoundingBox();
    // Two boxes are now off by 0.01, five times the tolerance. Since both would fail, the box
    // named in the message shows which comparison came first.
    g.residue.rBox.all.min[1] -= 0.01;
    g.residue.rBox.active.max[0] += 0.01;
    std::string const text = CaughtErrorText([&] { g.residue.InitializeBoundingBox(); });
    EXPECT_NE(text.find(std::string("Error: Persistency violation in VAL.A.5 \nAssertion of "
                                    "\"rBox.all.isEqual(prev_box.all, 0.002 )\" faild.")),
              std::string::npos)
        << text;
}

TEST(Persistency, RunsUpwardAndOnlyOnChange) {
    Fixture f({1.0, 2.0});
    f.space->SetPersistency(true, true);
    f.rotamer(0).Enable();  // already enabled: nothing changes
    EXPECT_TRUE(f.space->isPersistent() && f.residue.isPersistent() && f.rotamer(0).isPersistent());
    f.residue.EraseAllInteractions();  // no edges: nothing happens
    EXPECT_TRUE(f.space->isPersistent() && f.residue.isPersistent());
    // A real change clears the flag on the rotamer and its parents, while the sibling rotamer
    // keeps its own.
    f.rotamer(1).Disable();
    EXPECT_FALSE(f.rotamer(1).isPersistent());
    EXPECT_TRUE(f.rotamer(0).isPersistent());
    EXPECT_FALSE(f.residue.isPersistent());
    EXPECT_FALSE(f.space->isPersistent());

    f.space->SetPersistency(true, true);
    // Clearing works in both directions from the residue: down to both rotamers because of the
    // second argument, and up to the space.
    f.residue.SetPersistency(false, true);
    EXPECT_FALSE(f.rotamer(0).isPersistent() || f.rotamer(1).isPersistent() || f.space->isPersistent());
}

TEST(IdentifierTexts, ResidueAndBaseFormats) {
    SpacePtr space = MakeSpace();
    Chemistry::pdbData::ResidueID const position('B', -12, 'A');
    CResidue& residue = *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(0), position.HashCode()));
    // Without a rotamer there is no residue name to write, so the text begins with the dot. The
    // trailing A is the insertion code, not the chain.
    EXPECT_STREQ(residue.IdString(), ".B.-12A");
    char buffer[30];
    // The return value is the text length without the terminator: ".B.-12A" has 7 characters.
    EXPECT_EQ(residue.WriteId(buffer), 7);
    AddRotamer(residue, Chemistry::ResidueType::TRP);
    // A text starting with "." is written again on every request.
    EXPECT_STREQ(residue.IdString(), "TRP.B.-12A");
    // The qualified call bypasses the residue's override and reaches the base format, which also
    // overwrites the earlier text in `buffer`.
    EXPECT_EQ(residue.TRotameric::WriteId(buffer), 10);
    EXPECT_STREQ(buffer, "Rx42FFF441");
}

// Objects of 3 and 5 rotamers whose shared table holds 10 i + j at row i, column j.
struct EdgeFixture {
    SpacePtr space = MakeSpace();
    CResidue& a =
        *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(0), Chemistry::pdbData::ResidueID('A', 1, ' ').HashCode()));
    CResidue& b =
        *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(5), Chemistry::pdbData::ResidueID('A', 2, ' ').HashCode()));
    EView* ab = nullptr;

    EdgeFixture() {
        for (int k = 0; k < 3; ++k) AddRotamer(a, Chemistry::ResidueType::SER);
        for (int k = 0; k < 5; ++k) AddRotamer(b, Chemistry::ResidueType::THR);
        // Created after the rotamers so that the table starts at 3 by 5. The first argument
        // supplies the rows and the second the columns, which makes b the transposed end.
        ab = CreateInteractionEdge<TRotameric>(&a, &b);
        InteractionTable& table = *ab->e_tab.p;
        for (unsigned short i = 0; i < table.dim1; ++i)
            for (unsigned short j = 0; j < table.dim2; ++j) table.rows[i][j].E = static_cast<float>(10 * i + j);
    }
    // Looks the pair up from x's side, so swapping the arguments exercises the transposed view of
    // the same table.
    double E(TRotamer* x, TRotamer* y) const { return x->GetPairwiseEnergy(y); }
};

TEST(InteractionEdges, ValuesReadBothWaysThroughEraseAndResize) {
    EdgeFixture f;
    TRotamer* const a1 = f.a.rotamers[1];
    TRotamer* const b4 = f.b.rotamers[4];
    // Row 1, column 4 holds 10 * 1 + 4 = 14.
    EXPECT_EQ(f.E(a1, b4), 14.0);
    EXPECT_EQ(f.E(b4, a1), 14.0);
    EXPECT_EQ(f.a.FindInteractionEdge(static_cast<TRotameric*>(&f.b)), f.ab);
    EXPECT_TRUE(f.b.FindInteractionEdge(static_cast<TRotameric*>(&f.a))->isTransposed);

    // Erasing a rotamer of the transposed end removes a column, of the other end a row.
    f.space->SetPersistency(true, true);
    // Column 2 goes, so b4 moves from column 4 to 3. The pair must still read 14, which fails if
    // values and rotamers shift differently.
    f.b.rotamers[2]->Erase();
    EXPECT_FALSE(f.b.isPersistent());
    EXPECT_EQ(f.ab->e_tab->dim2, 4);
    EXPECT_EQ(f.E(a1, b4), 14.0);
    EXPECT_EQ(f.E(b4, a1), 14.0);
    f.a.rotamers[0]->Erase();
    EXPECT_EQ(f.ab->e_tab->dim1, 2);
    EXPECT_EQ(f.E(a1, b4), 14.0);
    // After row 0 is gone, index 1 is the former rotamer 2, hence 10 * 2 + 4 = 24.
    EXPECT_EQ(f.E(b4, f.a.rotamers[1]), 24.0);

    // New rotamers grow the table at the next edge update; the overlap keeps its values.
    AddRotamer(f.a, Chemistry::ResidueType::SER);
    // The ends are given in the opposite order on purpose: the existing edge must be found and
    // resized to 3 by 4, keeping a as the rows.
    CreateInteractionEdge<TRotameric>(&f.b, &f.a);
    EXPECT_EQ(f.ab->e_tab->dim1, 3);
    EXPECT_EQ(f.ab->e_tab->dim2, 4);
    EXPECT_EQ(f.E(b4, a1), 14.0);
    EXPECT_EQ(f.E(f.a.rotamers[2], b4), 0.0);

    // Invalidating clears the rotamer's line in either orientation.
    b4->InvalidateAllInteractions();
    EXPECT_EQ(f.E(a1, b4), 0.0);
    // Only b4's column was cleared, so a1 keeps 10 * 1 + 0 = 10 with the first rotamer of b.
    EXPECT_EQ(f.E(a1, f.b.rotamers[0]), 10.0);
    a1->InvalidateAllInteractions();
    EXPECT_EQ(f.E(f.b.rotamers[0], a1), 0.0);
    EXPECT_EQ(f.E(f.b.rotamers[0], f.a.rotamers[1]), 20.0);
    // An inactive edge reads as 0 even though the table still stores 20 for this pair.
    f.ab->active = false;
    EXPECT_EQ(f.E(f.a.rotamers[1], f.b.rotamers[0]), 0.0);
}

TEST(InteractionEdges, SelfEdgeFollowsRotamersInRowsAndColumns) {
    EdgeFixture f;
    EView& self = *CreateInteractionEdge<TRotameric>(&f.a, &f.a);
    // This reference is read again after an erase below, so the table has to shrink in place
    // rather than be replaced.
    InteractionTable& table = *self.e_tab;
    ASSERT_EQ(table.dim1, 3);
    ASSERT_EQ(table.dim2, 3);
    // The added 1 keeps every entry away from zero, so a zero read later can only mean a cleared
    // entry.
    for (unsigned short i = 0; i < 3; ++i)
        for (unsigned short j = 0; j < 3; ++j) table.rows[i][j].E = static_cast<float>(10 * i + j + 1);
    TRotamer* const r0 = f.a.rotamers[0];
    TRotamer* const r2 = f.a.rotamers[2];
    EXPECT_EQ(f.E(r0, r2), 3.0);
    // The two orders of a pair have separate entries on a self edge: 10 * 0 + 2 + 1 = 3 one way
    // and 10 * 2 + 0 + 1 = 21 the other.
    EXPECT_EQ(f.E(r2, r0), 21.0);

    // One erase must remove both row 1 and column 1. r2 moves to index 1 in each direction and
    // still finds its 21 and 23.
    f.a.rotamers[1]->Erase();
    ASSERT_EQ(table.dim1, 2);
    ASSERT_EQ(table.dim2, 2);
    EXPECT_EQ(f.E(r0, r2), 3.0);
    EXPECT_EQ(f.E(r2, r0), 21.0);
    EXPECT_EQ(f.E(r2, r2), 23.0);

    // Both r2's row and its column must be zeroed; the entry of r0 with itself is in neither and
    // stays 1.
    r2->InvalidateAllInteractions();
    EXPECT_EQ(f.E(r0, r0), 1.0);
    EXPECT_EQ(f.E(r0, r2), 0.0);
    EXPECT_EQ(f.E(r2, r0), 0.0);
    EXPECT_EQ(f.E(r2, r2), 0.0);
    // The edge to the other object lost only row 1 and the invalidated line.
    EXPECT_EQ(f.ab->e_tab->dim1, 2);
    EXPECT_EQ(f.ab->e_tab->dim2, 5);
    EXPECT_EQ(f.E(r0, f.b.rotamers[4]), 4.0);
    EXPECT_EQ(f.E(f.b.rotamers[4], r2), 0.0);
}

TEST(InteractionEdges, LookupIntegrityAndRemoval) {
    EdgeFixture f;
    TRotameric* const a = &f.a;
    TRotameric* const b = &f.b;
    // A pair without any edge gives null, not an integrity error.
    EXPECT_EQ(a->FindInteractionEdge(a), nullptr);
    EView* const self = CreateInteractionEdge<TRotameric>(a, a);
    EXPECT_EQ(a->FindInteractionEdge(a), self);
    EXPECT_FALSE(self->isTransposed);

    // Kept so that b's half of the edge can be put back after the deliberate damage, before the
    // edge is erased normally.
    EView const saved = f.b.edges[a];
    f.b.edges.erase(a);
    // Lookup checks both ends. From a, its own arc exists but the return arc does not, which is
    // reported as missing; from b, nothing is found while a still points back, which is reported
    // as redundant.
    std::string const missing = CaughtErrorText([&] { a->FindInteractionEdge(b); });
    EXPECT_NE(missing.find("Error: Missing arc from THR.A.2  to SER.A.1 \nAssertion of "
                           "\"j != rotameric->edges.end()\" faild."),
              std::string::npos)
        << missing;
    std::string const redundant = CaughtErrorText([&] { b->FindInteractionEdge(a); });
    EXPECT_NE(redundant.find("Error: Redundant arc from SER.A.1  to THR.A.2 \nAssertion of "
                             "\"j == rotameric->edges.end()\" faild."),
              std::string::npos)
        << redundant;
    // Now both arcs exist, but b's view is a fresh one that does not share a's table, which is the
    // third kind of fault.
    f.b.edges[a] = EView();
    EXPECT_NE(CaughtErrorText([&] { a->FindInteractionEdge(b); }).find("Edge integrity fault - duplicated interactions data"),
              std::string::npos);
    f.b.edges[a] = saved;

    f.space->SetPersistency(true, true);
    // Erasing from one end must also empty the other end's map, and the lost edge clears
    // persistency down to the rotamers.
    f.a.EraseAllInteractions();
    EXPECT_TRUE(f.a.edges.empty());
    EXPECT_TRUE(f.b.edges.empty());
    EXPECT_FALSE(f.a.isPersistent() || f.a.rotamers[0]->isPersistent());
}

TEST(InteractionEdges, ErasedRotamerLeavesItsPartnersBondedSets) {
    EdgeFixture f;
    auto* const x = f.a.rotamers[0]->AsResidue();
    auto* const y = f.b.rotamers[0]->AsResidue();
    auto* const z = f.b.rotamers[1]->AsResidue();
    // The sets are filled by hand on both sides, because removal finds the partners through the
    // leaving rotamer's own set.
    x->bonded = {y, z};
    y->bonded = {x};
    z->bonded = {x};
    x->Erase();
    EXPECT_TRUE(y->bonded.empty());
    EXPECT_TRUE(z->bonded.empty());
    std::vector<TUPEX::IRotamer*> partners(2);
    EXPECT_EQ(y->GetExternalBonds(nullptr), 0);

    // Index 0 is now the rotamer that stood second before x was erased.
    auto* const w = f.a.rotamers[0]->AsResidue();
    w->bonded = {y};
    y->bonded = {w};
    // A null buffer asks for the count alone; with a buffer the partners are written as well.
    EXPECT_EQ(y->GetExternalBonds(nullptr), 1);
    EXPECT_EQ(y->GetExternalBonds(partners.data()), 1);
    EXPECT_EQ(partners[0], static_cast<TUPEX::IRotamer*>(w));
    // The whole residue going takes its rotamers out of their partners' sets as well.
    f.a.EraseAllRotamers();
    EXPECT_TRUE(y->bonded.empty());

    // Preparing an enabled rotamer for optimisation drops its bonds on both sides.
    z->bonded = {y};
    y->bonded = {z};
    y->PrepareForOptimization();
    EXPECT_TRUE(y->bonded.empty() && z->bonded.empty());
}

}  // namespace

namespace {

TEST(RotamerState, EightByteRecordWithoutNotification) {
    Fixture f({1.0});
    TRotamer& r = f.rotamer(0);
    r.optimal = 1;
    r.fresh = 0;
    r.enabled = 1;
    r.active = 1;
    r.persistent = 0;
    // The base record, which a rotamer's own record embeds.
    orv::serialztn_stream counting;
    // A stream built without a buffer just adds up sizes, so the record length is known before
    // memory is provided. The qualified call keeps to the base record.
    r.TRotamer::Serialize(counting);
    ASSERT_EQ(counting.size(), 8u);
    std::vector<char> bytes(8);
    orv::serialztn_stream writing(bytes.data());
    r.TRotamer::Serialize(writing);
    // The first four bytes are `optimal` as a little-endian integer, followed by one byte each for
    // fresh, enabled, active and persistent.
    EXPECT_EQ(bytes, (std::vector<char>{1, 0, 0, 0, 0, 1, 1, 0}));

    // Flags are set on the parents first, so that any notification during reading would show up as
    // a cleared one.
    f.space->SetPersistency(true, true);
    std::vector<char> const stored{0, 0, 0, 0, 1, 0, 0, 1};
    orv::deserlztn_stream reading(stored.data(), stored.data() + stored.size());
    // The stored bytes switch enabled from 1 to 0. Going through Disable would clear the parents'
    // persistency; reading must write the fields directly and leave them alone.
    r.Deserialize(reading);
    EXPECT_EQ(r.isOptimal(), 0u);
    EXPECT_TRUE(r.isFresh() && !r.isEnabled() && !r.isActive() && r.isPersistent());
    EXPECT_TRUE(f.residue.isPersistent() && f.space->isPersistent());
}

}  // namespace
