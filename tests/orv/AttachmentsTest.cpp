/*
 * Covers packing bytes into a word buffer under a key and reading them back, writing that buffer
 * as a C++ stub, and loading and exporting files. The buffer holds one leading word followed by
 * the payload rounded up to whole words. Text attachments count a closing NUL in their length,
 * which ExportText leaves out again, while binary ones keep exactly the bytes of the file.
 */
#include "Attachments.h"

#include "ConsoleCapture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using orv::Utilities::Attachment;

constexpr std::uint32_t kKey = 0x1234ABCDu;

// Lives at namespace scope because the accessor below takes no arguments and must return an
// address that stays valid. Three words are used, and the fourth shows whether anything is written
// past them.
std::array<std::uint32_t, 4> eight_byte_buffer{};

// Has the same signature as the function a stub defines, so it stands for one when passed by
// pointer.
void const* EightByteBuffer() { return eight_byte_buffer.data(); }

std::string ReadFile(std::string const& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Attachment, BufferRoundTripsUnderItsKeyOnly) {
    std::array<std::uint32_t, 3> buffer{};
    // The result counts payload bytes rounded up to words, without the leading word: 5 bytes give
    // 8, and the buffer needs 1 + 2 words.
    ASSERT_EQ(Attachment::MakeEmbededBuffer("hello", 5, buffer.data(), kKey), 8u);
    EXPECT_NE(std::memcmp(&buffer[1], "hello", 5), 0);

    Attachment same(nullptr, false);
    ASSERT_TRUE(same.LoadEmbededBuffer(buffer.data(), kKey));
    ASSERT_EQ(same.Length(), 5u);
    // Six characters are compared to show that a NUL follows the data although Length() is 5.
    EXPECT_EQ(std::string(same.Data(), 6), std::string("hello\0", 6));

    Attachment other(nullptr, false);
    // A wrong key is not reported: the load succeeds with the right length, and only the bytes
    // differ.
    ASSERT_TRUE(other.LoadEmbededBuffer(buffer.data(), kKey + 1));
    ASSERT_EQ(other.Length(), 5u);
    EXPECT_NE(std::string(other.Data(), 5), "hello");
    EXPECT_EQ(other.Data()[5], '\0');

    EXPECT_EQ(Attachment::MakeEmbededBuffer(nullptr, 5, buffer.data(), kKey), 0u);
    EXPECT_EQ(Attachment::MakeEmbededBuffer("hello", 0, buffer.data(), kKey), 0u);
    // A failed load also drops the content loaded earlier, as the next check shows.
    EXPECT_FALSE(same.LoadEmbededBuffer(nullptr, kKey));
    EXPECT_TRUE(same.Empty());
}

TEST(Attachment, EightBytesMakeThreeWordsReadThroughAnAccessor) {
    eight_byte_buffer.fill(0xA5A5A5A5u);
    ASSERT_EQ(Attachment::MakeEmbededBuffer("12345678", 8, eight_byte_buffer.data(), kKey), 8u);
    EXPECT_EQ(eight_byte_buffer[3], 0xA5A5A5A5u);
    EXPECT_EQ(Attachment::Size(&EightByteBuffer, kKey), 8u);
    EXPECT_EQ(Attachment::Size(nullptr, kKey), 0u);

    Attachment const attachment(&EightByteBuffer, kKey);
    EXPECT_STREQ(attachment.Data(), "12345678");

    ConsoleCapture console;
    Attachment::Print(&EightByteBuffer, kKey);
    EXPECT_EQ(console.Text(), "12345678");
}

TEST(Attachment, StubWritesNineWordsToALine) {
    ScratchFolder folder;
    std::string const payload = "0123456789abcdefghijklmnopqrstuvwxyzABC";  // 39 + NUL = 40 bytes
    Attachment const attachment(folder.Write("text.txt", payload).c_str(), true);
    ASSERT_EQ(attachment.Length(), 40u);

    std::string const stub_path = folder / "stub.cpp";
    std::FILE* file = std::fopen(stub_path.c_str(), "w");
    attachment.WriteCppStub("Text", file, kKey);
    std::fclose(file);

    std::istringstream stub(ReadFile(stub_path));
    std::string line;
    std::getline(stub, line);
    EXPECT_EQ(line, "const void * Text()");
    // The line after the signature is read and passed over unchecked.
    std::getline(stub, line);
    std::getline(stub, line);
    // One leading word plus 40 / 4 payload words make 11.
    EXPECT_EQ(line, "\tstatic const unsigned buffer[11] = ");
    std::getline(stub, line);
    EXPECT_EQ(line, "\t{");
    std::getline(stub, line);
    // A word takes 0x, eight digits and a comma, 11 characters, so nine of them and two tabs make
    // 101.
    EXPECT_EQ(line.size(), 2 + 9 * 11u);  // two tabs, nine words each with its comma
    std::getline(stub, line);
    // The remaining two words have one comma between them and none after the last, which makes 23
    // characters.
    EXPECT_EQ(line.size(), 2 + 10 + 1 + 10u);
    std::getline(stub, line);
    EXPECT_EQ(line, "\t};");
    std::getline(stub, line);
    EXPECT_EQ(line, "\treturn buffer;");

    // The words written are the embedded buffer of the payload.
    std::array<std::uint32_t, 11> buffer{};
    Attachment::MakeEmbededBuffer(attachment.Data(), 40, buffer.data(), kKey);
    char first[16];
    std::snprintf(first, sizeof first, "0x%08x,", buffer[0]);
    // Only the first word is compared, together with the line break and tabs that lead to it.
    EXPECT_NE(ReadFile(stub_path).find(std::string("\t{\n\t\t") + first), std::string::npos);
}

TEST(Attachment, FilesLoadAndExport) {
    ScratchFolder folder;
    Attachment text(folder.Write("ten.txt", "ten chars\n").c_str(), true);
    ASSERT_EQ(text.Length(), 11u);
    EXPECT_EQ(std::string(text.Data(), 11), std::string("ten chars\n\0", 11));
    text.ExportText((folder / "copy.txt").c_str());
    EXPECT_EQ(ReadFile(folder / "copy.txt"), "ten chars\n");

    // The explicit length keeps the zero bytes, at which a plain C string would end.
    std::string const bytes("\x01\x00\xff\x7f\x00", 5);
    Attachment binary(folder.Write("bytes.bin", bytes).c_str(), false);
    ASSERT_EQ(binary.Length(), 5u);
    binary.ExportBinary((folder / "copy.bin").c_str());
    EXPECT_EQ(ReadFile(folder / "copy.bin"), bytes);

    // An export to a folder that does not exist must return without raising and leave the
    // attachment usable. Loading an empty file afterwards replaces the five bytes with nothing.
    binary.ExportBinary((folder / "no/such/folder.bin").c_str());
    binary.LoadBinaryFile(folder.Write("empty.bin", "").c_str());
    EXPECT_TRUE(binary.Empty());
    Attachment missing((folder / "absent.txt").c_str(), true);
    EXPECT_TRUE(missing.Empty());
    // Exporting an empty attachment creates no file at all, not even one of zero length.
    missing.ExportText((folder / "never.txt").c_str());
    EXPECT_FALSE(std::ifstream(folder / "never.txt").good());
}

}  // namespace
