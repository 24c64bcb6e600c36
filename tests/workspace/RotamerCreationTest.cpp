/*
 * Tests how a residue turns rotamer library records into rotamers, and how the interface refuses
 * bad arguments. The reading tests compare a residue's entries with records fetched directly from
 * the workspace's library, then check the cut-offs, the expansion into phosphate variants and the
 * bounds on output arrays. The creation tests build rotamers from library defaults or explicit
 * angles and check probabilities, self energies and the limit on their number. In the refusal
 * tests a call is run through CaughtErrorText, its text is matched, and the object counts show
 * whether the refused call left anything behind. Tests build their own workspace, so configuration
 * changes and added rotamers stay within one test.
 */
#include "WorkspaceTestSupport.h"

#include "UndefinedNumbers.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace wstest;
using Chemistry::ResidueType;

namespace {

// 180 divided by pi, used to compare an angle from GetPhi(true), in radians, with the same angle
// from GetPhi(false), in degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;

// Both parts are narrowed to one byte, so test codes must fit a signed char. The out-of-range
// codes used here, such as -1, 20 and 100, do fit and reach the library code unchanged. Variant
// 0x10 selects the phosphate form of SER and TYR in the tests below.
TUPEX::ResidueType Type(int code, unsigned variant = 0) {
    return TUPEX::ResidueType(static_cast<signed char>(code), static_cast<unsigned char>(variant));
}

// This form of ReadRotamerLibrary is told no array size, so the buffer is made large before the
// call and cut to the returned count afterwards. An unknown type returns 0 and gives an empty
// vector.
std::vector<TUPEX::RotLibEntry> Read(CResidue const& residue, TUPEX::ResidueType type, float cutoff) {
    std::vector<TUPEX::RotLibEntry> entries(182);
    entries.resize(residue.ReadRotamerLibrary(entries.data(), type, cutoff));
    return entries;
}

// Crambin's residues in a workspace that reads the library's nearest backbone bin, so
// that its rotamers can be compared with the library's records.
struct Crambin {
    // The member order matters: members are initialised in order of declaration, and residues is
    // filled from both space and structure, so it has to come last.
    Structure structure{"1CRN.pdb"};
    SpacePtr space = MakeNearestBinSpace();
    std::vector<CResidue*> residues = AddResidues(*space, structure.protein);
};

TEST(LibraryReading, ChainEndsReadAtDefaultAngles) {
    Crambin c;
    CResidue const& first = *c.residues.front();
    CResidue const& last = *c.residues.back();
    CResidue const& inner = *c.residues[10];
    // A residue alone in its workspace is both the first and the last of its chain, so neither of
    // its backbone angles is defined. AddResidue returns the interface pointer, hence the cast to
    // reach the class.
    SpacePtr lone = MakeNearestBinSpace();
    CResidue const& single = *dynamic_cast<CResidue*>(lone->AddResidue(IdealBackbone(0), 1));

    // The backbone angles, in degrees, at which the library should be read for this residue. The
    // first residue has no phi and reads at -60, the last has no psi and reads at 60, and the lone
    // one uses both defaults.
    struct Case {
        CResidue const* residue;
        double phi, psi;
    };
    Case const cases[] = {
        {&first, -60.0, first.GetPsi(false)},
        {&last, last.GetPhi(false), 60.0},
        {&inner, inner.GetPhi(false), inner.GetPsi(false)},
        {&single, -60.0, 60.0},
    };
    RotamerLibrary const& library = *c.space->rotLib;
    for (Case const& k : cases) {
        std::int16_t count = 0;
        // The direct call states the cut-off 0.95 while Read below passes -1 for the type's own,
        // so the counts agree only while LEU's configured cut-off selects as many records as 0.95
        // does.
        RotamerInfo const* const records = library.GetRotamers(ResidueType(ResidueType::LEU, 0), k.phi, k.psi, &count, 0.95);
        std::vector<TUPEX::RotLibEntry> const entries = Read(*k.residue, Type(ResidueType::LEU), -1.0f);
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].rotamerClass, records[i].Id());
            EXPECT_EQ(entries[i].probability, records[i].probability);
            // The entry holds floats, so the library's value is narrowed in the same way before
            // the comparison, which can then be exact.
            EXPECT_EQ(entries[i].chi[0], static_cast<float>(records[i].Chi(0)));
            // Sigma boosts of 1 leave the spreads; a spread the library leaves undefined stays so.
            EXPECT_EQ(entries[i].variance[1], static_cast<float>(records[i].Sigma(1)));
            // LEU has two chi angles, so the third spread is undefined and has to arrive as NaN,
            // not as a boosted number.
            EXPECT_TRUE(orv::isNaN(entries[i].variance[2]));
        }
    }
    // The first residue's own phi stays NaN: the default of -60 is applied while reading the
    // library and is not stored as the residue's angle.
    EXPECT_TRUE(std::isnan(first.GetPhi(false)));
    EXPECT_NEAR(inner.GetPhi(true) * kDegreesPerRadian, inner.GetPhi(false), 1e-9);
}

TEST(LibraryReading, CutoffsAndTypesWithoutChi) {
    Crambin c;
    CResidue const& residue = *c.residues[10];
    for (int code : {int{ResidueType::ALA}, int{ResidueType::GLY}})
        for (float cutoff : {-1.0f, 0.0f, 0.5f, 1.0f}) {
            // The variant 0x10 is passed on purpose. A type without chi angles has no phosphate
            // form, so the entry must come back with variant 0, whatever the cut-off.
            std::vector<TUPEX::RotLibEntry> const entries = Read(residue, Type(code, 0x10), cutoff);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].probability, 1.0f);
            EXPECT_EQ(entries[0].type.Code, code);
            EXPECT_EQ(entries[0].type.Variant, 0);
            EXPECT_EQ(entries[0].rotamerClass, 0u);
            // NaN compares unequal to itself, so the bytes are copied to an integer and compared
            // there. This also pins the exact pattern, all 32 bits set, where a NaN test would
            // accept other patterns.
            std::uint32_t bits;
            std::memcpy(&bits, &entries[0].chi[0], 4);
            EXPECT_EQ(bits, 0xFFFFFFFFu);
        }
    // A negative cut-off is the type's own; 0 and 1 reach the library unchanged.
    auto const own = static_cast<float>(c.space->cfg.TypeParams[ResidueType::LYS].MaxProbabilitySum);
    EXPECT_EQ(Read(residue, Type(ResidueType::LYS), -1.0f).size(), Read(residue, Type(ResidueType::LYS), own).size());
    // The count must fall strictly: a cut-off of 0.5 has to drop some LYS rotamers that the type's
    // own cut-off keeps.
    EXPECT_LT(Read(residue, Type(ResidueType::LYS), 0.5f).size(), Read(residue, Type(ResidueType::LYS), own).size());
    std::int16_t all = 0;
    c.space->rotLib->GetRotamers(ResidueType(ResidueType::LYS, 0), residue.GetPhi(false), residue.GetPsi(false), &all, 1.0);
    EXPECT_EQ(Read(residue, Type(ResidueType::LYS), 1.0f).size(), static_cast<std::size_t>(all));
    // A cut-off of 0 does not mean an empty result. It gives the whole bin, as many entries as a
    // cut-off of 1.
    EXPECT_EQ(Read(residue, Type(ResidueType::LYS), 0.0f).size(), static_cast<std::size_t>(all));
    // Unknown codes index nothing.
    for (int code : {-1, 20, 100}) EXPECT_EQ(Read(residue, Type(code), -1.0f).size(), 0u);

    // The configuration is changed on the live workspace and the next read is expected to work
    // with it. Interpolated values need not equal the records of one bin, so only the presence of
    // entries is checked.
    c.space->cfg.Interpolation = true;
    std::vector<TUPEX::RotLibEntry> const interpolated = Read(residue, Type(ResidueType::LYS), -1.0f);
    EXPECT_FALSE(interpolated.empty());
}

TEST(LibraryReading, HydroxylAndPhosphateVariants) {
    Crambin c;
    CResidue const& residue = *c.residues[10];
    // One factor for each chi angle: chi1 spreads are doubled and chi2 spreads tripled. The zeros
    // for chi3 and chi4 would show up as zero spreads if they were applied to the phosphate angles
    // checked below.
    double const boosts[4] = {2.0, 3.0, 0.0, 0.0};
    c.space->ResetRotLibVarianceBoosting(ResidueType::SER, boosts);
    c.space->ResetRotLibVarianceBoosting(ResidueType::TYR, boosts);

    std::vector<TUPEX::RotLibEntry> const serine = Read(residue, Type(ResidueType::SER), -1.0f);
    std::int16_t count = 0;
    RotamerInfo const* const records = c.space->rotLib->GetRotamers(ResidueType(ResidueType::SER, 0), residue.GetPhi(false),
                                                                    residue.GetPsi(false), &count, 0.95);
    ASSERT_EQ(serine.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < serine.size(); ++i) {
        // The library gives no hydroxyl angle for SER, so chi2 stays undefined, yet it still
        // carries a spread: 10 times the boost of 3, which is 30.
        EXPECT_TRUE(orv::isNaN(serine[i].chi[1]));
        EXPECT_EQ(serine[i].variance[1], 10.0f * 3.0f);  // the hydroxyl spread is boosted too
        EXPECT_EQ(serine[i].variance[0], static_cast<float>(records[i].Sigma(0)) * 2.0f);
    }

    std::vector<TUPEX::RotLibEntry> const sep = Read(residue, Type(ResidueType::SER, 0x10), -1.0f);
    // Each serine entry becomes three phosphoserine entries, one for each phosphate position,
    // stored next to each other.
    ASSERT_EQ(sep.size(), 3 * serine.size());
    float const phosphateChi2[3] = {180.0f, 60.0f, -60.0f};
    for (std::size_t i = 0; i < serine.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            // Entry i owns the slots 3i to 3i+2. For i = 2 and k = 1 this is slot 7, the 60 degree
            // position of the third serine entry.
            TUPEX::RotLibEntry const& e = sep[3 * i + k];
            EXPECT_EQ(e.chi[1], phosphateChi2[k]);
            EXPECT_EQ(e.chi[2], 180.0f);
            // The phosphate spreads stay at 15 although the SER boosts for these angles are 3 and
            // 0, so boosting does not reach them.
            EXPECT_EQ(e.variance[1], 15.0f);
            EXPECT_EQ(e.variance[2], 15.0f);
            // The parent's probability is shared equally, so expanding an entry leaves the total
            // unchanged: 0.3 would become three entries of about 0.1.
            EXPECT_EQ(e.probability, serine[i].probability / 3.0f);
            EXPECT_EQ(e.chi[0], serine[i].chi[0]);
            EXPECT_EQ(e.type.Variant, 0x10);
        }

    std::vector<TUPEX::RotLibEntry> const tyrosine = Read(residue, Type(ResidueType::TYR), -1.0f);
    std::vector<TUPEX::RotLibEntry> const typ = Read(residue, Type(ResidueType::TYR, 0x10), -1.0f);
    // Phosphotyrosine has two positions for each tyrosine entry, chi3 at 180 or 0, so the slots
    // are 2i and 2i+1 and the probability is halved. Chi1 and chi2 belong to the ring, and chi2 is
    // checked to pass through.
    ASSERT_EQ(typ.size(), 2 * tyrosine.size());
    for (std::size_t i = 0; i < tyrosine.size(); ++i)
        for (int k = 0; k < 2; ++k) {
            TUPEX::RotLibEntry const& e = typ[2 * i + k];
            EXPECT_EQ(e.chi[2], k == 0 ? 180.0f : 0.0f);
            EXPECT_EQ(e.chi[3], 180.0f);
            EXPECT_EQ(e.probability, tyrosine[i].probability / 2.0f);
            EXPECT_EQ(e.chi[1], tyrosine[i].chi[1]);
        }
}

TEST(LibraryReading, OutputIsBoundedByItsRoom) {
    Crambin c;
    CResidue const& residue = *c.residues[10];
    // The call is told there is room for two entries. The third is a guard filled with a known
    // byte, so a write past the stated room changes it and is still inside the array.
    TUPEX::RotLibEntry entries[3];
    std::memset(&entries[2], 0x5A, sizeof entries[2]);
    // A cut-off of 1 asks for the whole LYS bin, which is far more than two entries, so the limit
    // is certain to be reached.
    std::string const text = CaughtErrorText([&] { residue.ReadRotamerLibrary(entries, 2, Type(ResidueType::LYS), 1.0f); });
    EXPECT_NE(text.find("Error: Buffer overflow\nAssertion of \"rle_count < SIZEOF_ARRAY(rle_buf)\" faild.\nfile \"Residue\""),
              std::string::npos)
        << text;
    // The guard is compared byte by byte, which also covers padding and values such as NaN that a
    // field comparison would mishandle.
    unsigned char const* const guard = reinterpret_cast<unsigned char const*>(&entries[2]);
    for (std::size_t i = 0; i < sizeof entries[2]; ++i) ASSERT_EQ(guard[i], 0x5A);

    // The array has one slot more than the stated room of 3.
    TUPEX::ResRotInfo records[4];
    EXPECT_NE(CaughtErrorText([&] { residue.GetStandardRotamers(records, 3, Type(ResidueType::LYS), 1.0f, false); })
                  .find("Error: Buffer overflow"),
              std::string::npos);
    // Within its room the expansion writes what the interface form writes.
    std::vector<TUPEX::ResRotInfo> full(2000);
    // With the last argument true, HIS gives four records for each library entry, so 9 entries
    // would give 36. The vector of 2000 is sized beforehand because this form is told no room.
    std::uint16_t const n = residue.GetStandardRotamers(full.data(), Type(ResidueType::HIS), -1.0f, true);
    EXPECT_EQ(n, 4 * Read(residue, Type(ResidueType::HIS), -1.0f).size());
}

TEST(RotamerCreation, DefaultRotamersAndTheirSelfEnergies) {
    Crambin c;
    CResidue& residue = *c.residues[10];
    std::vector<TUPEX::ResRotInfo> records(2000);
    std::uint16_t const n = residue.GetStandardRotamers(records.data(), Type(ResidueType::GLU), -1.0f, false);
    ASSERT_GT(n, 1);
    // The third argument of CreateDefaultRotamers is the probability the first rotamer should get,
    // and the others keep their ratio to it. If the first record had 0.25, the scale would be 2
    // and a record of 0.1 would become 0.2.
    float const scale = 0.5f / records[0].probability;
    ASSERT_EQ(residue.CreateDefaultRotamers(Type(ResidueType::GLU), -1.0f, 0.5f), n);
    for (std::uint16_t i = 0; i < n; ++i) {
        CResidueRotamer const* const r = residue.ResidueRotamerAt(i);
        // The product is formed in float and widened afterwards. Forming it in double could differ
        // in the last digits and break the exact comparison.
        EXPECT_EQ(r->probability, static_cast<double>(records[i].probability * scale));
        EXPECT_EQ(r->Class(), records[i].rotamerClass);
        // A newly created rotamer is fresh and enabled but not yet active, and it points back to
        // its residue. GetSelfEnergy needs that owner, as the orphan at the end of this test
        // shows.
        EXPECT_TRUE(r->isFresh() && r->isEnabled() && !r->isActive() && r->owner == &residue);
    }
    EXPECT_EQ(residue.ResidueRotamerAt(0)->probability, 0.5);

    // Self energy: -cLogCoeff ln(p b) + frame energy + internal energy.
    CResidueRotamer* const r = residue.ResidueRotamerAt(1);
    double const logCoeff = c.space->cfg.TypeParams[ResidueType::GLU].cLogCoeff;
    double const before = r->GetSelfEnergy();
    // The frame and internal energies are still zero and no boost is set, so the logarithm is the
    // whole self energy.
    EXPECT_DOUBLE_EQ(before, -logCoeff * std::log(r->probability));
    r->frameEnergy = 1.25;
    r->internalEnergy = -0.5;
    // The two energies are simply added: 1.25 - 0.5 = 0.75.
    EXPECT_DOUBLE_EQ(r->GetSelfEnergy(), before + 0.75);
    // The boost multiplies the probability inside the logarithm, so a factor of 2 lowers the
    // energy by logCoeff times ln 2, about 0.693 logCoeff. It acts on rotamers that already exist.
    residue.BoostAminoAcid(ResidueType::GLU, 2.0);
    EXPECT_NEAR(r->GetSelfEnergy(), before + 0.75 - logCoeff * std::log(2.0), 1e-12);
    // A boost belongs to one amino acid type, so one for ASP must leave this GLU rotamer's energy
    // as it was.
    residue.BoostAminoAcid(ResidueType::ASP, 5.0);
    EXPECT_NEAR(r->GetSelfEnergy(), before + 0.75 - logCoeff * std::log(2.0), 1e-12);

    // The caller's fault: the message names the argument, and no internal check follows it.
    struct Case {
        signed char code;
        double boost;
        char const* named;
    };
    Case const cases[] = {
        {ResidueType::GLU, 0.0, "a positive finite boost, not 0"},
        {ResidueType::GLU, -1.0, "a positive finite boost, not -1"},
        {ResidueType::GLU, std::numeric_limits<double>::infinity(), "a positive finite boost, not inf"},
        {ResidueType::GLU, std::numeric_limits<double>::quiet_NaN(), "a positive finite boost, not nan"},
        {21, 1.0, "a residue type number from 0 to 20, not 21"},
        {-1, 1.0, "a residue type number from 0 to 20, not -1"},
    };
    // The loop variable c hides the Crambin c of the test, so the workspace cannot be reached by
    // that name inside the loop.
    for (Case const& c : cases) {
        std::string const text = CaughtErrorText([&] { residue.BoostAminoAcid(c.code, c.boost); });
        // rfind with position 0 can match only at the start, so this requires the text to begin
        // with the message.
        EXPECT_EQ(text.rfind("\n\nError: Invalid amono acid probability boosting: BoostAminoAcid on ", 0), 0u) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
        EXPECT_FALSE(wstest::ShowsInternalCheck(text)) << text;
    }
    // Written straight to the field, past the check that creation makes, so that GetSelfEnergy
    // meets a probability whose logarithm does not exist.
    r->probability = 0.0;
    EXPECT_NE(CaughtErrorText([&] { r->GetSelfEnergy(); }).find("Error: Invalid rotamer's probabilty\nAssertion of \"probability > 0.0\""),
              std::string::npos);
    // An unknown type code creates nothing and returns 0 here, whereas CreateRotamer raises an
    // error for the same code.
    EXPECT_EQ(residue.CreateDefaultRotamers(Type(-1), -1.0f, -1.0f), 0);

    // Built directly and not through a residue, so its owner is null.
    CResidueRotamer orphan(ResidueType(ResidueType::SER, 0), 0.5);
    EXPECT_NE(CaughtErrorText([&] { orphan.GetSelfEnergy(); }).find("Error: Owner is missing\nAssertion of \"owner != NULL\""),
              std::string::npos);
}

TEST(RotamerCreation, ExplicitRotamersAndTheirAngles) {
    Crambin c;
    CResidue& residue = *c.residues[10];
    float const chi[4] = {-60.0f, 170.0f, 65.0f, -175.0f};
    float const sigma[4] = {9.0f, 11.0f, 12.0f, 13.0f};
    // The count is the number of angles GetAngles must report. SER has 2, since its hydroxyl angle
    // counts, while GLY and ALA have 0.
    struct Case {
        int code;
        bool withSigma;
        unsigned char count;
    };
    for (Case const& k : {Case{ResidueType::GLY, true, 0}, Case{ResidueType::ALA, false, 0}, Case{ResidueType::SER, false, 2},
                          Case{ResidueType::ARG, true, 4}, Case{ResidueType::LYS, false, 4}, Case{ResidueType::VAL, true, 1}}) {
        TUPEX::IRotamer* const made = residue.CreateRotamer(0.4, Type(k.code), chi, k.withSigma ? sigma : nullptr, 77);
        // Both arrays start at 1, so a NaN found later must have been written by GetAngles.
        float chiOut[4] = {1, 1, 1, 1};
        float sigmaOut[4] = {1, 1, 1, 1};
        ASSERT_EQ(made->GetAngles(chiOut, sigmaOut), k.count) << k.code;
        EXPECT_EQ(made->Class(), 77u);
        EXPECT_EQ(made->Owner(), static_cast<TUPEX::IRotameric*>(&residue));
        // The slot after the last angle is marked with NaN. With four angles the arrays are full
        // and there is no such slot to look at.
        if (k.count < 4) {
            EXPECT_TRUE(orv::isNaN(chiOut[k.count]));
            EXPECT_TRUE(orv::isNaN(sigmaOut[k.count]));
        }
        for (unsigned i = 0; i < k.count; ++i) {
            // The second angle of SER is counted, but its value is not compared with the input.
            if (k.code != ResidueType::SER || i == 0) {
                EXPECT_NEAR(chiOut[i], chi[i], 1e-3) << k.code << " " << i;
            }
            // A null sigma array reads as a spread of 0 for the angles the type has, not as NaN.
            EXPECT_EQ(sigmaOut[i], k.withSigma ? sigma[i] : 0.0f) << k.code << " " << i;
        }
    }
    EXPECT_EQ(residue.CountRotamers(), 6);
    EXPECT_NE(CaughtErrorText([&] { residue.CreateRotamer(0.4, Type(-1), chi, nullptr, 0); }).find("Error: "),
              std::string::npos);
    // The refused type code must not leave a half-made rotamer behind, so the count stays at one
    // for each case above.
    EXPECT_EQ(residue.CountRotamers(), 6);
}

// A null chi array reads as four undefined angles, as SetRotInfo reads it: a type
// without chi angles gets its rotamer, any other type raises the side chain's error text
// and the residue keeps its rotamers.
TEST(RotamerCreation, NullChiArrayGivesUndefinedAngles) {
    Crambin c;
    CResidue& residue = *c.residues[10];
    for (int const code : {int{ResidueType::GLY}, int{ResidueType::ALA}}) {
        TUPEX::IRotamer* const made = residue.CreateRotamer(0.5, Type(code), nullptr, nullptr, 3);
        ASSERT_NE(made, nullptr) << code;
        float chiOut[4] = {1, 1, 1, 1};
        float sigmaOut[4] = {1, 1, 1, 1};
        EXPECT_EQ(made->GetAngles(chiOut, sigmaOut), 0) << code;
        EXPECT_TRUE(orv::isNaN(chiOut[0])) << code;
    }
    // The count after the two successful types is the baseline that the refused calls below must
    // not change.
    std::uint16_t const kept = residue.CountRotamers();
    for (int const code : {int{ResidueType::SER}, int{ResidueType::CYS}, int{ResidueType::ARG}}) {
        EXPECT_NE(CaughtErrorText([&] { residue.CreateRotamer(0.5, Type(code), nullptr, nullptr, 3); })
                      .find(std::string(": ") + ResidueType(static_cast<char>(code), 0).Name() +
                            " needs chi1, which is undefined (NaN or a null chi array)"),
                  std::string::npos)
            << code;
        EXPECT_EQ(residue.CountRotamers(), kept) << code;
    }
}

// A backbone whose four atoms stand at one point: the side chain cannot be built on it,
// and the refusal says so instead of naming a chi angle the type does not have.
TEST(RotamerCreation, UnbuildableBackboneIsNotBlamedOnAChiAngle) {
    wstest::SpacePtr space = wstest::MakeSpace();
    // The empty braces set all coordinates to zero, so the atoms coincide and define no direction
    // to build from.
    TUPEX::IResidue* const residue = space->AddResidue(TUPEX::BackboneCoords{}, 0);
    float const chi[4] = {-60, 180, NAN, NAN};
    float const sigma[4] = {10, 10, NAN, NAN};
    // Both ways of creating a rotamer have to build the side chain, so both must give the same
    // refusal. The chi angles are valid for THR, which leaves the backbone as the cause.
    for (auto const& call : std::vector<std::function<void()>>{
             [&] { residue->CreateRotamer(0.5, Type(ResidueType::THR), chi, sigma, 1); },
             [&] { residue->CreateDefaultRotamers(Type(ResidueType::THR), -1, -1); }}) {
        std::string const error = CaughtErrorText(call);
        EXPECT_NE(error.find(std::string(dynamic_cast<CResidue*>(residue)->IdString()) + ": no side chain can be built on the residue's "
                                                                "backbone: its N, CA and C atoms coincide or lie on one line"),
                  std::string::npos)
            << error;
        EXPECT_FALSE(wstest::ShowsInternalCheck(error)) << error;
        EXPECT_EQ(residue->CountRotamers(), 0) << error;
    }
}

// Every argument of rotamer creation is checked at the call and named in the error; the
// residue keeps its rotamers and the workspace stays usable.
TEST(RotamerCreation, ArgumentsAreCheckedAtTheCall) {
    Crambin c;
    CResidue& residue = *c.residues[10];
    double const nan = std::nan("");
    double const inf = INFINITY;
    float const chi[4] = {-60, 180, NAN, NAN};
    float const sigma[4] = {10, 10, NAN, NAN};
    auto const leu = Type(ResidueType::LEU);
    // Returns a call to be run later inside CaughtErrorText. It copies the array pointers and not
    // the arrays, so the arrays have to live as long as the cases do.
    auto const create = [&](double probability, float const* chis, float const* sigmas) {
        return [&residue, leu, probability, chis, sigmas] { residue.CreateRotamer(probability, leu, chis, sigmas, 1); };
    };
    // LEU needs two angles, so the NaN values in the third and fourth places are harmless and the
    // fault lies in chi2 alone.
    float const chiInfinite[4] = {-60, INFINITY, NAN, NAN};
    float const sigmaNaN[4] = {10, NAN, NAN, NAN};
    float const sigmaInfinite[4] = {-INFINITY, 10, NAN, NAN};
    float const chiMissing[4] = {-60, NAN, NAN, NAN};
    struct Case {
        std::function<void()> call;
        char const* message;
    } const cases[] = {
        {create(nan, chi, sigma), "the probability nan is not a positive finite number"},
        {create(inf, chi, sigma), "the probability inf is not a positive finite number"},
        {create(-inf, chi, sigma), "the probability -inf is not a positive finite number"},
        {create(-1, chi, sigma), "the probability -1 is not a positive finite number"},
        {create(0, chi, sigma), "the probability 0 is not a positive finite number"},
        {create(0.5, chiInfinite, sigma), "chi2 is inf, not a finite angle"},
        {create(0.5, chi, sigmaNaN), "the spread (variance) of chi2 is nan, not a finite number"},
        {create(0.5, chi, sigmaInfinite), "the spread (variance) of chi1 is -inf, not a finite number"},
        {create(0.5, chiMissing, sigma), "LEU needs chi2, which is undefined (NaN or a null chi array)"},
        {[&] { residue.CreateDefaultRotamers(leu, NAN, -1); }, "the cut-off is not a number (NaN)"},
        {[&] { residue.CreateDefaultRotamers(leu, -1, NAN); }, "the top probability nan is not a finite number"},
        {[&] { residue.CreateDefaultRotamers(leu, -1, INFINITY); }, "the top probability inf is not a finite number"},
        {[&] { residue.CreateDefaultRotamers(leu, -1, -INFINITY); }, "the top probability -inf is not a finite number"},
    };
    for (Case const& k : cases) {
        std::string const error = CaughtErrorText(k.call);
        EXPECT_NE(error.find(std::string(residue.IdString()) + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(k.message), std::string::npos) << error;
        // Nothing is created before this loop, so the count must still be 0 after each refusal.
        EXPECT_EQ(residue.CountRotamers(), 0) << k.message;
    }
    EXPECT_NE(residue.CreateRotamer(0.5, leu, chi, sigma, 1), nullptr);
    // A top probability of 2 is accepted: the check asks for a finite number, not for one below 1.
    EXPECT_GT(residue.CreateDefaultRotamers(leu, -1, 2), 0);
    // The interaction graph is computed before the optimum is derived from it. A finite result
    // shows that the refused calls did no damage to the workspace.
    c.space->ComputeInteractionGraph(nullptr);
    EXPECT_TRUE(std::isfinite(c.space->DeriveOptimum(nullptr, nullptr)));
}

// An object holds at most 32767 rotamers: the call that would pass that raises an error
// text naming the object, and the count never wraps.
TEST(RotamerCreation, RotamerCountStopsAtItsLimit) {
    Crambin c;
    CResidue& residue = *c.residues[10];
    auto const gly = Type(ResidueType::GLY);
    // GLY has no chi angles, so null arrays are allowed. 32767 is the largest signed 16-bit value,
    // and this fills the residue exactly to it.
    for (int k = 0; k < 32767; ++k) residue.CreateRotamer(0.5, gly, nullptr, nullptr, 0);
    EXPECT_EQ(residue.CountRotamers(), 32767);
    std::string const limit = std::string(residue.IdString()) + " holds 32767 rotamers and cannot take 1 more: an "
                                                                 "object holds at most 32767";
    for (auto const& call : std::vector<std::function<void()>>{
             [&] { residue.CreateRotamer(0.5, gly, nullptr, nullptr, 0); },
             [&] { residue.CreateDefaultRotamers(gly, -1, -1); }}) {
        std::string const text = CaughtErrorText(call);
        EXPECT_EQ(text.rfind("\n\nError: " + limit + "\nfile \"Rotameric\"", 0), 0u) << text;
        EXPECT_FALSE(wstest::ShowsInternalCheck(text)) << text;
    }
    EXPECT_EQ(residue.CountRotamers(), 32767);
    // Indices start at 0, so 32766 is the last rotamer of a full residue.
    EXPECT_NE(residue.Rotamer(32766), nullptr);

    // CreateDefaultRotamers takes all of a bin or nothing.
    residue.EraseAllRotamers();
    auto const arg = Type(ResidueType::ARG);
    // A first run with cut-off 1 measures how many rotamers ARG's whole bin gives. They are erased
    // again before the real check.
    std::uint16_t const bin = residue.CreateDefaultRotamers(arg, 1, -1);
    ASSERT_GT(bin, 1);
    residue.EraseAllRotamers();
    // Leaves room for one rotamer fewer than the bin holds. With a bin of 81, 32687 are made, and
    // adding 81 would give 32768, one too many.
    for (int k = 0; k < 32767 - bin + 1; ++k) residue.CreateRotamer(0.5, gly, nullptr, nullptr, 0);
    EXPECT_NE(CaughtErrorText([&] { residue.CreateDefaultRotamers(arg, 1, -1); }).find("cannot take " + std::to_string(bin) + " more"),
              std::string::npos);
    // Some of the bin would still have fitted, so an unchanged count shows that the room is
    // checked before the first rotamer is added.
    EXPECT_EQ(residue.CountRotamers(), 32767 - bin + 1);
}

// Interface calls given a null array where they need values or room raise an error text
// naming their unit instead of crashing; a null array with a zero count is an empty one.
TEST(InterfaceCalls, NullArraysRaiseErrorTexts) {
    Crambin c;
    TUPEX::IConformationalSpace& ws = *c.space;
    TUPEX::IResidue& residue = *c.residues[10];
    TUPEX::RotLibEntry const entry{};
    // The unit is the name the error text gives after the word file. It tells which part of the
    // library refused the call.
    struct Case {
        char const* name;
        std::function<void()> call;
        char const* unit;
    };
    Case const cases[] = {
        {"SetRotInfo", [] { TUPEX::SetRotInfo(nullptr, 1.0, Type(ResidueType::ALA), nullptr, nullptr, 0); },
         "Tupex4_DLL"},
        {"MakeRotamersInfo", [&] { TUPEX::MakeRotamersInfo(nullptr, entry, false, false, false); }, "Tupex4_DLL"},
        {"AddFrameAtoms", [&] { ws.AddFrameAtoms(2, nullptr, 0); }, "Space"},
        {"WriteGraphFiles", [&] { ws.WriteGraphFiles(nullptr, nullptr); }, "Space"},
        {"WriteGraphFiles without classes", [&] { ws.WriteGraphFiles(stdout, nullptr); }, "Space"},
        {"SetCrystalCellClosure", [&] { ws.SetCrystalCellClosure(1, nullptr); }, "Space"},
        {"UseCrystalClosureSymmetry", [&] { ws.UseCrystalClosureSymmetry(nullptr, nullptr, "P 1"); }, "Space"},
        {"ReadRotamerLibrary", [&] { residue.ReadRotamerLibrary(nullptr, Type(ResidueType::LEU), 0.9f); }, "Residue"},
        {"GetStandardRotamers", [&] { residue.GetStandardRotamers(nullptr, Type(ResidueType::LEU), 0.9f, false); },
         "Residue"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const text = CaughtErrorText(c.call);
        EXPECT_NE(text.find("Error: Null pointer argument\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("file \"") + c.unit + "\""), std::string::npos) << text;
        EXPECT_FALSE(wstest::ShowsInternalCheck(text)) << text;
    }
    EXPECT_EQ(ws.CountObjects(TUPEX::FRAME_ATOMS), 0u);

    // A type code that names no amino acid is refused naming the call.
    TUPEX::ResRotInfo out[8];
    // 20 is the first code above the valid range and -5 lies below it.
    for (signed char const code : {static_cast<signed char>(20), static_cast<signed char>(-5)}) {
        TUPEX::RotLibEntry bad{};
        bad.type.Code = code;
        std::string const text = CaughtErrorText([&] { TUPEX::MakeRotamersInfo(out, bad, false, false, false); });
        // to_string promotes the signed char to int, so the text holds the number and not a
        // character.
        EXPECT_NE(text.find("Error: Invalid aminoacid type code " + std::to_string(code) +
                            ": MakeRotamersInfo takes a type code from 0 to 19\n"),
                  std::string::npos)
            << text;
        EXPECT_FALSE(wstest::ShowsInternalCheck(text)) << text;
    }

    // Nothing asked for: a null array with a zero count.
    EXPECT_EQ(CaughtErrorText([&] { EXPECT_NE(ws.AddFrameAtoms(0, nullptr, 0), nullptr); }), "");
    EXPECT_EQ(CaughtErrorText([&] { ws.SetCrystalCellClosure(0, nullptr); }), "");
}

// Values that are not finite numbers are refused at the call that takes them, naming the
// call and the entry, and nothing is added: a frame atom's coordinates and charge, a
// closure movement's angles and translation, and a frame beyond the atom count the
// workspace can hold.
TEST(InterfaceCalls, NonFiniteValuesAreRefusedNamingTheCall) {
    Crambin c;
    TUPEX::IConformationalSpace& ws = *c.space;
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // Builds an atom that differs only in x and charge, so a refusal can come from nothing but the
    // value under test.
    auto const atom = [](double x, float charge) { return TUPEX::AtomInfo{x, 0.0, 0.0, charge, 6, " C  "}; };
    TUPEX::AtomInfo const good = atom(1.0, 0.0f);
    // One atom more than a frame holds. The atoms themselves are valid, so the count is the only
    // reason to refuse them.
    std::vector<TUPEX::AtomInfo> const too_many(32768, good);
    struct Case {
        char const* name;
        std::function<void()> call;
        char const* says;
    };
    Case const cases[] = {
        {"NaN coordinate", [&] { TUPEX::AtomInfo const a[] = {good, atom(nan, 0.0f)}; ws.AddFrameAtoms(2, a, 0); },
         "AddFrameAtoms: atom 2 has a coordinate that is not a finite number"},
        {"infinite coordinate", [&] { TUPEX::AtomInfo const a = atom(inf, 0.0f); ws.AddFrameAtoms(1, &a, 0); },
         "AddFrameAtoms: atom 1 has a coordinate that is not a finite number"},
        {"NaN charge", [&] { TUPEX::AtomInfo const a = atom(1.0, std::nanf("")); ws.AddFrameAtoms(1, &a, 0); },
         "AddFrameAtoms: atom 1 has a charge that is not a finite number"},
        {"too many atoms", [&] { ws.AddFrameAtoms(32768, too_many.data(), 0); },
         "AddFrameAtoms: 32768 atoms; a frame holds at most 32767 atoms"},
        {"NaN angle",
         [&] {
             // The first movement is valid and the second is not, so the message must say movement
             // 2, counting from 1, and the valid one must not be kept.
             TUPEX::Movement3D const m[] = {{{0, 0, 0}, {10, 0, 0}}, {{nan, 0, 0}, {0, 0, 0}}};
             ws.SetCrystalCellClosure(2, m);
         },
         "SetCrystalCellClosure: movement 2 has a value that is not a finite number"},
        {"infinite translation",
         [&] {
             TUPEX::Movement3D const m{{0, 0, 0}, {0, 0, inf}};
             ws.SetCrystalCellClosure(1, &m);
         },
         "SetCrystalCellClosure: movement 1 has a value that is not a finite number"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const text = CaughtErrorText(c.call);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_FALSE(wstest::ShowsInternalCheck(text)) << text;
    }
    // The case with a good atom followed by a bad one also counts here: a frame is added whole or
    // not at all.
    EXPECT_EQ(ws.CountObjects(TUPEX::FRAME_ATOMS), 0u);
    // The closure list was left empty, so it can still be filled.
    TUPEX::Movement3D const shift{{0, 0, 0}, {30, 0, 0}};
    EXPECT_EQ(CaughtErrorText([&] { ws.SetCrystalCellClosure(1, &shift); }), "");
}

}  // namespace
