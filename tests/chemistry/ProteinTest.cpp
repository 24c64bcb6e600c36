#include "ChainBuilder.h"
#include "PdbLines.h"
#include "Protein.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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
    auto residue = std::make_unique<Residue>(&pdb.chains.begin()->second.residues.begin()->second);
    return residue;
}

std::vector<int> Numbers(Protein::ResidueSet const& set) {
    std::vector<int> numbers;
    for (Residue const* r : set) numbers.push_back(r->pdbPos.resSeq);
    return numbers;
}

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
    b->atomMap.at(Chemistry::AtomId::C).position = Vector{1.0, 0.8, 0};
    b->OnAtomsChange();
    Protein protein;
    protein.Add(b.get(), 1);
    protein.Add(a.get(), 1);
    EXPECT_TRUE(protein.Residues->NTerms.empty());
    EXPECT_TRUE(protein.Residues->CTerms.empty());
    EXPECT_EQ(Numbers(protein.Residues->Loops), std::vector<int>{1});

    pdbData out;
    protein.WriteToPDB(out, nullptr);
    EXPECT_EQ(out.records.size(), 6u);
    EXPECT_EQ(out.records[0]->res_pos.resSeq, 1);

    // Removing the residue that stands for the ring, then the other one.
    protein.RemoveResidue(a.get());
    EXPECT_TRUE(protein.Residues->Loops.empty());
    EXPECT_EQ(Numbers(protein.Residues->NTerms), std::vector<int>{2});
    EXPECT_EQ(Numbers(protein.Residues->CTerms), std::vector<int>{2});
    protein.RemoveResidue(b.get());
    EXPECT_TRUE(protein.Residues->All.empty());
    EXPECT_TRUE(protein.Residues->NTerms.empty());
}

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
        EXPECT_EQ(std::string(error).rfind("\n\nError: Amino acid residue is eligable for two peptide bonds via "
                                           "the same carbon atom\nAssertion of \"N_term == "
                                           "f_residues.NTerms.end()\" faild.",
                                           0),
                  0u);
    }
}

// The dihedral of four points by the IUPAC convention, computed from scratch.
double Dihedral(Vector const& p1, Vector const& p2, Vector const& p3, Vector const& p4) {
    Vector const b1 = p2 - p1, b2 = p3 - p2, b3 = p4 - p3;
    return std::atan2(b2.Length() * Dot(b1, Cross(b2, b3)), Dot(Cross(b1, b2), Cross(b2, b3)));
}

TEST(Protein, TorsionsOfARealStructure) {
    std::string const path = std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/1CRN.pdb";
    Protein const protein(path.c_str());
    ASSERT_EQ(protein.Residues->NTerms.size(), 1u);
    Residue const* first = *protein.Residues->NTerms.begin();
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
    float chi[5];
    EXPECT_EQ(argSide.ComputeChiAngles_NEW(chi), 5);
    EXPECT_NEAR(chi[0], Dihedral(side(argSide, "C"), side(argSide, "N"), side(argSide, "CA"), side(argSide, "CB")), 1e-5);
    EXPECT_NEAR(chi[1], Dihedral(side(argSide, "N"), side(argSide, "CA"), side(argSide, "CB"), side(argSide, "CG")), 1e-5);
    EXPECT_NEAR(chi[4], Dihedral(side(argSide, "CG"), side(argSide, "CD"), side(argSide, "NE"), side(argSide, "CZ")), 1e-5);
    EXPECT_TRUE(argSide.ChiAnglesDefined(true));
    EXPECT_TRUE(argSide.ComputeChiAngles_OLD(chi));
    argSide.atomMap.erase(Chemistry::AtomId::CD);
    EXPECT_EQ(argSide.ComputeChiAngles_NEW(chi), -1);
    EXPECT_FALSE(std::isnan(chi[1]));
    EXPECT_TRUE(std::isnan(chi[2]) && std::isnan(chi[4]));
    EXPECT_FALSE(argSide.ChiAnglesDefined(false));

    Chemistry::ResidueRotamer const& tyrSide = *tyr->rotamers.begin()->second;
    EXPECT_EQ(tyrSide.ComputeChiAngles_NEW(chi), 3);  // no hydrogen on the hydroxyl
    EXPECT_TRUE(std::isnan(chi[3]));
    EXPECT_NEAR(chi[2], Dihedral(side(tyrSide, "CA"), side(tyrSide, "CB"), side(tyrSide, "CG"), side(tyrSide, "CD1")), 1e-5);
    EXPECT_FALSE(tyrSide.ChiAnglesDefined(true));
    EXPECT_TRUE(tyrSide.ChiAnglesDefined(false));
    EXPECT_FALSE(tyrSide.ComputeChiAngles_OLD(chi));

    Chemistry::ResidueRotamer const& ala = *protein.FindResidue(pdbData::ResidueID('A', 9, ' '))->rotamers.begin()->second;
    ASSERT_EQ(ala.type.Code, Chemistry::ResidueType::ALA);
    EXPECT_EQ(ala.ComputeChiAngles_NEW(chi), 1);
    EXPECT_FALSE(std::isnan(chi[0]));
    EXPECT_TRUE(std::isnan(chi[1]));
    EXPECT_TRUE(ala.ChiAnglesDefined(true));
}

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
