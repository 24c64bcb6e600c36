/*
 * Pins the byte layout of a serialized side chain and what the reader restores from it. Records
 * are written to memory, compared field by field at fixed offsets, and read back into a new side
 * chain. Further tests patch or cut such records and expect the reader to fail with a given
 * message, or ask the writer to store a state it has to refuse. The offsets depend on the number
 * of energies, profiles and conformations, so a change of the format has to be followed in the
 * offset functions and in the literal offsets of the tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../orv/CaughtErrorText.h"
#include "../orv/SerializedImage.h"
#include "FlexibleSCTestSupport.h"

using namespace sctest;
using Chemistry::ResidueType;

namespace {

using Image = std::vector<char>;

template <typename T>
T At(Image const& image, std::size_t offset) {
    // Fields are packed without padding, for example a double at offset 9, so they are copied out
    // bytewise instead of being read through a cast pointer.
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

template <typename T>
void Put(Image& image, std::size_t offset, T const& value) {
    std::memcpy(image.data() + offset, &value, sizeof value);
}

// Reads one record from the front of the image and hands the new side chain to the caller. When
// asked, it reports how many bytes the reader left behind the record.
SideChainPtr Read(Image const& image, std::size_t* left = nullptr) {
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    SideChainPtr sc(FlexibleSideChain::Deserialize(ds));
    if (left != nullptr) *left = ds.remaining();
    return sc;
}

// Offsets of the fields behind the self energies for a record of c energies and N conformations.
std::size_t ProfileCountOffset(std::size_t c) { return 187 + 8 * c; }
// Behind the energies come a two-byte profile count and k profiles of n bytes each, then the
// holder count. With 5 energies and 2 profiles that is 189 + 40 + 10 = 239; four bytes of holders
// and the 11 bytes of the end tag with its terminator make 254.
std::size_t HoldersOffset(std::size_t c, std::size_t k, std::size_t n) { return 189 + 8 * c + k * n; }

// The builder's own record of the seed on the ideal backbone.
Image SeedRecord() {
    orv::ChainBuilder seed;
    seed.InitByPoints(kC, kN, kCA);
    // The first stream has no buffer and only yields the size; the second writes into an image of
    // exactly that size.
    orv::serialztn_stream counting;
    counting << seed;
    Image image(counting.size());
    orv::serialztn_stream writing(image.data());
    writing << seed;
    return image;
}

std::vector<double> Energies(FlexibleSideChain const& sc, double step) {
    std::vector<double> energies(static_cast<std::size_t>(sc.GetNumberOfConformations()));
    for (std::size_t i = 0; i < energies.size(); ++i) energies[i] = step * static_cast<double>(i);
    return energies;
}

TEST(FlexibleSCRecord, FreshSideChainLayoutAndRoundTrip) {
    struct Case {
        int code;
        ChiVector chi, sigma;
        std::int16_t conformations;
    };
    Case const cases[] = {
        {ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15), 9},
        {ResidueType::THR, Chi(60, -60, 0, 0), Chi(9, 20, 0, 0), 5},
        {ResidueType::VAL, Chi(175, 0, 0, 0), Chi(0, 0, 0, 0), 1},
        {ResidueType::ALA, Chi(0, 0, 0, 0), Chi(0, 0, 0, 0), 1},
        {ResidueType::GLY, Chi(0, 0, 0, 0), Chi(0, 0, 0, 0), 1},
    };
    FlexibleSideChain::InitializationInfo const info{7.25};
    for (Case const& c : cases) {
        SCOPED_TRACE(ResidueType(c.code, 0).Name());
        SideChainPtr sc(FlexibleSideChain::CreateNew(ResidueType(c.code, 0)));
        sc->Initialize(kN, kCA, kC, c.chi, c.sigma, &info);
        ASSERT_EQ(sc->GetNumberOfConformations(), c.conformations);
        std::size_t const n = static_cast<std::size_t>(c.conformations);

        Image image = SerializedImage(*sc);
        // The fixed part is 187 bytes up to the energies, 2 for the profile count, 4 for the
        // holders and 11 for the end tag, 204 together. Lysine with 9 conformations takes 204 + 72
        // = 276 bytes.
        ASSERT_EQ(image.size(), 204 + 8 * n);
        EXPECT_EQ(std::string(image.data()), "FlexSC");
        EXPECT_EQ(image[6], '\0');
        EXPECT_EQ(At<std::uint8_t>(image, 7), c.code);
        EXPECT_EQ(At<std::uint8_t>(image, 8), 0);
        EXPECT_EQ(At<double>(image, 9), 7.25);
        // The seed fills 100 bytes and is compared bytewise with what the builder writes for the
        // same three points.
        EXPECT_EQ(Image(image.begin() + 17, image.begin() + 117), SeedRecord());
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(At<double>(image, 117 + 8 * i), c.chi[i], 1e-12);
            EXPECT_NEAR(At<double>(image, 149 + 8 * i), c.sigma[i], 1e-12);
        }
        EXPECT_EQ(At<std::uint16_t>(image, 181), n);
        EXPECT_EQ(At<std::uint32_t>(image, 183), n);
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(At<double>(image, 187 + 8 * i), 0.0);
        EXPECT_EQ(At<std::uint16_t>(image, ProfileCountOffset(n)), 0);
        EXPECT_EQ(At<std::uint32_t>(image, HoldersOffset(n, 0, n)), 0u);
        EXPECT_EQ(std::string(image.data() + HoldersOffset(n, 0, n) + 4), "FlexSC_END");

        // A byte behind the record stays unread.
        image.push_back('x');
        std::size_t left = 0;
        SideChainPtr back = Read(image, &left);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(back->GetResidueType().Code, c.code);
        EXPECT_EQ(back->GetInitializationInfo().value, 7.25);
        EXPECT_EQ(back->GetNumberOfConformations(), c.conformations);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(back->GetChiAngles()[i], c.chi[i], 1e-12);
            EXPECT_NEAR(back->GetChiVariances()[i], c.sigma[i], 1e-12);
        }
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(back->SelfEnergies()[i], 0.0);
        // The record stores no profile, yet the reader has one: the all-zero profile holds id 1
        // and is left out of the file.
        EXPECT_EQ(back->ProfileCount(), 1u);
        EXPECT_EQ(back->GetInternalEnergiesHash(), 1);
        EXPECT_EQ(back->ConfChunk(), nullptr);
        ASSERT_EQ(back->LevelAtoms().size(), sc->LevelAtoms().size());
        for (auto const& [name, atom] : sc->LevelAtoms())
            EXPECT_NEAR((back->FindAtom(name)->position - atom->position).Length(), 0.0, 1e-9) << name.Text();
        // Writing the reread side chain again shows that the seed came through reading without a
        // changed bit.
        Image const again = SerializedImage(*back);
        EXPECT_EQ(Image(again.begin() + 17, again.begin() + 117), SeedRecord());
    }
}

TEST(FlexibleSCRecord, EnergiesProfilesAndHoldersSurvive) {
    SideChainPtr sc = MakeSideChain(ResidueType::THR, Chi(60, -60, 0, 0), Chi(9, 20, 0, 0));
    std::size_t const n = static_cast<std::size_t>(sc->GetNumberOfConformations());
    ASSERT_EQ(n, 5u);
    std::vector<double> const rising = Energies(*sc, 2.5);
    std::vector<double> const falling = Energies(*sc, -5.0);
    sc->LoadSelfEnergies(rising.data());
    ASSERT_EQ(sc->GetInternalEnergiesHash(), 2);
    sc->LoadSelfEnergies(falling.data());
    ASSERT_EQ(sc->GetInternalEnergiesHash(), 3);
    // Loads the first energies again, so the record holds these as current while both profiles are
    // stored.
    sc->LoadSelfEnergies(rising.data());
    ASSERT_EQ(sc->ConfChunk_Compute(2), 2u);

    Image const image = SerializedImage(*sc);
    ASSERT_EQ(image.size(), 204 + 8 * n + 2 * n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(At<double>(image, 187 + 8 * i), rising[i]);
    EXPECT_EQ(At<std::uint16_t>(image, ProfileCountOffset(n)), 2);
    // Quantised profiles of ids 2 and 3: 5 f up to 9, then 15 sqrt(f).
    signed char const profiles[] = {0, 12, 25, 37, 47, 0, -25, -47, -58, -67};
    // Values are cut toward zero: 5 * 2.5 = 12.5 gives 12, 15 * sqrt(10) = 47.4 gives 47, and -20
    // gives -67. Both formulas meet at 9 with the value 45.
    EXPECT_EQ(std::memcmp(image.data() + ProfileCountOffset(n) + 2, profiles, sizeof profiles), 0);
    EXPECT_EQ(At<std::uint32_t>(image, HoldersOffset(n, 2, n)), 2u);

    SideChainPtr back = Read(image);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(back->SelfEnergies()[i], rising[i]);
    // The two stored profiles follow the zero profile, which keeps ids 2 and 3 as they were before
    // writing. Energies loaded later must then find id 3 again and not receive a new one.
    EXPECT_EQ(back->ProfileCount(), 3u);
    EXPECT_EQ(back->GetInternalEnergiesHash(), 2);
    back->LoadSelfEnergies(falling.data());
    EXPECT_EQ(back->GetInternalEnergiesHash(), 3);

    // The chunk is computed by the reader and held twice.
    ASSERT_NE(back->ConfChunk(), nullptr);
    std::size_t const doubles = ChunkBytes(*sc) / sizeof(double);
    std::vector<double> original(doubles), rebuilt(doubles);
    std::memcpy(original.data(), sc->ConfChunk(), doubles * sizeof(double));
    std::memcpy(rebuilt.data(), back->ConfChunk(), doubles * sizeof(double));
    // The chunk is computed anew from rebuilt atoms, so it is compared within a tolerance and not
    // bytewise.
    for (std::size_t i = 0; i < doubles; ++i) EXPECT_NEAR(rebuilt[i], original[i], 1e-9) << i;
    // The return value is the number of holders before the release, so the second call returns 1
    // and the chunk is gone after it.
    EXPECT_EQ(back->ConfChunk_Release(false), 2u);
    EXPECT_EQ(back->ConfChunk_Release(false), 1u);
    EXPECT_EQ(back->ConfChunk(), nullptr);
    sc->ConfChunk_Release(true);
}

// A record of a valine with chi1 sigma 10 (three conformations) and the given stored profiles.
Image RecordWithProfiles(std::uint16_t count) {
    SideChainPtr sc = MakeSideChain(ResidueType::VAL, Chi(175, 0, 0, 0), Chi(10, 0, 0, 0));
    Image image = SerializedImage(*sc);
    // The tail with the holder count and the end tag has to be saved before the image is cut at
    // the profile count.
    Image tail(image.begin() + static_cast<std::ptrdiff_t>(HoldersOffset(3, 0, 3)), image.end());
    image.resize(ProfileCountOffset(3));
    image.resize(image.size() + 2);
    Put(image, ProfileCountOffset(3), count);
    for (std::uint16_t k = 0; k < count; ++k) {
        // Each profile differs from the others and from the zero profile: k is split into its low
        // seven bits and the rest, and the closing 1 is constant. For k = 130 the bytes are 2, 1,
        // 1.
        image.push_back(static_cast<char>(k & 0x7F));
        image.push_back(static_cast<char>(k >> 7));
        image.push_back(1);
    }
    image.insert(image.end(), tail.begin(), tail.end());
    return image;
}

TEST(FlexibleSCRecord, ProfileIdsStayWithinOneByte) {
    // 254 stored profiles and the zero profile use ids 1 to 255. One more would need id 256, which
    // does not fit in a byte.
    SideChainPtr full = Read(RecordWithProfiles(254));
    EXPECT_EQ(full->ProfileCount(), 255u);
    std::string const text = CaughtErrorText([] { Read(RecordWithProfiles(255)); });
    EXPECT_NE(text.find("Deserialization failed"), std::string::npos) << text;
}

TEST(FlexibleSCRecord, DamagedRecordsAreRefused) {
    SideChainPtr val = MakeSideChain(ResidueType::VAL, Chi(175, 0, 0, 0), Chi(0, 0, 0, 0));
    Image const record = SerializedImage(*val);
    struct Case {
        char const* what;
        void (*damage)(Image&);
        char const* message;
        char const* condition;
    };
    // The undamaged record has one conformation and one energy. A chi1 sigma of 10 makes the
    // reader build three conformations against the stored one, and energy counts of 2 and 0 both
    // disagree with it. A null condition means that only the message is checked.
    Case const cases[] = {
        {"first tag", [](Image& im) { im[5] = 'D'; }, "Inconsistency in the deserialization stream",
         "ds.isConsistent(\"FlexSC\")"},
        {"end tag one character longer",
         [](Image& im) {
             // The last byte is the terminator of the end tag, so the tag becomes FlexSC_ENDX with
             // a new terminator behind it.
             im.back() = 'X';
             im.push_back('\0');
         },
         "Inconsistency in the deserialization stream", "ds.isConsistent(\"FlexSC_END\")"},
        {"chi1 sigma 0 to 10", [](Image& im) { Put(im, 149, 10.0); }, "Deserialization failed",
         "sc->GetNumberOfConformations() == conf_count"},
        {"more self energies than conformations", [](Image& im) { Put(im, 183, std::uint32_t{2}); },
         "Deserialization failed", nullptr},
        {"no self energies", [](Image& im) { Put(im, 183, std::uint32_t{0}); },
         "Deserialization failed", nullptr},
        {"type without a class", [](Image& im) { im[7] = 20; },
         "FlexibleSidechain of type \"20\" has not been implemented yet", nullptr},
    };
    for (Case const& c : cases) {
        // Each case starts from a fresh copy, so damages do not add up.
        Image image = record;
        c.damage(image);
        std::string const text = CaughtErrorText([&] { Read(image); });
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        if (c.condition != nullptr) {
            EXPECT_NE(text.find(c.condition), std::string::npos) << c.what << ": " << text;
        }
    }
}

TEST(FlexibleSCRecord, EveryCutRecordIsRefused) {
    SideChainPtr sc = MakeSideChain(ResidueType::THR, Chi(60, -60, 0, 0), Chi(9, 20, 0, 0));
    std::vector<double> const rising = Energies(*sc, 2.5);
    sc->LoadSelfEnergies(rising.data());
    // Gives the loaded energies their id, so the record also holds a stored profile and some cuts
    // fall inside it.
    sc->GetInternalEnergiesHash();
    sc->ConfChunk_Compute(1);
    Image const record = SerializedImage(*sc);
    sc->ConfChunk_Release(true);
    // Starts with an empty image and stops one byte short of the full record, so even a missing
    // final terminator has to be refused.
    for (std::size_t length = 0; length < record.size(); ++length) {
        // A copy of exactly that length, so that a read past it is caught by the sanitizers.
        Image const cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
        std::string const text = CaughtErrorText([&] { Read(cut); });
        EXPECT_NE(text.find("Inconsistency in the deserialization stream"), std::string::npos)
            << length << ": " << text;
    }
}

TEST(FlexibleSCRecord, WriterRefusesWhatItCannotRebuild) {
    SideChainPtr sc = MakeSideChain(ResidueType::LEU, Chi(-65, 175, 0, 0), Chi(10, 10, 0, 0));
    // Empties the profile cache, including the zero profile the writer counts on.
    sc->ReleaseEnergiesHashcodes();
    std::string text = CaughtErrorText([&] { SerializedImage(*sc); });
    EXPECT_NE(text.find("Violation of internal cache asumption"), std::string::npos) << text;
    EXPECT_NE(text.find("! cache.empty()"), std::string::npos) << text;

    // Without Initialize there is no seed, and the error comes from writing the chain builder.
    SideChainPtr bare(FlexibleSideChain::CreateNew(ResidueType(ResidueType::LEU, 0)));
    text = CaughtErrorText([&] { SerializedImage(*bare); });
    EXPECT_NE(text.find("Serialization of uninitialized chain builder might cause errors"), std::string::npos)
        << text;
}

}  // namespace
