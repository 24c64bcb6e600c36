/*
 * Exercises the common behaviour of flexible side chains: creation and refused input,
 * initialization, moving, cloning, cached energy profiles and the conformation chunk. The chunk is
 * a reference-counted block of coordinates for the conformations; it appears with the first
 * computation, survives moves and new initializations while someone holds it, and goes with the
 * last release or a forced one. Level boxes share its lifetime. Many tests compare a changed side
 * chain with a second one built directly in the target state, and error paths are checked through
 * the text of the caught error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CaughtErrorText.h"
#include "FlexibleSCLevel.h"
#include "FlexibleSCTestSupport.h"
#include "FlexibleSCTypes.h"

using namespace sctest;
using Chemistry::ResidueType;

namespace {

ChiVector const kChi = Chi(-65, 175, 62, -170);
ChiVector const kSigma = Chi(10, 12, 8, 15);

// The sequence is that of the name map, not the registration order. That is enough for comparing
// one side chain with itself at two moments.
std::vector<Vector3D> LevelPositions(FlexibleSideChain const& sc) {
    std::vector<Vector3D> positions;
    for (auto const& [name, atom] : sc.LevelAtoms()) positions.push_back(atom->position);
    return positions;
}

// Copies the raw bytes out as doubles, so the values can still be compared after a move has
// rewritten the chunk. The chunk must be computed at the time of the call.
std::vector<double> ChunkValues(FlexibleSideChain const& sc) {
    std::vector<double> values(ChunkBytes(sc) / sizeof(double));
    std::memcpy(values.data(), sc.ConfChunk(), values.size() * sizeof(double));
    return values;
}

TEST(FlexibleSC, CreateNewRefusesTypesWithoutAClass) {
    struct Case {
        int code;
        char const* message;
    };
    Case const cases[] = {
        {20, "FlexibleSidechain of type \"20\" has not been implemented yet"},
        {-1, "FlexibleSidechain of type \"-1\" has not been implemented yet"},
    };
    for (Case const& c : cases) {
        // CreateNew is expected to throw before it returns, and the delete only matters if it does
        // not, so that a failing test does not leak.
        std::string const text = CaughtErrorText([&] { delete FlexibleSideChain::CreateNew(ResidueType(c.code, 0)); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // This error is raised without a failed condition, unlike the ones below whose text quotes
        // the expression that did not hold.
        EXPECT_EQ(text.find("Condition"), std::string::npos) << text;
    }
    // A variant byte is not kept by these classes.
    SideChainPtr ser(FlexibleSideChain::CreateNew(ResidueType(ResidueType::SER, 0x10)));
    EXPECT_EQ(ser->GetResidueType().Variant, 0);
}

TEST(FlexibleSC, GlycineIsRefusedAsBaseWithCB) {
    // A minimal derived class, needed because the refusal sits in the constructor of the base.
    // Creating the object is therefore the whole experiment.
    struct WouldBeGlycine : Chemistry::FlexibleSideChain_Types::FlexibleSideChain_with_fixed_CB {
        WouldBeGlycine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::GLY, 0), 0.0) {}
        void GetLevels(LevelList&) override {}
    };
    std::string const text = CaughtErrorText([] { WouldBeGlycine g; });
    EXPECT_NE(text.find("Glycine must not be derived from this class"), std::string::npos) << text;
    EXPECT_NE(text.find("res_type != ResidueType::GLY"), std::string::npos) << text;
}

TEST(FlexibleSC, InitializeRefusesBadSeedsAndAngles) {
    SideChainPtr sc(FlexibleSideChain::CreateNew(ResidueType(ResidueType::LYS, 0)));
    FlexibleSideChain::InitializationInfo const info{7.5};
    // A default-constructed builder has no frame and counts as an invalid seed.
    std::string text = CaughtErrorText([&] { sc->Initialize(orv::ChainBuilder(), kChi, kSigma, &info); });
    EXPECT_NE(text.find("Invalid sidechain initialization"), std::string::npos) << text;
    EXPECT_NE(text.find("initial_seed.isValid()"), std::string::npos) << text;
    // The info is stored although the call failed, so a refused initialization does not leave the
    // object exactly as it was.
    EXPECT_EQ(sc->GetInitializationInfo().value, 7.5);

    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Lysine has four levels, so even the last chi has to be defined. The quoted expression tells
    // a bad chi (Dihe) from a bad sigma (Sigma).
    text = CaughtErrorText([&] { sc->Initialize(kN, kCA, kC, Chi(1, 2, 3, nan), kSigma, nullptr); });
    EXPECT_NE(text.find("orv::isDefined( Dihe[ chi_index ] )"), std::string::npos) << text;
    text = CaughtErrorText([&] { sc->Initialize(kN, kCA, kC, kChi, Chi(1, nan, 3, 4), nullptr); });
    EXPECT_NE(text.find("Invalid dihedral angle value"), std::string::npos) << text;
    EXPECT_NE(text.find("orv::isDefined( Sigma[ chi_index ] )"), std::string::npos) << text;

    // Only the chis of existing levels must be defined; all four are kept.
    SideChainPtr val = MakeSideChain(ResidueType::VAL, Chi(-60, nan, 33, 44), Chi(5, nan, 0, 0));
    EXPECT_NEAR(val->GetChiAngles()[0], -60.0, 1e-12);
    EXPECT_NEAR(val->GetChiAngles()[3], 44.0, 1e-12);
    EXPECT_EQ(val->GetInitializationInfo().value, 5.0);
}

// With no levels there is still one conformation, and calls that walk the levels have to work on
// an empty list.
TEST(FlexibleSC, SideChainsWithoutLevels) {
    for (int code : {ResidueType::GLY, ResidueType::ALA}) {
        SideChainPtr sc = MakeSideChain(code, kChi, kSigma);
        EXPECT_EQ(sc->GetNumberOfConformations(), 1);
        FlexibleSideChain::Box const& box = sc->GetBoundingBox();
        // An empty box is stored inverted, with min above max.
        EXPECT_GT(box.min[0], box.max[0]);
        EXPECT_EQ(sc->ConfChunk_Compute(1), 1u);
        // The chunk pointer is not null even with no coordinates to store, so a null pointer keeps
        // meaning that nothing has been computed.
        EXPECT_NE(sc->ConfChunk(), nullptr);
        EXPECT_EQ(sc->ConfChunk_Release(false), 1u);
        orv::ChainBuilder out;
        orv::ChainBuilder seed;
        sc->BuildConformation(0, &out);
        sc->GetMainSeed(seed);
        // The only conformation adds no atoms, so the builder handed back stands where the seed
        // does.
        EXPECT_EQ(out.Origin(), seed.Origin());
        EXPECT_EQ(sc->GetInternalEnergiesHash(), 1);
    }
    SideChainPtr gly = MakeSideChain(ResidueType::GLY, kChi, kSigma);
    orv::ChainBuilder seed;
    EXPECT_EQ(gly->GetMainSeed(seed).Origin(), kCA);
    EXPECT_EQ(gly->FindAtom(Chemistry::AtomId::CB), nullptr);
    SideChainPtr ala = MakeSideChain(ResidueType::ALA, kChi, kSigma);
    EXPECT_NE(ala->FindAtom(Chemistry::AtomId::CB), nullptr);
    EXPECT_EQ(ala->FindAtom(Chemistry::AtomId::CG), nullptr);
}

// Compute returns the number of holders after adding its argument, Release the number before
// letting go. So 2 and then 1 more make 3, a plain release reports 3 and leaves 2, and Compute(0)
// reads that 2 without changing it.
TEST(FlexibleSC, ChunkReferenceCounting) {
    SideChainPtr sc = MakeSideChain(ResidueType::LYS, kChi, kSigma);
    EXPECT_EQ(sc->ConfChunk_Compute(0), 0u);
    EXPECT_EQ(sc->ConfChunk(), nullptr);
    EXPECT_EQ(sc->ConfChunk_Compute(2), 2u);
    char const* const chunk = sc->ConfChunk();
    EXPECT_NE(chunk, nullptr);
    EXPECT_EQ(sc->ConfChunk_Compute(1), 3u);
    // A further holder shares the existing block. Computing it anew would invalidate the pointers
    // of earlier holders.
    EXPECT_EQ(sc->ConfChunk(), chunk);
    EXPECT_EQ(sc->ConfChunk_Release(false), 3u);
    EXPECT_EQ(sc->ConfChunk_Compute(0), 2u);
    // A forced release drops all holders at once and still reports how many there were.
    EXPECT_EQ(sc->ConfChunk_Release(true), 2u);
    EXPECT_EQ(sc->ConfChunk(), nullptr);
    // Releasing with no holders is allowed and stays at 0 instead of wrapping round.
    EXPECT_EQ(sc->ConfChunk_Release(false), 0u);
}

TEST(FlexibleSC, AHoldWhenComputedWaitsForTheFirstComputationAndEndsWithAForcedRelease) {
    SideChainPtr sc = MakeSideChain(ResidueType::LYS, kChi, kSigma);
    // Pending: nothing is computed until a user of the coordinates asks for them, whose
    // release then leaves them in place.
    sc->ConfChunk_HoldWhenComputed();
    EXPECT_EQ(sc->ConfChunk(), nullptr);
    // The count is 2 for one caller because the waiting hold becomes a holder of its own at this
    // moment. The release below gives back the caller's share, and the hold alone keeps the chunk.
    EXPECT_EQ(sc->ConfChunk_Compute(1), 2u);
    EXPECT_EQ(sc->ConfChunk_Release(false), 2u);
    EXPECT_NE(sc->ConfChunk(), nullptr);
    EXPECT_EQ(sc->ConfChunk_Release(true), 1u);
    EXPECT_EQ(sc->ConfChunk(), nullptr);
    // With the coordinates there, the hold is taken at once.
    sc->ConfChunk_Compute(1);
    sc->ConfChunk_HoldWhenComputed();
    EXPECT_EQ(sc->ConfChunk_Release(false), 2u);
    EXPECT_EQ(sc->ConfChunk_Release(false), 1u);
    EXPECT_EQ(sc->ConfChunk(), nullptr);
    // A forced release also drops a hold still pending.
    sc->ConfChunk_HoldWhenComputed();
    EXPECT_EQ(sc->ConfChunk_Release(true), 0u);
    // Back to 1 and not 2, which shows that the forced release removed the waiting hold even
    // though there was no chunk to free.
    EXPECT_EQ(sc->ConfChunk_Compute(1), 1u);
    EXPECT_EQ(sc->ConfChunk_Release(false), 1u);
    EXPECT_EQ(sc->ConfChunk(), nullptr);
}

TEST(FlexibleSC, ChunkWalkLeavesTheMainConformationAndStoresEveryVisit) {
    SideChainPtr sc = MakeSideChain(ResidueType::ILE, kChi, kSigma);
    std::vector<Vector3D> const main = LevelPositions(*sc);
    // Moves the atoms away from the main conformation first. Otherwise the comparison below could
    // not tell whether the walk restores it or merely leaves the atoms alone.
    sc->BuildConformation(0);
    sc->ConfChunk_Compute(1);
    EXPECT_EQ(LevelPositions(*sc), main);
    // Level 1 at chi1 + sigma, registered CG1 then CG2, comes first.
    sc->BuildConformation(0);
    // The chunk is read as packed doubles, three for each atom, so the second atom begins at index
    // 3.
    double const* first = reinterpret_cast<double const*>(sc->ConfChunk());
    Vector3D const cg1 = sc->FindAtom(Chemistry::AtomId::CG1)->position;
    Vector3D const cg2 = sc->FindAtom(Chemistry::AtomId::CG2)->position;
    // The extra parentheses are needed because the macro would split its arguments at the commas
    // inside the braces.
    EXPECT_EQ((Vector3D{first[0], first[1], first[2]}), cg1);
    EXPECT_EQ((Vector3D{first[3], first[4], first[5]}), cg2);
    sc->ConfChunk_Release(true);
}

TEST(FlexibleSC, MoveKeepsHoldersAndRecomputesAtTheNewPlace) {
    SideChainPtr sc = MakeSideChain(ResidueType::LYS, kChi, kSigma);
    // Built directly at the shifted place. The moved side chain must agree with it within
    // rounding, as its coordinates are reached by a different calculation.
    SideChainPtr reference = MakeSideChain(ResidueType::LYS, kChi, kSigma, Vector3D{3.0, -2.0, 1.5});
    reference->ConfChunk_Compute(1);
    sc->ConfChunk_Compute(2);
    sc->Translate(Vector3D{3.0, -2.0, 1.5});
    // Asks for the count only. Both holders must still be registered after the move.
    EXPECT_EQ(sc->ConfChunk_Compute(0), 2u);
    std::vector<double> const moved = ChunkValues(*sc);
    std::vector<double> const expected = ChunkValues(*reference);
    ASSERT_EQ(moved.size(), expected.size());
    for (std::size_t i = 0; i < moved.size(); ++i) EXPECT_NEAR(moved[i], expected[i], 1e-9) << i;
    EXPECT_TRUE(sc->GetBoundingBox().isEqual(reference->GetBoundingBox(), 1e-9));

    // The identity movement changes nothing.
    FlexibleSideChain::Box const box = sc->GetBoundingBox();
    std::vector<Vector3D> const positions = LevelPositions(*sc);
    // Move returns the number of holders. From here on comparisons are exact, since an identity
    // movement that recomputed with rounding would let coordinates drift.
    EXPECT_EQ(sc->Move({orv::Math::Matrix3x3::Identity, Vector3D{0, 0, 0}}), 2u);
    EXPECT_EQ(ChunkValues(*sc), moved);
    EXPECT_EQ(LevelPositions(*sc), positions);
    EXPECT_TRUE(sc->GetBoundingBox().isEqual(box, 0.0));
    sc->ConfChunk_Release(true);
    reference->ConfChunk_Release(true);
}

TEST(FlexibleSC, InitializeKeepsHoldersAndRecomputesTheChunk) {
    ChiVector const other = Chi(-170, 70, 180, 65);
    SideChainPtr sc = MakeSideChain(ResidueType::LYS, kChi, kSigma);
    SideChainPtr reference = MakeSideChain(ResidueType::LYS, other, kSigma);
    reference->ConfChunk_Compute(1);
    sc->ConfChunk_Compute(2);
    std::uint64_t const generation = sc->ChunkGeneration();
    sc->Initialize(kN, kCA, kC, other, kSigma, nullptr);
    EXPECT_EQ(sc->ConfChunk_Compute(0), 2u);
    // The generation has to change with the contents, so that a reader who remembers it can tell
    // that the coordinates are no longer the same.
    EXPECT_NE(sc->ChunkGeneration(), generation);
    // Exact equality holds here, unlike after a move, because both chunks are computed from
    // identical seeds, chis and sigmas.
    EXPECT_EQ(ChunkValues(*sc), ChunkValues(*reference));
    sc->ConfChunk_Release(true);
    reference->ConfChunk_Release(true);
}

TEST(FlexibleSC, CloneCarriesEnergiesAndProfiles) {
    SideChainPtr sc = MakeSideChain(ResidueType::THR, kChi, kSigma);
    std::vector<double> energies(static_cast<std::size_t>(sc->GetNumberOfConformations()));
    for (std::size_t i = 0; i < energies.size(); ++i) energies[i] = 2.5 * static_cast<double>(i);
    sc->LoadSelfEnergies(energies.data());
    // One profile with id 1 exists from the start, so the first new profile loaded gets id 2, and
    // the clone must report a ProfileCount of 2.
    EXPECT_EQ(sc->GetInternalEnergiesHash(), 2);

    double const c = std::cos(0.7), s = std::sin(0.7);
    // A rotation by 0.7 radians about the z axis followed by a shift. Energies do not depend on
    // the place, so the clone keeps them even when its atoms are moved.
    orv::Math::SpatialMovement3D const movement{{c, -s, 0, s, c, 0, 0, 0, 1}, Vector3D{1, 2, 3}};
    for (bool withMovement : {false, true}) {
        SideChainPtr clone(sc->Clone(withMovement ? &movement : nullptr));
        EXPECT_EQ(clone->GetNumberOfConformations(), sc->GetNumberOfConformations());
        EXPECT_EQ(clone->ProfileCount(), 2u);
        EXPECT_EQ(clone->GetInternalEnergiesHash(), 2);
        for (std::size_t i = 0; i < energies.size(); ++i) EXPECT_EQ(clone->SelfEnergies()[i], energies[i]);
        for (auto const& [name, atom] : sc->LevelAtoms()) {
            Vector3D const expected = withMovement ? movement.Apply(atom->position) : atom->position;
            EXPECT_NEAR((clone->FindAtom(name)->position - expected).Length(), 0.0, 1e-9) << name.Text();
        }
        EXPECT_EQ(clone->ConfChunk(), nullptr);
    }
}

// Initialising again with sigmas that change the number of conformations starts the
// profile cache over: profiles of the old length cannot be compared with the new ones.
TEST(FlexibleSC, InitializeWithAnotherConformationCountStartsTheProfilesOver) {
    SideChainPtr sc = MakeSideChain(ResidueType::VAL, kChi, Chi(0, 0, 0, 0));
    ASSERT_EQ(sc->GetNumberOfConformations(), 1);
    double const one[] = {2.0};
    sc->LoadSelfEnergies(one);
    EXPECT_EQ(sc->GetInternalEnergiesHash(), 2);
    sc->Initialize(kN, kCA, kC, kChi, kSigma, nullptr);
    ASSERT_EQ(sc->GetNumberOfConformations(), 3);
    EXPECT_EQ(sc->ProfileCount(), 1u);
    // Begins with the same 2.0 as the shorter profile, so a comparison over the old length alone
    // would take the two for equal.
    double const three[] = {2.0, 0.5, -1.0};
    sc->LoadSelfEnergies(three);
    EXPECT_EQ(sc->GetInternalEnergiesHash(), 2);
    // The same number of conformations keeps the profiles and their ids.
    sc->Initialize(kN, kCA, kC, Chi(60, -65, 180, 90), kSigma, nullptr);
    EXPECT_EQ(sc->ProfileCount(), 2u);
    sc->LoadSelfEnergies(three);
    // The id is 2 again and not 3: the profile loaded before the second initialization is still
    // there and is recognised by its values.
    EXPECT_EQ(sc->GetInternalEnergiesHash(), 2);
}

// A level's box is exactly the union of its atoms' interaction spheres over every
// conformation of the side chain; it is kept with the conformation chunk and fitted anew
// (not grown) when the side chain is initialised again or moved while the chunk is held.
TEST(FlexibleSC, LevelBoxesEncloseEveryConformation) {
    // The return type is deduced by value, so the lambda hands back a copy of the box part of the
    // shape and not a reference to the local variable.
    auto const sphere = [](Chemistry::Atom const& atom) {
        orv::kDOPs::ShapeInfoT<4> shape;
        orv::kDOPs::AssignSphere(shape, atom.position, atom.InteractionRadius());
        return static_cast<FlexibleSideChain::Box const&>(shape);
    };
    for (int code : {ResidueType::ARG, ResidueType::TRP, ResidueType::LYS, ResidueType::TYR}) {
        SideChainPtr sc = MakeSideChain(code, kChi, kSigma);
        // Held through all three rounds, because level boxes can be read only while the chunk
        // exists.
        sc->ConfChunk_Compute(1);
        // Round 0 checks the first computation, round 1 the state after a new initialization,
        // round 2 the state after a move.
        for (int round = 0; round < 3; ++round) {
            std::vector<FlexibleSideChain::Box> expected;
            // Starting from the empty box makes the expected union depend on the present positions
            // alone. A level box that had merely grown from its earlier extent would come out
            // larger.
            for (FlexibleSideChain::Level* level = sc->FirstLevel(); level != nullptr; level = level->next)
                expected.push_back(*FlexibleSideChain::Box::Empty);
            for (int i = 0; i < sc->GetNumberOfConformations(); ++i) {
                sc->BuildConformation(i);
                std::size_t k = 0;
                for (FlexibleSideChain::Level* level = sc->FirstLevel(); level != nullptr; level = level->next, ++k)
                    for (Chemistry::Atom const* atom : *level) expected[k] << sphere(*atom);
            }
            std::size_t k = 0;
            for (FlexibleSideChain::Level* level = sc->FirstLevel(); level != nullptr; level = level->next, ++k) {
                EXPECT_GT(level->GetAtomsNumber(), 0) << "type " << code;
                // Compares bytes, with no tolerance: a box with a margin would still enclose the
                // atoms but is not accepted.
                EXPECT_EQ(std::memcmp(&level->BoundingBox(), &expected[k], sizeof expected[k]), 0)
                    << "type " << code << " round " << round << " level " << k;
            }
            if (round == 0)
                sc->Initialize(kN, kCA, kC, Chi(60, -65, 180, 90), kSigma, nullptr);
            else
                sc->Translate({2.5, -1.0, 0.5});
        }
        sc->ConfChunk_Release(true);
        std::string const text = CaughtErrorText([&] { sc->FirstLevel()->BoundingBox(); });
        EXPECT_NE(text.find("The level box is only kept with the conformation chunk"), std::string::npos) << text;
    }
}

}  // namespace
