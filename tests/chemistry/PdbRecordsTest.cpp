/*
 * Checks single PDB records: how a text line becomes fields, which lines are refused or taken in
 * part, and how the fields are written back. Many tests copy one good line, replace a field by its
 * column offset and read the result, then compare fields, warnings on stderr, or the line written
 * again. Reading reports trouble by its return value and a warning, or through a fault string the
 * caller passes; writing an atom throws a C string when a value does not fit. Absent numbers are
 * held as NaN. Residue identifiers, the CRYST1 cell and SCALE rows are covered in the same way.
 */
#include "CommaLocale.h"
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

// 80 columns and a line end. The tests replace fields by offsets from 0, one less than the PDB
// column: 22 is the residue number, 30 is x, 54 the occupancy, 60 the temperature factor and 76
// the element. A replacement must be as long as what it replaces, or the later fields shift.
std::string const kLine =
    "ATOM    145  CA  LYS A  20      10.123 -11.456  12.789  0.50 35.20           C  \n";

std::string Text(ResidueID const& id) {
    std::ostringstream out;
    out << id;
    return out.str();
}

// Throws a C string when a field of the record does not fit its columns, so callers that expect
// this must catch it.
std::string Written(pdbData::PDB_RECORD const& record) {
    std::ostringstream out;
    out << record;
    return out.str();
}

TEST(ResidueId, TextOrderAndPackedForm) {
    EXPECT_EQ(Text(ResidueID('A', 7, ' ')), "A   7 ");
    // The order goes by chain, then by signed number, then by insertion code: A 900 comes before B
    // -5.
    EXPECT_LT(ResidueID('A', -1, ' '), ResidueID('A', 0, ' '));
    EXPECT_LT(ResidueID('A', 5, ' '), ResidueID('A', 5, 'A'));
    EXPECT_LT(ResidueID('A', 900, ' '), ResidueID('B', -5, ' '));
    // The difference tells where two identifiers part, not how far: 1 for the insertion code, 2
    // for the number, 3 for the chain, with the sign giving the direction. So 4Z minus 5 is -2,
    // although Z is the greater insertion code.
    EXPECT_EQ(ResidueID('A', 5, 'A') - ResidueID('A', 5, ' '), 1);
    EXPECT_EQ(ResidueID('A', 4, 'Z') - ResidueID('A', 5, ' '), -2);
    EXPECT_EQ(ResidueID('B', 0, ' ') - ResidueID('A', 5, ' '), 3);
    // The code packs the chain in the top byte, the number in 16 bits and the insertion code in
    // the lowest byte: 'A' is 41, -1 is FFFF and a blank is 20. The constructor from a number
    // undoes this.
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
    // The charge ends the line, so a CR taken for text would show up here. The record is written
    // back with a plain LF.
    EXPECT_STREQ(crlf.charge, "  ");
    EXPECT_EQ(Written(crlf), kLine);
}

TEST(AtomRecord, LineLengthThresholds) {
    testing::internal::CaptureStderr();
    pdbData::ATOM shortest;
    // A line that stops before the coordinates are complete is refused without a warning: the
    // capture around these three reads must stay empty.
    EXPECT_FALSE(shortest.Read((kLine.substr(0, 52) + "\n").c_str()));  // 53 with the line end
    pdbData::ATOM coordinatesOnly;
    EXPECT_TRUE(coordinatesOnly.Read((kLine.substr(0, 53) + "\n").c_str()));
    EXPECT_TRUE(std::isnan(coordinatesOnly.occupancy));
    // With 53 columns the last digit of z is cut off, and 12.789 is read as 12.78.
    EXPECT_FLOAT_EQ(coordinatesOnly.z, 12.78f);
    pdbData::ATOM toColumn78;
    EXPECT_TRUE(toColumn78.Read((kLine.substr(0, 78) + "\n").c_str()));
    EXPECT_STREQ(toColumn78.element, " C");
    // A column missing from the line gives an empty string, whereas blanks in the line give
    // blanks, as in the test above.
    EXPECT_STREQ(toColumn78.charge, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    std::string const extra(150, 'x');
    std::string const longLine = kLine.substr(0, 80) + extra + "\n";
    testing::internal::CaptureStderr();
    pdbData::ATOM tooLong;
    EXPECT_TRUE(tooLong.Read(longLine.c_str()));
    // Of the 150 extra characters 141 are kept. The line is still accepted, and the warning quotes
    // it in full.
    EXPECT_EQ(std::string(tooLong.extraText), std::string(141, 'x'));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: input: The following PDB ATOM record is too long. Symbols after 220'th position will be "
              "ignored:\n" + longLine + "\n");
}

TEST(AtomRecord, MalformedAndSupplementaryWarnings) {
    // Bad coordinates cost the whole record, since an atom without a position is of no use; bad
    // occupancy or temperature factor, further down, costs just the supplementary fields.
    std::string letters = kLine;
    letters.replace(30, 8, "  abcdef");
    testing::internal::CaptureStderr();
    pdbData::ATOM malformed;
    EXPECT_FALSE(malformed.Read(letters.c_str()));
    EXPECT_TRUE(std::isnan(malformed.x));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: input: The following PDB ATOM record is malformed and will be ignored:\n" + letters + "\n");
    // A line of a file is named by the file and its number.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(malformed.Read(letters.c_str(), nullptr, pdbData::LineOrigin{"in.pdb", 7}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: file \"in.pdb\", line 7: The following PDB ATOM record is malformed and will be ignored:\n" +
                  letters + "\n");

    // A blank temperature factor is absent, as this program writes it.
    std::string blankTemperature = kLine;
    blankTemperature.replace(60, 6, "      ");
    testing::internal::CaptureStderr();
    pdbData::ATOM absent;
    EXPECT_TRUE(absent.Read(blankTemperature.c_str()));
    EXPECT_FLOAT_EQ(absent.occupancy, 0.5f);
    EXPECT_TRUE(std::isnan(absent.tempFactor));
    EXPECT_STREQ(absent.element, " C");
    EXPECT_EQ(Written(absent), blankTemperature);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A decimal comma, a trailing letter and the word nan are all refused as numbers. One bad
    // factor drops the whole section: the occupancy, a valid 0.50 in this line, becomes NaN and
    // the element stays empty.
    for (char const* factor : {"  35,2", " 35.2x", "   nan"}) {
        std::string text = kLine;
        text.replace(60, 6, factor);
        testing::internal::CaptureStderr();
        pdbData::ATOM supplementary;
        EXPECT_TRUE(supplementary.Read(text.c_str()));
        EXPECT_TRUE(std::isnan(supplementary.occupancy));
        EXPECT_TRUE(std::isnan(supplementary.tempFactor));
        EXPECT_STREQ(supplementary.element, "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "\nWarning: input: The following PDB ATOM record is malformed in the supplementry section:\n" + text +
                      "Its temperature factor (columns 61-66) is not a number: the atom is kept, without an "
                      "occupancy and a temperature factor\n");
    }
}

// Residue numbers are plain decimal numbers; a hybrid-36 number ("A000", as files of more
// than 9999 residues hold) is given to the caller with its reason, or reported when no
// caller takes it.
TEST(AtomRecord, ResidueNumbersThatAreNoDecimalNumbersAreNamed) {
    // Besides a hybrid-36 number and a blank field these are forms that a general number parser
    // could accept in whole or in part, such as 1e2 or 0x1.
    for (char const* number : {"A000", "    ", "1e2 ", " 0x1", "12.5"}) {
        std::string text = kLine;
        text.replace(22, 4, number);
        std::string fault;
        pdbData::ATOM record;
        // With a fault to fill, the caller decides: the rest of the record is read.
        EXPECT_TRUE(record.Read(text.c_str(), &fault)) << number;
        EXPECT_EQ(fault, std::string("the residue number in columns 23-26, '") + number +
                             "', is not a decimal number from -999 to 9999 (hybrid-36 numbers such as A000 are not read)");
        // The number falls back to 0 and the fields on both sides of it are still read, so the
        // caller must look at the fault and not rely on the return value.
        EXPECT_EQ(record.res_pos.resSeq, 0);
        EXPECT_EQ(std::string(record.name), std::string(kLine, 12, 4));
        EXPECT_FLOAT_EQ(record.z, std::stof(kLine.substr(46, 8)));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(record.Read(text.c_str()));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("and will be ignored"), std::string::npos);
    }
    // The lowest number that fits: a sign and three digits fill the four columns.
    std::string lowest = kLine;
    lowest.replace(22, 4, "-999");
    pdbData::ATOM record;
    ASSERT_TRUE(record.Read(lowest.c_str()));
    EXPECT_EQ(Written(record), lowest);
}

// Every field is written into its own columns, or the record is not written: a value the
// columns cannot hold raises an error naming the atom and the limit.
TEST(AtomRecord, ValuesThatDoNotFitTheirColumnsAreNeverWritten) {
    pdbData::ATOM record;
    ASSERT_TRUE(record.Read(kLine.c_str()));
    // -999.9995 lies above -1000 but rounds to -1000.000, nine characters for eight columns, so
    // the limit has to hold for the rounded value. 10000.000 is nine characters too, and NaN has
    // no coordinate to write.
    for (float x : {-999.9995f, -1000.2f, 10000.0f, std::nanf("")}) {
        record.x = x;
        // Turns the thrown text into a string. If nothing is thrown the string is empty, and the
        // searches below fail.
        std::string const error = [&] {
            try {
                Written(record);
            } catch (char const* text) {
                return std::string(text);
            }
            return std::string();
        }();
        EXPECT_NE(error.find("Atom \" CA \" of residue A  20  lies at x = "), std::string::npos) << error;
        EXPECT_NE(error.find("which the PDB format cannot hold: coordinates must lie from -999.999 to 9999.999"),
                  std::string::npos)
            << error;
    }
    record.x = -999.999f;
    EXPECT_EQ(Written(record).substr(30, 8), "-999.999");

    // Occupancy and temperature factor keep their columns with fewer decimals where needed.
    record.occupancy = 12345.6f;
    record.tempFactor = -99999.0f;
    std::string const factors = Written(record);
    // Each factor has six columns. 12345.60 would need eight characters and is written as 12346
    // without decimals; -99999 fills its field exactly.
    EXPECT_EQ(factors.substr(54, 12), " 12346-99999");
    EXPECT_EQ(factors.size(), kLine.size());
    // Eight digits do not fit even without decimals.
    record.tempFactor = 1e7f;
    EXPECT_THROW(Written(record), char const*);

    // The temperature factor is made writable again first, so that the five-digit residue number
    // alone can cause the next error.
    record.tempFactor = 0;
    record.res_pos.resSeq = 10000;
    EXPECT_THROW(Written(record), char const*);
}

// A client's comma-decimal locale changes neither what a line means nor what is written.
TEST(AtomRecord, ReadAndWrittenTheSameInEveryLocale) {
    CommaLocale const locale;
    // Skipped where no such locale could be set up, since the checks would then show nothing about
    // commas.
    if (!locale.active()) GTEST_SKIP() << locale.reason();
    pdbData::ATOM record;
    ASSERT_TRUE(record.Read(kLine.c_str()));
    EXPECT_FLOAT_EQ(record.y, -11.456f);
    EXPECT_FLOAT_EQ(record.tempFactor, 35.2f);
    EXPECT_EQ(Written(record), kLine);
    pdbData::CRYST1 cell;
    ASSERT_TRUE(cell.Read("CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 21 21 21    8          \n"));
    char line[128];
    cell.Write(line);
    EXPECT_STREQ(line, "CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 21 21 21    8");
}

TEST(AtomRecord, TouchingFieldsAreCutToTheirColumns) {
    // Both replacements keep the line's length. The fields run together without a blank, so
    // splitting at white space would give one unreadable word; cutting at fixed columns gives x, y
    // and z of eight characters each.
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
    // A six-digit serial does not fit its five columns and is written as -1. Unlike a coordinate
    // it raises no error.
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
    // NaN is written as blanks over both fields, twelve columns, so the element after them keeps
    // its place.
    record.occupancy = record.tempFactor = std::nanf("");
    std::string const blank = Written(record);
    EXPECT_EQ(blank.substr(54, 12), std::string(12, ' '));
    EXPECT_EQ(blank.substr(76, 2), " C");

    char position[32];
    // The length counts name 4, location 1, residue name 3, a blank, chain 1, number 4 and
    // insertion code 1, which makes 15 without the terminating null.
    EXPECT_EQ(record.WritePosition(position), 15);
    EXPECT_STREQ(position, " CA  LYS A  20 ");
}

TEST(CrystalRecords, CellAndScaleRows) {
    pdbData::CRYST1 cell;
    ASSERT_TRUE(cell.Read("CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 21 21 21    8          \n"));
    // The group contains blanks of its own, so it is cut by columns and then freed of the padding
    // at its end.
    EXPECT_STREQ(cell.group, "P 21 21 21");
    EXPECT_EQ(cell.z, 8);
    EXPECT_DOUBLE_EQ(cell.b, 58.7);
    char line[128];
    EXPECT_EQ(cell.Write(line), 70);
    EXPECT_STREQ(line, "CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 21 21 21    8");

    pdbData::CRYST1 ending;
    // The line may stop after the group. The CR must not become part of it.
    ASSERT_TRUE(ending.Read("CRYST1   52.030   58.700   61.190  90.00  90.00  90.00 P 1 21 1\r\n"));
    EXPECT_STREQ(ending.group, "P 1 21 1");
    pdbData::CRYST1 missing;
    // One angle is missing, so the cell is refused and its group left empty.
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
    // A failed read marks the row with n = 255, apart from the 1 to 3 of a row that was read and
    // the 0 of one that was never in the file.
    EXPECT_EQ(three.n, 255);
    EXPECT_TRUE(std::isnan(three.u));
}

// Cell lengths and scale values are taken only when their lines can be written back into
// the same columns: a cell of numbers beyond its columns is not read, and nothing of it is
// written.
TEST(CrystalRecords, NumbersBeyondTheirColumnsAreNotTaken) {
    pdbData::CrystalInfo crystal;
    EXPECT_FALSE(crystal.cryst.Read("CRYST1    1e308   18.650   22.520  90.00  90.77  90.00 P 1 21 1      2\n"));
    // 1.0e+08 is short enough to read, but written with three decimals it takes 13 characters,
    // more than its nine columns.
    EXPECT_FALSE(crystal.cryst.Read("CRYST1  1.0e+08   18.650   22.520  90.00  90.77  90.00 P 1 21 1      2\n"));
    EXPECT_FALSE(crystal.scale[0].Read("SCALE1     -1e308  0.000000  0.000328        0.00000\n"));
    EXPECT_FALSE(crystal.scale[1].Read("SCALE2      0,0000  0.000000  0.000328        0.00000\n"));
    std::FILE* const file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    crystal.Write(file);
    // No bytes at all: a cell and rows whose reading failed are passed over by Write.
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);

    // The notation is not the obstacle: 1.0e+02 fits as 100.000 and is taken. The same object can
    // be read into again after its failures.
    ASSERT_TRUE(crystal.cryst.Read("CRYST1  1.0e+02   18.650   22.520  90.00  90.77  90.00 P 1 21 1      2\n"));
    char line[128];
    crystal.cryst.Write(line);
    EXPECT_STREQ(line, "CRYST1  100.000   18.650   22.520  90.00  90.77  90.00 P 1 21 1      2");
}

}  // namespace
