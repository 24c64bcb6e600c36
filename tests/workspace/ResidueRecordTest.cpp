/*
 * Serializes a small threonine residue, edits the bytes of its record and reads the result back.
 * ThreonineRecord supplies the residue and its image, Find and sizes counted from the end locate a
 * value, PutDouble, PutBox and ShiftDouble change it, and Read or ReadError gives the new residue
 * or the error text. Intact records must come back byte for byte, while altered ones must fail
 * with the text for that kind of damage. The offsets used here follow the record layout, so a
 * change to what is serialized has to be carried into them.
 */
#include "WorkspaceFixture.h"

#include "CaughtErrorText.h"
#include "ConsoleCapture.h"
#include "SerializedImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace workspace_test;

namespace {

// Four minima followed by four maxima, 8 bytes each.
constexpr std::size_t kBoxBytes = 64;
// The boosts close the record, right after the three residue boxes. That tail is 3 * 64 + 21 * 8 =
// 360 bytes, which lets tests address it from the end whatever the rotamers before it take up.
constexpr std::size_t kBoostBytes = 21 * sizeof(double);

// Crambin's first threonine with three rotamers (one with spreads, so it has
// sub-rotamers), boxes computed.
struct ThreonineRecord {
    ScratchFolder folder;
    Space space = NewSpace();
    // Not deleted here; it comes from the space. Because only the pointer is const in a const
    // ThreonineRecord, tests can still change the residue through it.
    CResidue* residue = nullptr;

    ThreonineRecord() {
        std::string const pdb = CutStructure(folder, "1CRN", 1, 2);
        TUPEX::IResidue* loaded[2] = {};
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(space->LoadResidues(pdb.c_str(), false, loaded), 2u);
        residue = dynamic_cast<CResidue*>(loaded[0]);
        float const chi[3][4] = {{-60, 180, 0, 0}, {180, 60, 0, 0}, {60, -60, 0, 0}};
        float const spread[4] = {10, 10, 0, 0};
        TUPEX::ResidueType const thr(Chemistry::ResidueType::THR, 0);
        // The probabilities are 0.2, 0.3 and 0.4, and only the second rotamer gets spreads.
        for (unsigned i = 0; i < 3; ++i) residue->CreateRotamer(0.2 + 0.1 * i, thr, chi[i], i == 1 ? spread : nullptr, i);
        residue->InitializeBoundingBox();
    }

    std::vector<char> Image() const { return SerializedImage(*residue); }
};

// Leftover bytes count as a failure too, so a reader that stops short of the end of the record is
// noticed even when it raises no error.
std::unique_ptr<CResidue> Read(std::vector<char> const& image) {
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    std::unique_ptr<CResidue> read(new CResidue(ds));
    EXPECT_EQ(ds.remaining(), 0u);
    return read;
}

// Gives an empty text when the record is read without an error.
std::string ReadError(std::vector<char> const& image) {
    return CaughtErrorText([&] { Read(image); });
}

// The terminating NUL is part of the search, so "CResidue" does not match the start of
// "CResidueRotamer". The first match is returned, which for the rotamer tag is the first rotamer.
// The tag has to be present, as callers add offsets to the result unchecked.
std::size_t Find(std::vector<char> const& bytes, char const* tag) {
    return std::string(bytes.begin(), bytes.end()).find(std::string(tag, std::strlen(tag) + 1));
}

// Values stand unaligned in a record.
void PutDouble(std::vector<char>& bytes, std::size_t offset, double value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A whole finite box: every axis from `low` to `low` + 1.
void PutBox(std::vector<char>& bytes, std::size_t offset, double low) {
    for (std::size_t axis = 0; axis < 4; ++axis) {
        // With `low` = 1.5 the minima become 1.5 and the maxima, 32 bytes further on, 2.5.
        PutDouble(bytes, offset + 8 * axis, low);
        PutDouble(bytes, offset + 32 + 8 * axis, low + 1);
    }
}

void ShiftDouble(std::vector<char>& bytes, std::size_t offset, double shift) {
    double value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    PutDouble(bytes, offset, value + shift);
}

}  // namespace

TEST(ResidueRecord, ReadsBackToTheSameRecord) {
    ThreonineRecord const thr;
    // The changes give the three rotamers different states, so that a mark lost or read into the
    // wrong rotamer shows up.
    thr.residue->ResidueRotamerAt(1)->Disable();
    thr.residue->ResidueRotamerAt(2)->optimal = 1;
    thr.residue->boosts[3] = 2.5;
    std::vector<char> const image = thr.Image();
    std::unique_ptr<CResidue> const read = Read(image);
    // Equal images alone would not reveal a value that is dropped on both ways, so single members
    // are compared as well.
    EXPECT_EQ(SerializedImage(*read), image);
    EXPECT_EQ(read->residue.pdbPos.HashCode(), thr.residue->residue.pdbPos.HashCode());
    ASSERT_EQ(read->CountRotamers(), 3);
    EXPECT_FALSE(read->Rotamer(1)->isEnabled());
    EXPECT_EQ(read->Rotamer(2)->isOptimal(), 1u);
    EXPECT_EQ(read->ResidueRotamerAt(1)->fsc->GetNumberOfConformations(),
              thr.residue->ResidueRotamerAt(1)->fsc->GetNumberOfConformations());
    // The owner has to be the newly read residue, not the one that was serialized.
    EXPECT_EQ(read->ResidueRotamerAt(1)->owner, read.get());
}

TEST(ResidueRecord, StoredBoxesReplaceTheComputedOnesEvenWithoutRotamers) {
    ThreonineRecord const thr;
    // Without rotamers there is nothing to compute boxes from, so the values found after reading
    // can only come from the record.
    thr.residue->EraseAllRotamers();
    std::vector<char> image = thr.Image();
    std::size_t const boxes = image.size() - kBoostBytes - 3 * kBoxBytes;
    PutBox(image, boxes, 1.5);                 // active box
    PutBox(image, boxes + 2 * kBoxBytes, -4);  // enabled box
    std::unique_ptr<CResidue> const read = Read(image);
    EXPECT_EQ(read->CountRotamers(), 0);
    EXPECT_EQ(read->rBox.active.min[0], 1.5);
    EXPECT_EQ(read->rBox.enabled.min[0], -4);
}

// The first rotamer's stored side-chain box against the one its rebuilt side chain reports.
TEST(ResidueRecord, SideChainBoxMustMatchWithinAThousandth) {
    ThreonineRecord const thr;
    std::vector<char> const image = thr.Image();
    // Skips the 16 bytes of the tag with its NUL, 8 + 4 bytes of fields and the side chain's own
    // record. That record varies in length, so it is serialized separately to measure it.
    std::size_t const box = Find(image, "CResidueRotamer") + 16 + 8 + 4 +
                            SerializedImage(*thr.residue->ResidueRotamerAt(0)->fsc).size();
    struct Case {
        std::size_t bound;  // 0 to 3 minima, 4 to 7 maxima
        double shift;
        bool accepted;
    };
    // The shifts lie on both sides of the 0.001 tolerance and go both ways: 0.00099 passes, 0.0011
    // does not. Bound 7 is the last maximum, 56 bytes into the box.
    Case const cases[] = {{0, 0.0005, true}, {0, -0.00099, true}, {7, 0.00099, true},
                          {0, 0.0011, false}, {7, -0.0011, false}, {5, 0.25, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound << " shifted by " << c.shift);
        std::vector<char> damaged = image;
        ShiftDouble(damaged, box + 8 * c.bound, c.shift);
        ConsoleCapture const console;
        std::string const error = ReadError(damaged);
        // A deviation within the tolerance must pass without any console output, not just without
        // an error.
        if (c.accepted) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(console.text(), "");
            continue;
        }
        // rfind with position 0 tests for a prefix, which leaves the rest of the message free to
        // vary.
        EXPECT_EQ(error.rfind("\n\nError: Deserialization of residue .A.1  failed\n"
                              "Assertion of \"stored_box.isEqual(scBox,0.001)\" faild.\nfile \"Residue\"",
                              0),
                  0u)
            << error;
        std::string const& text = console.text();
        EXPECT_EQ(text.rfind("\nError: Recomputed bounding doesn't match deserialized one for THR.A.1 \nStored:\n", 0), 0u)
            << text;
        EXPECT_NE(text.find("\nRecomuted:\n"), std::string::npos);
        EXPECT_NE(text.find("\nstored_box.jut_over(actual_box) = "), std::string::npos);
        EXPECT_NE(text.find(",  actual.jut_over(stored_box) = "), std::string::npos);
    }
}

TEST(ResidueRecord, DamagedRecordsAreRefusedWithTheirTexts) {
    struct Case {
        char const* name;
        // `prepare` changes the residue before it is serialized, `damage` the bytes afterwards.
        // The lambdas capture nothing, so they convert to these plain function pointers.
        void (*prepare)(CResidue&);
        void (*damage)(std::vector<char>&);
        char const* error;
    };
    Case const cases[] = {
        {"residue tag", [](CResidue&) {}, [](std::vector<char>& b) { b[Find(b, "CResidue") + 1] = 'r'; },
         "\n\nError: Inconsistency in the deserialization stream\nAssertion of \"ds.isConsistent(\"CResidue\")\" faild."},
        {"rotamer tag", [](CResidue&) {}, [](std::vector<char>& b) { b[Find(b, "CResidueRotamer") + 3] = 'r'; },
         "\n\nError: Inconsistency in the deserialization stream\n"
         "Assertion of \"ds.isConsistent(\"CResidueRotamer\")\" faild."},
        {"persistent residue with a changed second rotamer",
         [](CResidue& r) {
             r.SetPersistency(true, true);
             // Clearing one rotamer after the whole residue was made persistent yields a
             // contradiction that the writer accepts and the reader must refuse. The message
             // counts from 1, so index 1 is reported as rotamer 2.
             r.ResidueRotamerAt(1)->persistent = 0;
         },
         [](std::vector<char>&) {},
         "\n\nError: Rotamer 2 violates persistency\n"
         "Assertion of \"persistent_residue ? rotamer->isPersistent() : true\" faild."},
        {"rotamer count beyond the record", [](CResidue&) {},
         [](std::vector<char>& b) {
             // The count is the 4 bytes just before the first rotamer tag. With 4000000 announced
             // and three stored, reading has to end in a stream error.
             std::uint32_t const count = 4000000;
             std::memcpy(b.data() + Find(b, "CResidueRotamer") - 4, &count, sizeof count);
         },
         "\n\nError: Inconsistency in the deserialization stream"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreonineRecord const thr;
        c.prepare(*thr.residue);
        std::vector<char> image = thr.Image();
        c.damage(image);
        std::string const error = ReadError(image);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_NE(error.find("file \"Residue\""), std::string::npos) << error;
    }
}

// Values a record cannot hold: marks other than 0 and 1, numbers that are not finite, a
// probability or boost that is not positive, a box that is neither empty nor a box, and
// boxes of a persistent residue that are not those of its rotamers.
TEST(ResidueRecord, ValuesOutOfTheirRangeAreRefused) {
    struct Case {
        char const* name;
        bool persistent;
        // `rotamer` is the offset of the first rotamer's tag and `box` that of its side-chain box.
        // After the 64 bytes of the box come the internal energy (8 bytes), 4 bytes that include
        // the profile mark, and the probability at box + 76.
        void (*damage)(std::vector<char>&, std::size_t rotamer, std::size_t box);
        char const* error;
    };
    // The half-empty case relies on the active box being stored empty here: one finite bound then
    // makes it neither empty nor finite. The persistent case moves the first minimum of the
    // enabled box, the last of the three, by 0.01.
    Case const cases[] = {
        {"backbone coordinate", false,
         [](std::vector<char>& b, std::size_t, std::size_t) { PutDouble(b, Find(b, "CResidue") + 9 + 4 + 2, HUGE_VAL); },
         "Invalid backbone atom coordinate in the deserialization stream: is not a finite number"},
        {"enabled mark", false, [](std::vector<char>& b, std::size_t rotamer, std::size_t) { b[rotamer + 16 + 5] = 2; },
         "Invalid enabled mark of a rotamer in the deserialization stream: is neither 0 nor 1"},
        {"profile mark", false, [](std::vector<char>& b, std::size_t, std::size_t box) { b[box + 64 + 8 + 1] = 3; },
         "Invalid profile mark of a rotamer in the deserialization stream: is neither 0 nor 1"},
        {"probability", false, [](std::vector<char>& b, std::size_t, std::size_t box) { PutDouble(b, box + 76, 0); },
         "Invalid probability of a rotamer in the deserialization stream: is not positive"},
        {"internal energy", false,
         [](std::vector<char>& b, std::size_t, std::size_t box) { PutDouble(b, box + 64, std::nan("")); },
         "Invalid internal energy of a rotamer in the deserialization stream: is not a finite number"},
        {"boost", false, [](std::vector<char>& b, std::size_t, std::size_t) { PutDouble(b, b.size() - 8, -1); },
         "Invalid probability boost in the deserialization stream: is not positive"},
        {"half of an empty box", false,
         [](std::vector<char>& b, std::size_t, std::size_t) { PutDouble(b, b.size() - kBoostBytes - 3 * kBoxBytes, 1.5); },
         "Invalid box of rotamers in the deserialization stream: is neither empty nor finite"},
        {"box of a persistent residue", true,
         [](std::vector<char>& b, std::size_t, std::size_t) { ShiftDouble(b, b.size() - kBoostBytes - kBoxBytes, 0.01); },
         "The stored boxes of residue THR.A.1  are not those of its rotamers"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreonineRecord const thr;
        // Persistency has to be set before the image is taken, as it is part of what the record
        // says.
        if (c.persistent) thr.residue->SetPersistency(true, true);
        std::vector<char> image = thr.Image();
        std::size_t const rotamer = Find(image, "CResidueRotamer");
        std::size_t const box = rotamer + 16 + 8 + 4 + SerializedImage(*thr.residue->ResidueRotamerAt(0)->fsc).size();
        // The image must be readable before the damage, otherwise the error below could have
        // another cause.
        EXPECT_EQ(ReadError(image), "");
        c.damage(image, rotamer, box);
        std::string const error = ReadError(image);
        EXPECT_EQ(error.rfind(std::string("\n\nError: ") + c.error, 0), 0u) << error;
    }
}

TEST(ResidueRecord, SubstitutedRotamersAreNewObjectsWithTheSameRecords) {
    ThreonineRecord const thr;
    std::vector<char> const before = thr.Image();
    // Kept only to compare addresses; it is not dereferenced after the substitution.
    TRotamer const* const first = thr.residue->rotamers.front();
    thr.residue->SubtituteRotamers();
    EXPECT_NE(thr.residue->rotamers.front(), first);
    EXPECT_EQ(thr.residue->ResidueRotamerAt(0)->owner, thr.residue);
    EXPECT_EQ(thr.Image(), before);
}
