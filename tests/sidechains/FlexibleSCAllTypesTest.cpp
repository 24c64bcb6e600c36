/*
 * Builds a side chain of each residue type, writes it to a byte record and reads it back, and
 * compares the two. The comparison covers the type code and variant byte, the self energies with
 * their profile id, the held conformation chunk, and the atoms by name, place and type. Histidine
 * gets a test of its own because its variant byte decides which ring hydrogens exist and has to
 * survive the record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../orv/CaughtErrorText.h"
#include "../orv/SerializedImage.h"
#include "FlexibleSCTestSupport.h"

using namespace sctest;
using Chemistry::ResidueType;

namespace {

ChiVector const kChi = Chi(-65, 175, 62, -170);
// No width is zero, so no chi angle is left without its sampled conformations.
ChiVector const kSigma = Chi(10, 12, 8, 15);

// Writes sc to a record and builds a new side chain from it, which the caller owns. The stream
// must end exactly at the last byte, so a reader that takes too little is noticed. The image is
// freed on return, so the result cannot depend on its bytes.
SideChainPtr ReadBack(FlexibleSideChain const& sc) {
    std::vector<char> const image = SerializedImage(sc);
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    SideChainPtr back(FlexibleSideChain::Deserialize(ds));
    EXPECT_EQ(ds.remaining(), 0u);
    return back;
}

std::vector<std::string> LevelAtomNames(FlexibleSideChain const& sc) {
    std::vector<std::string> names;
    for (auto const& [name, atom] : sc.LevelAtoms()) names.emplace_back(name.Text());
    return names;
}

// Same atoms by name, in the same places, with the same atom types.
void ExpectSameAtoms(FlexibleSideChain const& a, FlexibleSideChain const& b) {
    // The lookups below go from a to b only; comparing the name lists also catches a level atom
    // that b has and a lacks.
    EXPECT_EQ(LevelAtomNames(a), LevelAtomNames(b));
    for (auto const* map : {&a.FixedAtoms(), &a.LevelAtoms()})
        for (auto const& [name, atom] : *map) {
            Chemistry::Atom const* other = b.FindAtom(name);
            // A failed ASSERT leaves this helper only, and the calling test carries on.
            ASSERT_NE(other, nullptr) << name.Text();
            // Types are compared by address: atoms of equal type must share one type object, also
            // after a read.
            EXPECT_EQ(other->type, atom->type) << name.Text();
            EXPECT_NEAR((other->position - atom->position).Length(), 0.0, 1e-9) << name.Text();
        }
}

TEST(FlexibleSCAllTypes, CreateNewBuildsEveryResidueType) {
    // Only histidine keeps the variant byte; the bit of a phosphorylated residue means
    // nothing to the side chain of any type.
    for (int code = 0; code < ResidueType::NumberOfTypes; ++code) {
        std::string const name = ResidueType(code, 0).Name();
        // An error while building comes back as text, so one failing type is reported by name and
        // the loop still tries the others.
        std::string const text = CaughtErrorText([&] {
            SideChainPtr sc(FlexibleSideChain::CreateNew(ResidueType(code, ResidueType::Phosphorylated)));
            EXPECT_EQ(sc->GetResidueType().Code, code) << name;
            EXPECT_EQ(sc->GetResidueType().Variant, code == ResidueType::HIS ? ResidueType::Phosphorylated : 0)
                << name;
        });
        EXPECT_EQ(text, "") << name;
    }
}

TEST(FlexibleSCAllTypes, EveryTypeRoundTripsThroughTheRecord) {
    for (int code = 0; code < ResidueType::NumberOfTypes; ++code) {
        SCOPED_TRACE(ResidueType(code, 0).Name());
        SideChainPtr sc = MakeSideChain(code, kChi, kSigma);
        std::vector<double> energies(static_cast<std::size_t>(sc->GetNumberOfConformations()));
        // Gives -4, -1, 2, 5 and so on: no two are equal, so energies read back in a wrong order
        // show up.
        for (std::size_t i = 0; i < energies.size(); ++i) energies[i] = 3.0 * static_cast<double>(i) - 4.0;
        sc->LoadSelfEnergies(energies.data());
        std::uint8_t const id = sc->GetInternalEnergiesHash();
        // The chunk is held while the record is written. The copy never computes one itself, yet
        // its release below must return 1, so the hold has to travel with the record.
        sc->ConfChunk_Compute(1);

        SideChainPtr back = ReadBack(*sc);
        EXPECT_EQ(back->GetResidueType().Code, code);
        EXPECT_EQ(back->GetResidueType().Variant, 0);
        // Must hold before the loop below indexes the copy's energies by the original's count.
        ASSERT_EQ(back->GetNumberOfConformations(), sc->GetNumberOfConformations());
        for (std::size_t i = 0; i < energies.size(); ++i) EXPECT_EQ(back->SelfEnergies()[i], energies[i]);
        EXPECT_EQ(back->GetInternalEnergiesHash(), id);
        EXPECT_EQ(back->ConfChunk_Release(false), 1u);
        ExpectSameAtoms(*sc, *back);
        sc->ConfChunk_Release(true);
    }
}

TEST(FlexibleSCAllTypes, HistidineRecordKeepsTheVariant) {
    struct Case {
        unsigned char variant;
        bool hd1, he2;  // which ring nitrogens carry a hydrogen
    };
    // Variant 0 and ProtonOnNE2 give the same hydrogens, but the record must still keep the two
    // bytes apart.
    Case const cases[] = {
        {0, false, true},
        {ResidueType::ProtonOnND1, true, false},
        {ResidueType::ProtonOnNE2, false, true},
        {ResidueType::ProtonsOnBoth, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.variant));
        SideChainPtr his(FlexibleSideChain::CreateNew(ResidueType(ResidueType::HIS, static_cast<char>(c.variant))));
        his->Initialize(kN, kCA, kC, kChi, kSigma, nullptr);
        // The variant is the byte at offset 8 of the record; moving it changes the format this
        // test pins down.
        EXPECT_EQ(SerializedImage(*his)[8], static_cast<char>(c.variant));
        SideChainPtr back = ReadBack(*his);
        EXPECT_EQ(back->GetResidueType().Code, ResidueType::HIS);
        EXPECT_EQ(back->GetResidueType().Variant, c.variant);
        EXPECT_EQ(back->FindAtom(" HD1") != nullptr, c.hd1);
        EXPECT_EQ(back->FindAtom(" HE2") != nullptr, c.he2);
        ExpectSameAtoms(*his, *back);
    }
}

}  // namespace
