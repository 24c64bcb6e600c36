/*
 * Tests how residues are joined into chains and rings by the distance from one residue's C to the
 * next one's N, and what the torsion angles and ready-made atom filters answer. Small residues
 * with chosen coordinates are added to a Protein, then the neighbour links and the NTerms, CTerms
 * and Loops sets are read back. When a single residue is added, 0 leaves it unlinked, 1 joins the
 * first end that bonds, and 2 raises if a second end bonds too. Tests own the residues and pass
 * raw pointers, so a residue must outlive its stay in the Protein.
 */
#include "ChainBuilder.h"
#include "PdbLines.h"
#include "Protein.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Chemistry::Protein;
using Chemistry::Residue;
using Chemistry::pdbData;
using chemistry_test::AtomSpec;
using Vector = orv::Math::Vector3D;

// A residue of N, CA, C whose N starts at x; its C lies at x + 2 on the axis.
std::unique_ptr<Residue> MakeResidue(int number, double x, double cy = 0) {
    pdbData pdb;
    for (AtomSpec const& a : {AtomSpec{" N  ", "GLY", 'A', number, x, 0, 0}, AtomSpec{" CA ", "GLY", 'A', number, x + 1, 1, 0},
                              AtomSpec{" C  ", "GLY", 'A', number, x + 2, cy, 0}})
        pdb.AddATOM(chemistry_test::Record(a));
    // The three records share chain A and one number, so the first residue of the first chain is
    // the only one. The local pdbData dies on return, so callers can rely only on what the residue
    // itself holds.
    auto residue = std::make_unique<Residue>(&pdb.chains.begin()->second.residues.begin()->second);
    return residue;
}

std::vector<int> Numbers(Protein::ResidueSet const& set) {
    std::vector<int> numbers;
    for (Residue const* r : set) numbers.push_back(r->pdbPos.resSeq);
    return numbers;
}

// Residues 3 and 1 go in first; the gap from C to N between them is 6.66 - 2 = 4.66 A, so they
// stay apart until residue 2 arrives and has to join both.
TEST(Protein, LinksByGeometryWhateverTheInsertionOrder) {
    auto r1 = MakeResidue(1, 0), r2 = MakeResidue(2, 3.33), r3 = MakeResidue(3, 6.66);
    Protein protein;
    protein.Add(r3.get(), 1);
    protein.Add(r1.get(), 1);
    protein.Add(r2.get(), 1);
    EXPECT_EQ(r1->Neighbors.Next(), r2.get());
    EXPECT_EQ(r2->Neighbors.Next(), r3.get());
    EXPECT_EQ(r3->Neighbors.Previous(), r2.get());
    EXPECT_EQ(Numbers(protein.Residues->NTerms), std::vector<int>{1});
    EXPECT_EQ(Numbers(protein.Residues->CTerms), std::vector<int>{3});
    protein.Add(r2.get(), 1);  // a second time changes nothing
    EXPECT_EQ(protein.Residues->All.size(), 3u);

    // Removing the middle residue leaves two chains.
    protein.RemoveResidue(r2.get());
    EXPECT_EQ(r1->Neighbors.Next(), nullptr);
    EXPECT_EQ(Numbers(protein.Residues->NTerms), (std::vector<int>{1, 3}));
    EXPECT_EQ(Numbers(protein.Residues->CTerms), (std::vector<int>{1, 3}));
    EXPECT_EQ(protein.FindResidue(pdbData::ResidueID('A', 2, ' ')), nullptr);
    EXPECT_EQ(protein.FindResidue(pdbData::ResidueID('A', 3, ' ')), r3.get());
}

// Residue 4 precedes residue 3 here, with its C at 12 and the other's N at 13.33, so the numbers
// need not ascend along a bond. A null neighbour is a valid question and gets false.
TEST(Protein, PeptideBondDistance) {
    auto r1 = MakeResidue(1, 0), far = MakeResidue(2, 3.6), near = MakeResidue(3, 13.33);
    auto before = MakeResidue(4, 10);
    EXPECT_FALSE(r1->CanPrecede(far.get()));  // C-N 1.6 A
    EXPECT_TRUE(before->CanPrecede(near.get()));  // C-N 1.33 A
    EXPECT_TRUE(near->CanFollow(before.get()));
    EXPECT_FALSE(r1->CanPrecede(nullptr));
}

TEST(Protein, TwoResidueRingAndItsRemoval) {
    // Each residue's C lies 1.33 A from the other's N.
    auto a = MakeResidue(1, 0), b = MakeResidue(2, 3.33);
    // Moving this C to (1.0, 0.8, 0) puts it sqrt(1 + 0.64), about 1.28 A, from residue 1's N at
    // the origin, which closes the ring. The atom is changed in place, so the residue is notified
    // before it is linked.
    b->atomMap.at(Chemistry::AtomId::C).position = Vector{1.0, 0.8, 0};
    b->OnAtomsChange();
    Protein protein;
    protein.Add(b.get(), 1);
    protein.Add(a.get(), 1);
    // A ring has no open end, so it is reachable only through its Loops entry. That entry is
    // residue 1 although residue 2 was added first: it follows position, not insertion.
    EXPECT_TRUE(protein.Residues->NTerms.empty());
    EXPECT_TRUE(protein.Residues->CTerms.empty());
    EXPECT_EQ(Numbers(protein.Residues->Loops), std::vector<int>{1});

    pdbData out;
    protein.WriteToPDB(out, nullptr);
    EXPECT_EQ(out.records.size(), 6u);
    EXPECT_EQ(out.records[0]->res_pos.resSeq, 1);

    // Removing the residue that stands for the ring, then the other one.
    protein.RemoveResidue(a.get());
    // Losing one of two residues opens the ring. The other has no neighbour left and becomes both
    // termini, and no Loops entry may keep pointing at the one that left.
    EXPECT_TRUE(protein.Residues->Loops.empty());
    EXPECT_EQ(Numbers(protein.Residues->NTerms), std::vector<int>{2});
    EXPECT_EQ(Numbers(protein.Residues->CTerms), std::vector<int>{2});
    protein.RemoveResidue(b.get());
    EXPECT_TRUE(protein.Residues->All.empty());
    EXPECT_TRUE(protein.Residues->NTerms.empty());
}

// The links run from 1 to 2 to 3 and back to 1. Removing residue 2, which is not the Loops entry,
// must still drop the entry of residue 1, and leaves the open chain 3 to 1.
TEST(Protein, RingOfThreeLosesItsEntryWithAnyMember) {
    auto a = MakeResidue(1, 0), b = MakeResidue(2, 3.33), c = MakeResidue(3, 6.66);
    c->atomMap.at(Chemistry::AtomId::C).position = Vector{1.0, 0.8, 0};
    c->OnAtomsChange();
    Protein protein;
    for (Residue* r : {a.get(), b.get(), c.get()}) protein.Add(r, 1);
    ASSERT_EQ(Numbers(protein.Residues->Loops), std::vector<int>{1});
    protein.RemoveResidue(b.get());
    EXPECT_TRUE(protein.Residues->Loops.empty());
    EXPECT_EQ(Numbers(protein.Residues->NTerms), std::vector<int>{3});
    EXPECT_EQ(c->Neighbors.Next(), a.get());
}

// Both residues claim position A 1 and are added unlinked, so they are in All but not in NTerms.
// GetResidues can list both, whereas FindResidue has one answer to give and throws a C string when
// the position is ambiguous.
TEST(Protein, UnlinkedResiduesAndSharedPositions) {
    auto r1 = MakeResidue(1, 0), twin = MakeResidue(1, 50);
    Protein protein;
    protein.Add(r1.get(), 0);
    protein.Add(twin.get(), 0);
    EXPECT_TRUE(protein.Residues->NTerms.empty());
    std::list<Residue const*> found;
    EXPECT_EQ(protein.GetResidues(pdbData::ResidueID('A', 1, ' '), found), 2);
    EXPECT_THROW(protein.FindResidue(pdbData::ResidueID('A', 1, ' ')), char const*);
    protein.RemoveResidue(twin.get());
    protein.RemoveResidue(r1.get());
    EXPECT_TRUE(protein.Residues->All.empty());
}

TEST(Protein, OneCarbonTwoNitrogens) {
    auto r = MakeResidue(1, 0), x = MakeResidue(2, 3.33), y = MakeResidue(3, 3.33);
    // The C of residue 1 is at (2, 0, 0). One candidate N is at (3.33, 0, 0) and this one at (2,
    // 1.33, 0), both 1.33 A away, so position order has to decide and residue 2 wins.
    y->atomMap.at(Chemistry::AtomId::N).position = Vector{2, 1.33, 0};
    y->OnAtomsChange();
    Protein linkFirst;
    linkFirst.Add(x.get(), 1);
    linkFirst.Add(y.get(), 1);
    linkFirst.Add(r.get(), 1);
    EXPECT_EQ(r->Neighbors.Next(), x.get());
    linkFirst.Clear();
    r->Neighbors.Next();

    auto r2 = MakeResidue(1, 0), x2 = MakeResidue(2, 3.33), y2 = MakeResidue(3, 3.33);
    y2->atomMap.at(Chemistry::AtomId::N).position = Vector{2, 1.33, 0};
    y2->OnAtomsChange();
    Protein strict;
    strict.Add(x2.get(), 2);
    strict.Add(y2.get(), 2);
    try {
        strict.Add(r2.get(), 2);
        FAIL();
    } catch (char const* error) {
        // rfind from position 0 matches only at the start, so text after this prefix may vary. The
        // spelling is compared letter for letter and has to change together with the message.
        EXPECT_EQ(std::string(error).rfind("\n\nError: Amino acid residue is eligable for two peptide bonds via "
                                           "the same carbon atom\nAssertion of \"N_term == "
                                           "f_residues.NTerms.end()\" faild.",
                                           0),
                  0u);
    }
}

// A residue of N, CA and C at given points, without conformations (as the workspace
// makes them).
std::unique_ptr<Residue> ResidueAt(int number, Vector const& n, Vector const& c) {
    auto residue = std::make_unique<Residue>();
    residue->pdbPos = pdbData::ResidueID('A', static_cast<std::int16_t>(number), ' ');
    residue->atomMap[Chemistry::AtomId::N].position = n;
    residue->atomMap[Chemistry::AtomId::CA].position = (n + c) * 0.5;
    residue->atomMap[Chemistry::AtomId::C].position = c;
    residue->OnAtomsChange();
    return residue;
}

// The first residue of a terminus set, in the set's order, that bonds; the second one
// that does is returned through `second`.
template <typename Bonds>
Residue* FirstBonding(Protein::ResidueSet const& set, Bonds const& bonds, Residue*& second) {
    Residue* first = nullptr;
    // Cleared first, because callers reuse one variable for several calls and a leftover pointer
    // would look like a second bond.
    second = nullptr;
    for (Residue* r : set) {
        if (!bonds(r)) continue;
        if (first == nullptr)
            first = r;
        else if (second == nullptr)
            second = r;
    }
    return first;
}

// Every residue of a linear chain is a terminus exactly at its open ends, and every ring
// has one entry: its first residue in position order.
void ExpectConsistentChains(Protein const& protein) {
    auto const& sets = *protein.Residues;
    std::size_t ringEntries = 0;
    for (Residue* r : sets.All) {
        // Comparing two booleans checks both directions: an open end must be listed, and a residue
        // with a neighbour on that side must not be.
        EXPECT_EQ(sets.NTerms.count(r) == 1, r->Neighbors.Previous() == nullptr) << r->pdbPos.resSeq;
        EXPECT_EQ(sets.CTerms.count(r) == 1, r->Neighbors.Next() == nullptr) << r->pdbPos.resSeq;
        if (r->Neighbors.Previous() == nullptr) continue;
        Residue* first = r;
        Residue* walk = r->Neighbors.Next();
        // Follows the Next links until the chain ends or returns to r, keeping the earliest
        // residue met. It relies on no residue being the successor of two others; otherwise the
        // walk could circle without meeting r.
        for (; walk != nullptr && walk != r; walk = walk->Neighbors.Next())
            if (Protein::ResiduesOrder()(walk, first)) first = walk;
        // A ring is walked from each of its members but counted once, when r is the earliest. For
        // a ring of 1, 2 and 3 that is the walk from 1.
        if (walk == r && first == r) {
            EXPECT_EQ(sets.Loops.count(r), 1u) << r->pdbPos.resSeq;
            ++ringEntries;
        }
    }
    EXPECT_EQ(sets.Loops.size(), ringEntries);
}

// Residues packed so densely that most of them could bond to several chain ends (ties,
// a residue bonding to two ends, rings), added in a shuffled order and partly removed
// again: each one joins exactly the ends the rule names, the first in position order
// that bonds, however the ends are filed.
TEST(Protein, JoinsTheFirstBondingEndsInPositionOrder) {
    // Doubles just below 2^50 are 0.125 apart and just above it 0.25, so the 0.25 steps used out
    // there are still exact.
    double const reach = 1125899906842624.0;  // 2^50: beyond it the ends are not gridded
    struct Case {
        char const* name;
        Vector origin;
        double step;  // every coordinate is a multiple of it, so distances tie often
        bool someUndefined;
    };
    // Coordinates span 23 steps, 5.75 for a step of 0.25. In the last case x therefore runs from
    // reach - 3 to reach + 2.75, which puts ends on both sides of the limit in one protein.
    Case const cases[] = {
        {"around the origin", Vector{-3, -3, -3}, 0.25, false},
        {"across cell borders", Vector{1.5, -2.5, 3.5}, 0.5, false},
        {"undefined atoms among them", Vector{10, 10, 10}, 0.25, true},
        {"at the edge of the grid", Vector{reach - 3, 5, -reach + 1}, 0.25, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        auto coordinate = [&](double origin) { return origin + c.step * static_cast<double>(random() % 24); };
        auto point = [&] { return Vector{coordinate(c.origin[0]), coordinate(c.origin[1]), coordinate(c.origin[2])}; };
        std::vector<std::unique_ptr<Residue>> residues;
        for (int k = 1; k <= 400; ++k) {
            Vector n = point(), c0 = point();
            if (c.someUndefined && k % 7 == 0) c0[1] = std::numeric_limits<double>::quiet_NaN();
            if (c.someUndefined && k % 11 == 0) n[2] = std::numeric_limits<double>::infinity();
            residues.push_back(ResidueAt(k, n, c0));
        }
        Protein protein;
        std::vector<Residue*> in;
        unsigned links = 0;
        for (int round = 0; round < 3; ++round) {
            std::vector<Residue*> order;
            for (auto const& r : residues)
                if (protein.Residues->All.count(r.get()) == 0) order.push_back(r.get());
            std::shuffle(order.begin(), order.end(), random);
            for (Residue* R : order) {
                Residue* secondSuccessor = nullptr;
                Residue* secondPredecessor = nullptr;
                // The expected partners are found by asking the ends one by one before Add, since
                // Add changes both sets. R is not in them yet, so it can't be picked as its own
                // neighbour.
                Residue* const successor = FirstBonding(
                    protein.Residues->NTerms, [&](Residue* x) { return R->CanPrecede(x); }, secondSuccessor);
                Residue* const predecessor = FirstBonding(
                    protein.Residues->CTerms, [&](Residue* y) { return y->CanPrecede(R); }, secondPredecessor);
                protein.Add(R, 1);
                ASSERT_EQ(R->Neighbors.Next(), successor) << R->pdbPos.resSeq;
                ASSERT_EQ(R->Neighbors.Previous(), predecessor) << R->pdbPos.resSeq;
                links += (successor != nullptr) + (predecessor != nullptr);
            }
            ExpectConsistentChains(protein);
            // Every third residue leaves, and comes back in the next round.
            for (std::size_t k = static_cast<std::size_t>(round); k < residues.size(); k += 3)
                protein.RemoveResidue(residues[k].get());
            ExpectConsistentChains(protein);
        }
        // Guards against a run where hardly anything bonds and the comparisons above only match
        // null with null.
        EXPECT_GT(links, 300u);  // the packing did make chains
    }
}

// Strict mode raises exactly when a second end bonds, whichever way the ends are filed.
TEST(Protein, StrictModeRaisesOnASecondBondingEnd) {
    std::mt19937 random(11);
    auto point = [&] {
        return Vector{0.25 * static_cast<double>(random() % 16), 0.25 * static_cast<double>(random() % 16),
                      0.25 * static_cast<double>(random() % 16)};
    };
    std::vector<std::unique_ptr<Residue>> residues;
    for (int k = 1; k <= 200; ++k) residues.push_back(ResidueAt(k, point(), point()));
    Protein protein;
    unsigned raised = 0;
    for (auto const& owned : residues) {
        Residue* const R = owned.get();
        Residue* second = nullptr;
        FirstBonding(protein.Residues->NTerms, [&](Residue* x) { return R->CanPrecede(x); }, second);
        // Saved now, because the next call clears and refills second. A second bond on either side
        // is enough to raise.
        bool twoStarts = second != nullptr;
        FirstBonding(protein.Residues->CTerms, [&](Residue* y) { return y->CanPrecede(R); }, second);
        bool const expected = twoStarts || second != nullptr;
        bool thrown = false;
        try {
            protein.Add(R, 2);
        } catch (char const*) {
            thrown = true;
            // Add may have been cut short partway, so R is taken out again and the next residue
            // meets a protein without it.
            protein.RemoveResidue(R);
        }
        EXPECT_EQ(thrown, expected) << R->pdbPos.resSeq;
        raised += thrown;
    }
    EXPECT_GT(raised, 10u);
}

// A structure's residues given one at a time in a shuffled order, and the same with
// every other residue left out, make the chains and the written model of the file.
TEST(Protein, ShuffledResiduesMakeTheChainsOfTheFile) {
    std::string const path = std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/1AKI.pdb";
    pdbData const pdb(path.c_str(), nullptr, false);
    for (bool pocket : {false, true}) {
        SCOPED_TRACE(pocket ? "every other residue" : "every residue");
        pdbData kept;
        std::size_t index = 0;
        // In the second pass the index counts residues across the chains and keeps the first,
        // third, fifth and so on, with the records of all their locations.
        for (auto const& [chain, records] : pdb.chains)
            for (auto const& [position, residue] : records.residues)
                if (!pocket || index++ % 2 == 0)
                    for (auto const& [altLoc, location] : residue.locations)
                        for (pdbData::ATOM const* record : location.atoms) kept.AddATOM(*record);
        Protein inOrder;
        inOrder.Add(kept, nullptr);
        std::vector<std::unique_ptr<Residue>> residues;
        for (auto const& [chain, records] : kept.chains)
            for (auto const& [position, residue] : records.residues)
                residues.push_back(std::make_unique<Residue>(&residue));
        std::shuffle(residues.begin(), residues.end(), std::mt19937(3));
        Protein shuffled;
        for (auto const& r : residues) shuffled.Add(r.get(), 1);
        EXPECT_EQ(shuffled.Residues->NTerms.size(), inOrder.Residues->NTerms.size());
        // The whole file is one chain with one N terminus. With every second residue missing no
        // two kept ones bond, so each is a chain of its own and there are as many N termini as
        // residues.
        EXPECT_EQ(shuffled.Residues->NTerms.size(), pocket ? residues.size() : 1u);
        pdbData written, expected;
        shuffled.WriteToPDB(written, nullptr);
        inOrder.WriteToPDB(expected, nullptr);
        ASSERT_EQ(written.records.size(), expected.records.size());
        for (std::size_t k = 0; k < written.records.size(); ++k) {
            EXPECT_EQ(written.records[k]->res_pos, expected.records[k]->res_pos) << k;
            EXPECT_EQ(written.records[k]->x, expected.records[k]->x) << k;
        }
    }
}

// The dihedral of four points by the IUPAC convention, computed from scratch.
double Dihedral(Vector const& p1, Vector const& p2, Vector const& p3, Vector const& p4) {
    // Both arguments of atan2 carry the same factor |b1 x b2| |b2 x b3|, so nothing has to be
    // normalised; the result is in radians. For (1,0,0), (0,0,0), (0,0,1), (0,1,1) the arguments
    // are 1 and 0, which gives +pi/2.
    Vector const b1 = p2 - p1, b2 = p3 - p2, b3 = p4 - p3;
    return std::atan2(b2.Length() * Dot(b1, Cross(b2, b3)), Dot(Cross(b1, b2), Cross(b2, b3)));
}

TEST(Protein, TorsionsOfARealStructure) {
    std::string const path = std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/1CRN.pdb";
    Protein const protein(path.c_str());
    ASSERT_EQ(protein.Residues->NTerms.size(), 1u);
    Residue const* first = *protein.Residues->NTerms.begin();
    // Phi needs the C of the residue before, Psi and Omega the N of the one after, so at the
    // chain's ends they have no value and come back as NaN.
    EXPECT_TRUE(std::isnan(first->Phi(0)));
    Residue const* last = *protein.Residues->CTerms.begin();
    EXPECT_TRUE(std::isnan(last->Psi(0)));
    EXPECT_TRUE(std::isnan(last->Omega(0)));

    auto const at = [](Residue const* r, char const* name) { return r->atomMap.resolve(Chemistry::AtomId(name))->position; };
    for (Residue const* r = first->Neighbors.Next(); r->Neighbors.Next() != nullptr; r = r->Neighbors.Next()) {
        Residue const* p = r->Neighbors.Previous();
        Residue const* n = r->Neighbors.Next();
        EXPECT_NEAR(r->Phi(0), Dihedral(at(p, "C"), at(r, "N"), at(r, "CA"), at(r, "C")), 1e-9);
        EXPECT_NEAR(r->Psi(0), Dihedral(at(r, "N"), at(r, "CA"), at(r, "C"), at(n, "N")), 1e-9);
        EXPECT_NEAR(r->Omega(0), Dihedral(at(r, "CA"), at(r, "C"), at(n, "N"), at(n, "CA")), 1e-9);
        EXPECT_NEAR(r->Phi(' '), r->Phi(0), 1e-12);
    }

    // Arginine 10 and tyrosine 29 of crambin.
    Residue const* arg = protein.FindResidue(pdbData::ResidueID('A', 10, ' '));
    Residue const* tyr = protein.FindResidue(pdbData::ResidueID('A', 29, ' '));
    ASSERT_TRUE(arg != nullptr && tyr != nullptr);
    Chemistry::ResidueRotamer& argSide = *arg->rotamers.begin()->second;
    auto const side = [](Chemistry::ResidueRotamer const& c, char const* name) {
        return c.atomMap.resolve(Chemistry::AtomId(name))->position;
    };
    // Entry 0 is the torsion C-N-CA-CB, and the angles along the side chain start at entry 1 with
    // N-CA-CB-CG. Arginine fills all five. The values are floats, hence the wider tolerance of
    // 1e-5.
    float chi[5];
    EXPECT_EQ(argSide.ComputeChiAngles_NEW(chi), 5);
    EXPECT_NEAR(chi[0], Dihedral(side(argSide, "C"), side(argSide, "N"), side(argSide, "CA"), side(argSide, "CB")), 1e-5);
    EXPECT_NEAR(chi[1], Dihedral(side(argSide, "N"), side(argSide, "CA"), side(argSide, "CB"), side(argSide, "CG")), 1e-5);
    EXPECT_NEAR(chi[4], Dihedral(side(argSide, "CG"), side(argSide, "CD"), side(argSide, "NE"), side(argSide, "CZ")), 1e-5);
    EXPECT_TRUE(argSide.ChiAnglesDefined(true));
    EXPECT_TRUE(argSide.ComputeChiAngles_OLD(chi));
    // argSide refers to the conformation inside the protein, so the atom is gone from the model
    // from here on. Entry 1 does not use CD and stays defined, entries 2 and 4 become NaN, and the
    // returned count turns into -1.
    argSide.atomMap.erase(Chemistry::AtomId::CD);
    EXPECT_EQ(argSide.ComputeChiAngles_NEW(chi), -1);
    EXPECT_FALSE(std::isnan(chi[1]));
    EXPECT_TRUE(std::isnan(chi[2]) && std::isnan(chi[4]));
    EXPECT_FALSE(argSide.ChiAnglesDefined(false));

    Chemistry::ResidueRotamer const& tyrSide = *tyr->rotamers.begin()->second;
    // Without the hydroxyl hydrogen three angles are counted and NaN marks the fourth, but the
    // result is not -1 as for the arginine's lost CD. ChiAnglesDefined(false) tolerates this gap;
    // with true it does not, and neither does ComputeChiAngles_OLD.
    EXPECT_EQ(tyrSide.ComputeChiAngles_NEW(chi), 3);  // no hydrogen on the hydroxyl
    EXPECT_TRUE(std::isnan(chi[3]));
    EXPECT_NEAR(chi[2], Dihedral(side(tyrSide, "CA"), side(tyrSide, "CB"), side(tyrSide, "CG"), side(tyrSide, "CD1")), 1e-5);
    EXPECT_FALSE(tyrSide.ChiAnglesDefined(true));
    EXPECT_TRUE(tyrSide.ChiAnglesDefined(false));
    EXPECT_FALSE(tyrSide.ComputeChiAngles_OLD(chi));

    Chemistry::ResidueRotamer const& ala = *protein.FindResidue(pdbData::ResidueID('A', 9, ' '))->rotamers.begin()->second;
    ASSERT_EQ(ala.type.Code, Chemistry::ResidueType::ALA);
    // Alanine ends at CB, so C-N-CA-CB is its only angle. Angles that its type does not have are
    // not held against it by ChiAnglesDefined(true).
    EXPECT_EQ(ala.ComputeChiAngles_NEW(chi), 1);
    EXPECT_FALSE(std::isnan(chi[0]));
    EXPECT_TRUE(std::isnan(chi[1]));
    EXPECT_TRUE(ala.ChiAnglesDefined(true));
}

// The cases mark the borders between the filters: the core takes N, CA and C but not O, any_of_bb
// takes O, OXT and H as well, and the two with cb add CB. The atom passed is null, so the name
// alone has to decide.
TEST(AtomFilters, ReadyMadeSelections) {
    namespace F = Chemistry::AtomsFilter;
    using Chemistry::AtomId;
    struct Case {
        Chemistry::ICustomAtomsFilter const* filter;
        std::vector<AtomId> accepted, rejected;
    };
    Case const cases[] = {
        {&F::bb_core, {AtomId::N, AtomId::CA, AtomId::C}, {AtomId::O, AtomId::CB}},
        {&F::bb_core_and_cb, {AtomId::CB, AtomId::N}, {AtomId::O, AtomId::OXT}},
        {&F::any_of_bb, {AtomId::O, AtomId::OXT, AtomId::H}, {AtomId::CB}},
        {&F::bb_and_cb, {AtomId::CB, AtomId::OXT}, {AtomId::CG}},
        {&F::transparent, {AtomId::CG, AtomId::NH2}, {}},
    };
    for (Case const& c : cases) {
        for (AtomId const& name : c.accepted) EXPECT_TRUE(c.filter->AtomIsEligable(name, nullptr)) << name.Text();
        for (AtomId const& name : c.rejected) EXPECT_FALSE(c.filter->AtomIsEligable(name, nullptr)) << name.Text();
    }
}

}  // namespace
