#include "PdbLines.h"
#include "pdbIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

using Chemistry::pdbData;
using ResidueID = pdbData::ResidueID;

std::string const kLine =
    "ATOM    145  CA  LYS A  20      10.123 -11.456  12.789  0.50 35.20           C  \n";

std::string Text(ResidueID const& id) {
    std::ostringstream out;
    out << id;
    return out.str();
}

std::string Written(pdbData::PDB_RECORD const& record) {
    std::ostringstream out;
    out << record;
    return out.str();
}

TEST(ResidueId, TextOrderAndPackedForm) {
    EXPECT_EQ(Text(ResidueID('A', 7, ' ')), "A   7 ");
    EXPECT_LT(ResidueID('A', -1, ' '), ResidueID('A', 0, ' '));
    EXPECT_LT(ResidueID('A', 5, ' '), ResidueID('A', 5, 'A'));
    EXPECT_LT(ResidueID('A', 900, ' '), ResidueID('B', -5, ' '));
    EXPECT_EQ(ResidueID('A', 5, 'A') - ResidueID('A', 5, ' '), 1);
    EXPECT_EQ(ResidueID('A', 4, 'Z') - ResidueID('A', 5, ' '), -2);
    EXPECT_EQ(ResidueID('B', 0, ' ') - ResidueID('A', 5, ' '), 3);
    EXPECT_EQ(ResidueID('A', -1, ' ').HashCode(), 0x41FFFF20u);
    EXPECT_EQ(ResidueID(0x41FFFF20u), ResidueID('A', -1, ' '));
    EXPECT_EQ(ResidueID().HashCode(), 0u);
}

TEST(AtomRecord, StandardLineReadAndWrittenBack) {
    pdbData::ATOM record;
    ASSERT_TRUE(record.Read(kLine.c_str()));
    EXPECT_EQ(record.serial, 145);
    EXPECT_STREQ(record.name, " CA ");
    EXPECT_STREQ(record.resName, "LYS");
    EXPECT_EQ(record.res_pos, ResidueID('A', 20, ' '));
    EXPECT_FLOAT_EQ(record.y, -11.456f);
    EXPECT_FLOAT_EQ(record.occupancy, 0.5f);
    EXPECT_STREQ(record.element, " C");
    EXPECT_STREQ(record.charge, "  ");
    EXPECT_EQ(Written(record), kLine);

    // CR LF ends the line like LF.
    pdbData::ATOM crlf;
    ASSERT_TRUE(crlf.Read((kLine.substr(0, kLine.size() - 1) + "\r\n").c_str()));
    EXPECT_STREQ(crlf.charge, "  ");
    EXPECT_EQ(Written(crlf), kLine);
}

TEST(AtomRecord, LineLengthThresholds) {
    testing::internal::CaptureStderr();
    pdbData::ATOM shortest;
    EXPECT_FALSE(shortest.Read((kLine.substr(0, 52) + "\n").c_str()));  // 53 with the line end
    pdbData::ATOM coordinatesOnly;
    EXPECT_TRUE(coordinatesOnly.Read((kLine.substr(0, 53) + "\n").c_str()));
    EXPECT_TRUE(std::isnan(coordinatesOnly.occupancy));
    EXPECT_FLOAT_EQ(coordinatesOnly.z, 12.78f);
    pdbData::ATOM toColumn78;
    EXPECT_TRUE(toColumn78.Read((kLine.substr(0, 78) + "\n").c_str()));
    EXPECT_STREQ(toColumn78.element, " C");
    EXPECT_STREQ(toColumn78.charge, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    std::string const extra(150, 'x');
    std::string const longLine = kLine.substr(0, 80) + extra + "\n";
    testing::internal::CaptureStderr();
    pdbData::ATOM tooLong;
    EXPECT_TRUE(tooLong.Read(longLine.c_str()));
    EXPECT_EQ(std::string(tooLong.extraText), std::string(141, 'x'));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: The following PDB ATOM record is too long. Symbols after 220'th position will be "
              "ignored:\n" + longLine + "\n");
}

TEST(AtomRecord, MalformedAndSupplementaryWarnings) {
    std::string letters = kLine;
    letters.replace(30, 8, "  abcdef");
    testing::internal::CaptureStderr();
    pdbData::ATOM malformed;
    EXPECT_FALSE(malformed.Read(letters.c_str()));
    EXPECT_TRUE(std::isnan(malformed.x));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: The following PDB ATOM record is malformed and will be ignored:\n" + letters + "\n");

    std::string blankTemperature = kLine;
    blankTemperature.replace(60, 6, "      ");
    testing::internal::CaptureStderr();
    pdbData::ATOM supplementary;
    EXPECT_TRUE(supplementary.Read(blankTemperature.c_str()));
    EXPECT_FLOAT_EQ(supplementary.occupancy, 0.5f);
    EXPECT_TRUE(std::isnan(supplementary.tempFactor));
    EXPECT_STREQ(supplementary.element, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: The following PDB ATOM record is malformed in the supplementry section:\n" +
                  blankTemperature + "\n");
}

TEST(AtomRecord, TouchingFieldsAreCutToTheirColumns) {
    std::string touching = kLine;
    touching.replace(54, 12, "  1.00100.00");
    touching.replace(30, 24, "-100.123-200.456-300.789");
    pdbData::ATOM record;
    ASSERT_TRUE(record.Read(touching.c_str()));
    EXPECT_FLOAT_EQ(record.x, -100.123f);
    EXPECT_FLOAT_EQ(record.y, -200.456f);
    EXPECT_FLOAT_EQ(record.z, -300.789f);
    EXPECT_FLOAT_EQ(record.occupancy, 1.0f);
    EXPECT_FLOAT_EQ(record.tempFactor, 100.0f);
    EXPECT_EQ(Written(record), touching);
}

TEST(AtomRecord, WrittenForms) {
    pdbData::ATOM record;
    record.Read(kLine.c_str());
    record.serial = 123456;
    std::string const big = Written(record);
    EXPECT_EQ(big.substr(0, 12), "ATOM     -1 ");

    record.serial = 145;
    record.isHetatm = true;
    std::string const het = Written(record);
    EXPECT_EQ(het.size(), kLine.size());
    EXPECT_EQ(het.substr(0, 6), "HETATM");
    EXPECT_EQ(het.substr(6), kLine.substr(6));

    record.isHetatm = false;
    record.occupancy = record.tempFactor = std::nanf("");
    std::string const blank = Written(record);
    EXPECT_EQ(blank.substr(54, 12), std::string(12, ' '));
    EXPECT_EQ(blank.substr(76, 2), " C");

    char position[32];
    EXPECT_EQ(record.WritePosition(position), 15);
    EXPECT_STREQ(position, " CA  LYS A  20 ");
}

TEST(CrystalRecords, CellAndScaleRows) {
    pdbData::CRYST1 cell;
    ASSERT_TRUE(cell.Read("CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 21 21 21    8          \n"));
    EXPECT_STREQ(cell.group, "P 21 21 21");
    EXPECT_EQ(cell.z, 8);
    EXPECT_DOUBLE_EQ(cell.b, 58.7);
    char line[128];
    EXPECT_EQ(cell.Write(line), 70);
    EXPECT_STREQ(line, "CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 21 21 21    8");

    pdbData::CRYST1 ending;
    ASSERT_TRUE(ending.Read("CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 1 21 1\r\n"));
    EXPECT_STREQ(ending.group, "P 1 21 1");
    pdbData::CRYST1 missing;
    EXPECT_FALSE(missing.Read("CRYST1   52.030   58.700   61.190  90.00  90.00\n"));
    EXPECT_STREQ(missing.group, "");

    pdbData::SCALE row;
    std::string const scale = "SCALE2      0.000000  0.017036  0.000000       -0.12300                         \n";
    ASSERT_TRUE(row.Read(scale.c_str()));
    EXPECT_EQ(row.n, 2);
    EXPECT_DOUBLE_EQ(row.s[1], 0.017036);
    EXPECT_DOUBLE_EQ(row.u, -0.123);
    EXPECT_EQ(row.Write(line), 55);
    EXPECT_EQ(std::string(line), scale.substr(0, 55));

    pdbData::SCALE three;
    EXPECT_FALSE(three.Read("SCALE3      0.000000  0.000000  0.016342\n"));
    EXPECT_EQ(three.n, 255);
    EXPECT_TRUE(std::isnan(three.u));
}

// Cell lengths and scale values as large as a double can be still read, and their lines
// are written whole.
TEST(CrystalRecords, HugeNumbersAreWrittenWhole) {
    pdbData::CrystalInfo crystal;
    ASSERT_TRUE(crystal.cryst.Read("CRYST1    1e308   18.650   22.520  90.00  90.77  90.00 P 1 21 1      2\n"));
    ASSERT_TRUE(crystal.scale[0].Read("SCALE1     -1e308  0.000000  0.000328        0.00000\n"));
    std::FILE* const file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    crystal.Write(file);
    std::rewind(file);
    std::string written;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) written += static_cast<char>(c);
    std::fclose(file);

    char digits[400];
    std::snprintf(digits, sizeof digits, "%9.3f", 1e308);
    std::string const cell = std::string("CRYST1") + digits + "   18.650   22.520  90.00  90.77  90.00 P 1 21 1      2\n";
    std::snprintf(digits, sizeof digits, "%10.6f", -1e308);
    std::string const row = std::string("SCALE1    ") + digits + "  0.000000  0.000328        0.00000\n";
    EXPECT_EQ(written, cell + row);
}

}  // namespace
