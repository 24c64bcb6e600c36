/*
 * Checks the single rotamer record: its packed bytes, the conversion between stored integers and
 * angles, its text and hex forms, and the distance between two records. Text tests pass a line,
 * written out or built by RecordLine, to RotamerInfo::Read, mostly through ReadLine, and compare
 * the stored fields with numbers worked out from that line. Refusals are checked by searching the
 * text that CaughtErrorText returns, so the exact spelling of the messages matters here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "RotLibRecord.h"
#include "RotLibTestSupport.h"

namespace {

using Chemistry::ResidueType;

// A real LEU record of the bin phi -60, psi -40.
constexpr char kLeuLine[] =
    "LEU  -60  -40     0   3  2  0  0  0.598099   -69.4  172.3    0.0    0.0     6.9    7.9"
    "    0.0    0.0";

// Passes null for both angle outputs, so a test that needs the line's own phi and psi calls Read
// directly. An error from Read passes through to the caller's CaughtErrorText.
RotamerInfo ReadLine(std::string const& line) {
    RotamerInfo record;
    record.Read(line.c_str(), nullptr, nullptr);
    return record;
}

TEST(RotamerRecord, LayoutProbeHasTheFileBytes) {
    unsigned char const expected[28] = {0xe4, 0xd6, 0x7c, 0xbf, 0x87, 0xa9, 0xcb, 0xfe, 0xd2, 0x9c,
                                        0x1c, 0x00, 0x5b, 0x05, 0xcd, 0xf3, 0xe6, 0x02, 0xb7, 0x09,
                                        0xfb, 0xf9, 0xb5, 0x01, 0x2d, 0x17, 0x11, 0xef};
    RotamerInfo const& probe = RotamerInfo::MemLayoutCheckVal();
    // The raw comparison makes field order, packing and byte order part of the check; the
    // accessors below must then find their values in the same bytes.
    EXPECT_EQ(std::memcmp(&probe, expected, sizeof expected), 0);
    EXPECT_EQ(probe.Id(), 0xfecba987u);
    EXPECT_EQ(probe.bin(), 1234);
    EXPECT_EQ(probe.residueType(), 19);
    EXPECT_EQ(&probe, &RotamerInfo::MemLayoutCheckVal());
}

TEST(RotamerRecord, BinAnglesAndUndefinedChis) {
    RotamerInfo record;
    record.setResidueType(ResidueType::LEU);
    // 655 = 18 * 36 + 7: phi index 18 is 180 degrees, given as -180, and psi index 7 is 70.
    record.setBin(655);
    // Angles and sigmas are stored in tenths of a degree, so 600 reads back as 60.0 and 87 as 8.7.
    record.chi[0] = 600;
    record.chi[2] = 450;  // beyond LEU's two chis
    record.sigma[1] = 87;
    EXPECT_EQ(record.Phi(), -180);
    EXPECT_EQ(record.Psi(), 70);
    EXPECT_EQ(record.aaCode(), ResidueType::LEU);
    EXPECT_DOUBLE_EQ(record.Chi(0), 60.0);
    EXPECT_DOUBLE_EQ(record.Sigma(1), 8.7);
    // The residue type decides which dihedrals exist: chi[2] holds 450, yet the accessor gives NaN
    // for LEU.
    EXPECT_TRUE(std::isnan(record.Chi(2)));
    EXPECT_TRUE(std::isnan(record.Sigma(2)));
}

TEST(RotamerRecord, IdOrdersByHighestRotamerNumberFirst) {
    RotamerInfo a;
    RotamerInfo b;
    // r1 is the lowest byte of the id and r4 the highest, so r4 = 1 outranks r1 = 255 in the
    // order.
    a.setId(0x000000ffu);
    b.setId(0x01000000u);
    EXPECT_EQ(a.r1, 255);
    EXPECT_EQ(b.r4, 1);
    EXPECT_TRUE(RotamerInfo::IndexLess(a, b));
    EXPECT_FALSE(RotamerInfo::IndexLess(b, a));
}

TEST(RotamerRecord, NearestBinIndex) {
    // Halfway angles go to the bin above (175.0 to 18, -175.0 to 19, 5.0 to 1, 355.0 to 0), except
    // -5.0, which stays in 35. Equal directions written a full turn apart can therefore differ.
    struct Case {
        double angle;
        int index;
    } const cases[] = {{180.0, 18}, {-180.0, 18}, {175.0, 18},  {-175.0, 19}, {-175.01, 18},
                       {174.99, 17}, {-4.99, 0},   {-5.0, 35},   {-5.01, 35},  {5.0, 1},
                       {0.0, 0},     {355.0, 0},   {720.0, 0}};
    for (Case const& c : cases) EXPECT_EQ(Chemistry::NearestBinIndex(c.angle), c.index) << c.angle;
}

TEST(RotamerRecord, NonFiniteBackboneAngleIsRefused) {
    for (double angle : {NAN, INFINITY, -INFINITY})
        EXPECT_NE(CaughtErrorText([&] { Chemistry::NearestBinIndex(angle); }).find("Backbone angle is undefined"),
                  std::string::npos);
}

TEST(RotamerRecord, CountRotamersReachesTheCut) {
    RotamerInfo records[3];
    records[0].probability = 0.6f;
    records[1].probability = 0.3f;
    records[2].probability = 0.1f;
    EXPECT_EQ(count_rotamers(records, 0.0), 0);
    EXPECT_EQ(count_rotamers(records, NAN), 0);
    EXPECT_EQ(count_rotamers(records, 0.5), 1);
    // The cut equals the running sum of the first two exactly, which pins that reaching it is
    // enough and no third record is taken.
    EXPECT_EQ(count_rotamers(records, double{0.6f} + double{0.3f}), 2);
    EXPECT_EQ(count_rotamers(records, 0.95), 3);
}

TEST(RotamerRecord, LibraryDihedralsCountHydroxyls) {
    EXPECT_EQ(NumberOfRotLibDihedrals(ResidueType::ARG), 4);
    // Serine has one heavy-atom side-chain dihedral and tyrosine two; the turn of the hydroxyl
    // hydrogen adds one to each.
    EXPECT_EQ(NumberOfRotLibDihedrals(ResidueType::SER), 2);
    EXPECT_EQ(NumberOfRotLibDihedrals(ResidueType::TYR), 3);
    EXPECT_EQ(NumberOfRotLibDihedrals(ResidueType::GLY), 0);
}

TEST(RotamerRecordText, ReadsEveryField) {
    short phi = 0;
    short psi = 0;
    RotamerInfo record;
    ResidueType const type = record.Read(kLeuLine, &phi, &psi);
    EXPECT_EQ(type.Code, ResidueType::LEU);
    EXPECT_EQ(phi, -60);
    EXPECT_EQ(psi, -40);
    // -60 is 300 degrees, index 30, and -40 is 320, index 32, which gives bin 1112.
    EXPECT_EQ(record.bin(), 30 * 36 + 32);
    EXPECT_EQ(record.Id(), 0x00000203u);
    EXPECT_FLOAT_EQ(record.probability, 0.598099f);
    EXPECT_EQ(record.chi[0], -694);
    EXPECT_EQ(record.chi[1], 1723);
    EXPECT_EQ(record.sigma[0], 69);
    EXPECT_EQ(record.sigma[1], 79);
}

// Reading a line rounds down, unlike NearestBinIndex: 5 goes to bin 0 here but to index 1 there,
// and 359 goes to 350, that is -10.
TEST(RotamerRecordText, BinOfTheLineIsTheBinAtOrBelowItsAngles) {
    struct Case {
        int phi;
        int expected_phi;
    } const cases[] = {{-180, -180}, {-175, -180}, {359, -10}, {360, 0}, {5, 0}, {-5, -10}};
    for (Case const& c : cases) {
        RotamerInfo const record = ReadLine(RecordLine("VAL", c.phi, 0, 1, 0, 1.0, 60.0));
        EXPECT_EQ(record.Phi(), c.expected_phi) << c.phi;
    }
}

TEST(RotamerRecordText, WritesTheLineItReads) {
    RotamerInfo const record = ReadLine(kLeuLine);
    char text[256];
    // The returned length leaves out the terminating zero, and no newline is written.
    EXPECT_EQ(record.WriteAsText(text), 100);
    EXPECT_STREQ(text, kLeuLine);
}

TEST(RotamerRecordText, RotamerNumberAbove127IsWrittenSignedAndReadBack) {
    RotamerInfo record = ReadLine(kLeuLine);
    // The number is written as a signed byte, 200 - 256 = -56, which is wider than its
    // two-character column and shifts the rest of the line by one. Reading takes -56 back into the
    // byte as 200.
    record.r1 = 200;
    char text[256];
    record.WriteAsText(text);
    EXPECT_EQ(std::string(text).substr(0, 28), "LEU  -60  -40     0  -56  2 ");
    EXPECT_EQ(ReadLine(text).r1, 200);
}

TEST(RotamerRecordText, MalformedLinesAreRefused) {
    // Replaces the three-letter name with a four-letter one and keeps the rest of a good line.
    std::string const longName = std::string("ARGX") + (kLeuLine + 3);
    for (std::string const& line : {std::string(), std::string("\n"), longName,
                                    std::string("LEU  -60  -40     0   3  2  0  0  0.5\n")}) {
        std::string const error = CaughtErrorText([&] { ReadLine(line); });
        EXPECT_NE(error.find("Failed to parse line from rotamer library\n" + line),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("Assertion of \"fields_read == 17\" faild."), std::string::npos);
    }
    // This line has all 17 fields, so it passes the field count and fails at the residue name
    // instead.
    EXPECT_NE(CaughtErrorText([] { ReadLine(std::string("XYZ") + (kLeuLine + 3)); })
                  .find("XYZ is unknoun aminoacid type"),
              std::string::npos);
}

TEST(RotamerRecordText, AngleBeyondSixteenBitTenthsIsRefused) {
    // 3276.8 is 32768 tenths, one above the largest signed 16-bit value, and -3276.9 is one below
    // the smallest.
    for (double chi : {3276.8, -3276.9, 4000.0}) {
        std::string const line = RecordLine("VAL", 0, 0, 1, 0, 1.0, chi);
        EXPECT_NE(CaughtErrorText([&] { ReadLine(line); }).find("Angle out of range"), std::string::npos)
            << chi;
    }
    EXPECT_EQ(ReadLine(RecordLine("VAL", 0, 0, 1, 0, 1.0, 3276.7)).chi[0], 32767);
}

TEST(RotamerRecordText, HexFormWritesZeroWordsAsTenZeros) {
    RotamerInfo record;
    record.probability = 1.0f;
    record.setResidueType(ResidueType::ARG);
    record.setId(0x01020301u);
    record.chi[0] = -1;
    char text[80];
    // Seven words of ten characters and six commas make 76. Zero words lose their 0x prefix, as
    // with printf's %#010x.
    EXPECT_EQ(record.WriteAsHex(text), 76);
    EXPECT_STREQ(text,
                 "0x3f800000,0x01020301,0000000000,0x0000ffff,0000000000,0000000000,0000000000");
}

TEST(RotamerRecordDistance, FoldsFullTurnsAndSymmetricHalfTurns) {
    auto record = [](char const* name, double chi1, double chi2) {
        return ReadLine(RecordLine(name, 0, 0, 1, 1, 1.0, chi1, chi2));
    };
    // 170 and -170 differ by 340, which folds to 360 - 340 = 20.
    RotamerInfo const lys_a = record("LYS", 170, 60);
    RotamerInfo const lys_b = record("LYS", -170, 60);
    EXPECT_NEAR(lys_a.ChiDistance(&lys_b), 20.0, 1e-4);

    // The two carboxylate oxygens of ASP are equivalent, so a half turn of chi2 counts as no
    // change; in ASN the ends are O and N, and the full 180 remains.
    RotamerInfo const asp_a = record("ASP", -60, 10);
    RotamerInfo const asp_b = record("ASP", -60, -170);
    EXPECT_NEAR(asp_a.ChiDistance(&asp_b), 0.0, 1e-4);

    RotamerInfo const asn_a = record("ASN", -60, 10);
    RotamerInfo const asn_b = record("ASN", -60, -170);
    EXPECT_NEAR(asn_a.ChiDistance(&asn_b), 180.0, 1e-4);

    // ALA has no chi angles, so the different numbers in the line must not count.
    RotamerInfo const ala_a = record("ALA", 10, 20);
    RotamerInfo const ala_b = record("ALA", 50, 90);
    EXPECT_EQ(ala_a.ChiDistance(&ala_b), 0.0);

    RotamerInfo const arg = record("ARG", 170, 60);
    std::string const error = CaughtErrorText([&] { arg.ChiDistance(&lys_a); });
    EXPECT_NE(error.find("Amino-acid types don't match"), std::string::npos);
    EXPECT_NE(error.find("this->aaCode() == rotamer->aaCode()"), std::string::npos);
}

}  // namespace
