/*
 * Checks the binary form of a rotamer library: a small library is loaded from text, written to a
 * temporary file, opened again and compared with the text library, which serves as the reference.
 * Damaged input is made by changing or cutting the bytes of a good file. Refusal comes in two
 * stages: header and file size are judged on opening, record values when their bin is read. The
 * offsets in the tests follow from one layout, a 280-byte header and then 28-byte records for 1296
 * bins per type. The last tests look at the generated source table instead.
 */
#include <gtest/gtest.h>


#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RotLib.h"
#include "RotLibTestSupport.h"
#include "ScratchFolder.h"

namespace {

using Chemistry::ResidueType;

ResidueType const kVal(ResidueType::VAL, 0);
ResidueType const kAsn(ResidueType::ASN, 0);

// ASN has 2 rotamers per bin and VAL 3, so a written file holds 5 * 1296 records of 28 bytes. The
// sizes, offsets and counts expected below depend on these numbers and must change with them.
std::unique_ptr<RotamerLibrary> SmallLibrary() {
    return LoadText("# Identification code   99\n# Date  2026-12-14 small\n" +
                    FullTypeLines("ASN", {0.7, 0.3}) + FullTypeLines("VAL", {0.5, 0.3, 0.2}));
}

std::unique_ptr<RotamerLibrary> OpenBinary(char const* path) {
    return std::unique_ptr<RotamerLibrary>(RotamerLibrary::FromBinaryFile(path));
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before a test opens it.
void WriteFileText(char const* path, std::string const& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Records of a bin compared byte for byte.
void ExpectSameBin(RotamerLibrary const& a, RotamerLibrary const& b, ResidueType type, int bin) {
    std::int16_t n1 = 0;
    std::int16_t n2 = 0;
    // A bin number is phi index * 36 + psi index, so bin 700 splits into 19 and 16. The cut of -1
    // asks for the whole bin.
    RotamerInfo const* x = a.GetRotamers(type, BinAngle(bin / 36), BinAngle(bin % 36), &n1, -1);
    RotamerInfo const* y = b.GetRotamers(type, BinAngle(bin / 36), BinAngle(bin % 36), &n2, -1);
    // The counts must agree before the comparison, because n1 sets how many bytes are read from
    // both sides. A failure here leaves only this helper, not the calling test.
    ASSERT_EQ(n1, n2);
    EXPECT_EQ(std::memcmp(x, y, n1 * sizeof(RotamerInfo)), 0) << int(type.Code) << " bin " << bin;
}

TEST(BinaryRotamerLibrary, WrittenFileOpensWithTheSameBins) {
    auto const text = SmallLibrary();
    TempFile const file;
    text->WriteAsBinary(file.path());
    std::string const bytes = FileText(file.path());
    // 36288 is 1296 bins * 28 bytes, the space of one rotamer across the whole phi/psi grid.
    ASSERT_EQ(bytes.size(), 280u + 36288u * 5);
    // Entries are written in code order: ARG without rotamers, then ASN with 2.
    EXPECT_EQ(bytes.substr(28, 8), std::string("\0\0\0\0\1\0\2\0", 8));
    // The date field has a fixed width of 24 bytes: 17 characters of text, filled up with 7 zeros.
    EXPECT_EQ(bytes.substr(252, 24), std::string(" 2026-12-14 small\0\0\0\0\0\0\0", 24));

    auto const binary = OpenBinary(file.path());
    EXPECT_EQ(binary->Id(), 99u);
    EXPECT_STREQ(binary->GenDate(), " 2026-12-14 small");
    EXPECT_EQ(binary->NumberOfRotamers(kAsn), 2);
    EXPECT_EQ(binary->NumberOfRotamers(kVal), 3);
    EXPECT_EQ(binary->NumberOfRotamers(ResidueType(ResidueType::ARG, 0)), 0);
    for (ResidueType type : {kAsn, kVal})
        for (int bin = 0; bin < 1296; ++bin) ExpectSameBin(*text, *binary, type, bin);

    // The count starts at -1 so that the 0 expected for an absent type proves the call wrote it.
    std::int16_t count = -1;
    EXPECT_EQ(binary->GetRotamers(ResidueType(ResidueType::LYS, 0), 0, 0, &count, 0.5), nullptr);
    EXPECT_EQ(count, 0);
    count = -1;
    // The cut is cumulative: 0.5 alone is below 0.6, while 0.5 + 0.3 = 0.8 reaches it, so two of
    // VAL's three rotamers are counted.
    binary->GetRotamers(kVal, 0, 0, &count, 0.6);
    EXPECT_EQ(count, 2);
    // With a positive cut the caller needs the count to know where the selection ends, so a null
    // pointer is an error. With a cut of -1 null is accepted, as the damage test below relies on.
    EXPECT_NE(CaughtErrorText([&] { binary->GetRotamers(kVal, 0, 0, nullptr, 0.6); })
                  .find("pCount != NULL"),
              std::string::npos);
}

TEST(BinaryRotamerLibrary, RefusesWrongHeaders) {
    auto const text = SmallLibrary();
    TempFile const good;
    text->WriteAsBinary(good.path());
    std::string const bytes = FileText(good.path());

    // Overwrites bytes without changing the length, so a refusal comes from the header's content
    // and not from the file size. Patches containing a zero byte need an explicit length, or the
    // string would end at that byte.
    auto with = [&bytes](std::size_t offset, std::string const& patch) {
        std::string changed = bytes;
        changed.replace(offset, patch.size(), patch);
        return changed;
    };
    // The type entries start at byte 28, each a two-byte code followed by a two-byte count, low
    // byte first. Offset 28 is thus the first code, 30 its count and 32 the second code; writing 0
    // at 32 repeats ARG's code. The 279-byte case is one byte short of a full header.
    struct Case {
        std::string bytes;
        char const* message;
    } const cases[] = {
        {bytes.substr(0, 279), "Failed to read rotamer lirary from binary file"},
        {std::string(), "Failed to read rotamer lirary from binary file"},
        {with(0, "\xe5"), "Incorrect binary format of the rotamer library"},
        {with(27, "\x10"), "Incorrect binary format of the rotamer library"},
        // A type code beyond the table, and a code given twice.
        {with(28, std::string("\x14\0", 2)), "Incorrect binary format of the rotamer library"},
        {with(28, std::string("\xff\xff", 2)), "Incorrect binary format of the rotamer library"},
        {with(32, std::string("\0\0", 2)), "Incorrect binary format of the rotamer library"},
        // More rotamers per bin than a library holds (25138 for code 0): refused before
        // arrays of that size are made.
        {with(30, "\x32\x62"), "Incorrect binary format of the rotamer library"},
        {with(30, std::string("\0\x01", 2)), "Incorrect binary format of the rotamer library"},
    };
    for (Case const& c : cases) {
        TempFile const bad;
        WriteFileText(bad.path(), c.bytes);
        std::string const error = CaughtErrorText([&] { OpenBinary(bad.path()); });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Bad input has to be reported as an ordinary error about the file, not as a failed
        // internal assertion.
        EXPECT_EQ(error.find("Assertion of"), std::string::npos);
    }
    ScratchFolder const folder;
    std::string const absent = folder / "missing/bbDepRotLib.bin";
    std::string const missing = CaughtErrorText([&] { OpenBinary(absent.c_str()); });
    EXPECT_NE(missing.find("Failed to read binary rotamer lirary from \"" + absent + "\" (No such file or directory)"),
              std::string::npos);
    // BinaryFileProblem reports by its return value, and an empty string means that the file can
    // be opened.
    EXPECT_EQ(RotamerLibrary::BinaryFileProblem(good.path()), "");
}

// A file whose size differs from what its header describes is refused when it is opened,
// naming the file; a record whose values lie outside a library's ranges is refused when
// its bin is read, naming the file, the type and the bin, and the bin stays unread.
TEST(BinaryRotamerLibrary, RefusesDamagedFilesNamingThem) {
    auto const text = SmallLibrary();
    TempFile const good;
    text->WriteAsBinary(good.path());
    std::string const bytes = FileText(good.path());
    std::size_t const size = bytes.size();

    // The second case ends after 100 of VAL's bins: 280 + 72576 + 8400 = 81256 bytes. It stops on
    // a bin boundary, so only the comparison with the size described by the header reveals the
    // loss.
    struct Sized {
        std::string bytes;
        char const* message;
    } const sized[] = {
        {bytes.substr(0, size - 1), " bytes where its header describes 181720: the file is damaged or incomplete"},
        {bytes.substr(0, 280 + 36288 * 2 + 28 * 3 * 100), "holds 81256 bytes where its header describes 181720"},
        {bytes + "x", "holds 181721 bytes where its header describes 181720"},
    };
    for (Sized const& c : sized) {
        TempFile const bad;
        WriteFileText(bad.path(), c.bytes);
        std::string const named = std::string("The rotamer library \"") + bad.path() + "\"";
        std::string const error = CaughtErrorText([&] { OpenBinary(bad.path()); });
        EXPECT_NE(error.find(named), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The text has to begin with the library's name, hence position 0 and not merely a match
        // somewhere.
        EXPECT_EQ(RotamerLibrary::BinaryFileProblem(bad.path()).find(named), 0u);
    }

    // VAL's first record of bin 0 (phi 0, psi 0) begins after ASN's 1296 bins of 2.
    std::size_t const val0 = 280 + 36288 * 2;
    // Sets one 16-bit field in VAL's first record, by its byte offset: 12 is chi1, 20 the sigma of
    // chi1 and 22 the next sigma. Values are tenths of a degree, so 1801 stands for 180.1, just
    // past the limit. The file size stays right, so opening still succeeds.
    auto patched = [&](std::size_t field, std::int16_t value) {
        std::string changed = bytes;
        std::memcpy(changed.data() + val0 + field, &value, 2);
        return changed;
    };
    struct Record {
        std::string bytes;
        char const* message;
    } const records[] = {
        {patched(12, 1801), "has chi1 180.1 degrees (out of range)"},
        {patched(12, -1801), "has chi1 -180.1 degrees (out of range)"},
        {patched(20, -1), "has sigma of chi1 -0.1 degrees (out of range)"},
        {patched(20, 1801), "has sigma of chi1 180.1 degrees (out of range)"},
    };
    for (Record const& c : records) {
        TempFile const bad;
        WriteFileText(bad.path(), c.bytes);
        auto const binary = OpenBinary(bad.path());
        // Bin 1 is intact and must stay readable, since a damaged record spoils only its own bin.
        ExpectSameBin(*text, *binary, kVal, 1);
        // The second attempt must fail like the first; a bin marked as read before its check would
        // be handed out here without an error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string const error = CaughtErrorText([&] { binary->GetRotamers(kVal, 0, 0, nullptr, -1); });
            EXPECT_NE(error.find(std::string("The rotamer library \"") + bad.path() +
                                 "\" is damaged: a rotamer of VAL at phi 0, psi 0 " + c.message),
                      std::string::npos)
                << error;
        }
    }
    // A spread beyond the type's chi angles is not read, so it is not checked.
    TempFile const unread;
    WriteFileText(unread.path(), patched(22, -1));
    auto const library = OpenBinary(unread.path());
    EXPECT_EQ(CaughtErrorText([&] { library->GetRotamers(kVal, 0, 0, nullptr, -1); }), "");
}

// Every library opened from one file reads it through one descriptor.
TEST(BinaryRotamerLibrary, LibrariesOfOneFileShareADescriptor) {
    auto const text = SmallLibrary();
    TempFile const file;
    text->WriteAsBinary(file.path());
    // Listing the folder takes a descriptor of its own, but it does so in both counts and cancels
    // out. The path exists on Linux.
    auto const descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    // The first library is opened before counting, so the shared descriptor is already part of the
    // baseline.
    auto const first = OpenBinary(file.path());
    auto const before = descriptors();
    std::vector<std::unique_ptr<RotamerLibrary>> more;
    for (int k = 0; k < 50; ++k) more.push_back(OpenBinary(file.path()));
    EXPECT_EQ(descriptors(), before);
    more.clear();
    // Bin 700 has not been read yet, so it must come from the file. This fails if destroying the
    // other 50 libraries closed the descriptor that `first` still uses.
    ExpectSameBin(*text, *first, kVal, 700);
}

TEST(BinaryRotamerLibrary, BinIsReadFromTheFileOnce) {
    auto const text = SmallLibrary();
    TempFile const file;
    text->WriteAsBinary(file.path());
    auto const binary = OpenBinary(file.path());
    std::int16_t count = 0;
    RotamerInfo const* const first = binary->GetRotamers(kAsn, -60, 30, &count, -1);
    // Move the file's read position far away, then cut the file to its header: a second
    // read of the bin would fail.
    binary->GetRotamers(kVal, 170, 170, &count, -1);
    std::filesystem::resize_file(file.path(), 280);
    // An equal pointer shows that the repeated lookup returns the records already in memory; the
    // next line checks that their content is still right.
    EXPECT_EQ(binary->GetRotamers(kAsn, -60, 30, &count, -1), first);
    ExpectSameBin(*text, *binary, kAsn, Chemistry::NearestBinIndex(-60) * 36 + Chemistry::NearestBinIndex(30));
}

TEST(BinaryRotamerLibrary, WriterRefusesAnUnwritablePath) {
    auto const text = SmallLibrary();
    ScratchFolder const folder;
    // The scratch folder exists but its subfolder `missing` does not, so the output file cannot be
    // created.
    std::string const error = CaughtErrorText([&] { text->WriteAsBinary((folder / "missing/out.bin").c_str()); });
    EXPECT_NE(error.find("Failed to open file to save rotamer lirary"), std::string::npos);
    EXPECT_NE(error.find("fRotLib != NULL"), std::string::npos);
}

TEST(GeneratedRotamerTable, NamesOnlyTheArraysItDefines) {
    auto const text = SmallLibrary();
    TempFile const file;
    text->WriteAsSourceHex(file.path());
    std::string const source = file.Read();
    EXPECT_EQ(source.rfind("#include \"RotLib.h\"\n\nnamespace DefaultRotLibData {\n", 0), 0u);
    EXPECT_NE(source.find("    ARG = ResidueType::ARG, ASN = ResidueType::ASN, ASP = "
                          "ResidueType::ASP, CYS = ResidueType::CYS,\n"),
              std::string::npos);
    EXPECT_NE(source.find("Number_Of_Rotamers[ResidueType::NumberOfTypes] = {  0,  2,  0,"),
              std::string::npos);
    // The arrays are counted in 32-bit words, 7 to a 28-byte record: 1296 * 2 * 7 = 18144 for ASN
    // and 1296 * 3 * 7 = 27216 for VAL.
    EXPECT_NE(source.find("rotChunk_ASN[18144] = {\n\t0x3f333333,0x00000101,"), std::string::npos);
    EXPECT_NE(source.find("rotChunk_VAL[27216] = {"), std::string::npos);
    // A type without rotamers gets no array, so its place in the pointer table must be nullptr or
    // the generated source would name something undefined.
    EXPECT_EQ(source.find("rotChunk_ARG"), std::string::npos);
    EXPECT_NE(source.find("= {\n    nullptr,\n    rotChunk_ASN,\n    nullptr,\n"), std::string::npos);
    EXPECT_NE(source.find("return RotamersChunk[residue_index];"), std::string::npos);
}

TEST(GeneratedRotamerTable, NoBuiltInLibraryByDefault) {
    std::int16_t count = -1;
    EXPECT_EQ(DefaultRotLibData::GetRotamersChunk(ResidueType::LEU, count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
