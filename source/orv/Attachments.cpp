/*
 * Moves payloads between files, embedded word buffers and memory. The loaders clear the object,
 * size it with Allocate and then fill it, so bytes_ and length_ change together and a load that
 * stops early leaves an empty attachment. Making, loading and stub writing share one layout: a
 * masked length word, then payload word i enciphered with keystream index i. A change to the
 * constants, the byte order or the numbering must reach all of these, and buffers already embedded
 * have to be generated again.
 */
#include "Attachments.h"

#include "CmnDef.h"
#include "Paths.h"

#include <algorithm>

namespace orv::Utilities {

namespace {

// Constants of the cipher; a buffer reads back only with the ones it was made with.
constexpr std::uint32_t kA = 0x9E3779B9u;
constexpr std::uint32_t kB = 0x85EBCA6Bu;
constexpr std::uint32_t kC = 7u;
constexpr std::uint32_t kD = 0xC2B2AE35u;
// Above every word index a payload can have, so the modulus never reaches 0.
constexpr std::uint32_t kE = 0xD6E8FEB5u;
constexpr std::uint32_t kLengthMask = 0x5A17C3E9u;

// Rounds up without adding 3 first, so lengths near the 32-bit limit cannot wrap: 4 bytes give 1
// word, 5 give 2.
std::uint32_t WordCount(std::uint32_t length) { return length / 4 + (length % 4 != 0 ? 1 : 0); }

// Assembles the word by shifts, so the result does not depend on the host's byte order or on
// alignment. Bytes past `available` are not touched and count as zero: 0x41 0x42 with 2 available
// gives 0x4241.
std::uint32_t ReadWord(unsigned char const* bytes, std::uint32_t available) {
    std::uint32_t word = 0;
    for (std::uint32_t b = 0; b < std::min<std::uint32_t>(available, 4); ++b)
        word |= static_cast<std::uint32_t>(bytes[b]) << (8 * b);
    return word;
}

// Stores four bytes whatever the payload length, so the target needs room for a whole last word;
// Allocate provides it.
void WriteWord(std::uint32_t word, char* bytes) {
    for (int b = 0; b < 4; ++b) bytes[b] = static_cast<char>((word >> (8 * b)) & 0xFFu);
}

class OpenedFile {
public:
    OpenedFile(char const* path, char const* mode) : file_(std::fopen(path, mode)) {}
    ~OpenedFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // A copy would close the same FILE a second time.
    OpenedFile(OpenedFile const&) = delete;
    OpenedFile& operator=(OpenedFile const&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

}  // namespace

// Unsigned arithmetic wraps modulo 2^32 by design of the type, so both directions get the same
// word. Under key 0 the product vanishes, leaving kA for index 0 and kA - 7 = 0x9E3779B2 for index
// 1.
std::uint32_t join_key(std::uint32_t key, std::uint32_t index) {
    return (kA - key * kB - index * kC) ^ (((kD - index) * key) % (kE - index));
}

std::uint32_t encrypt(std::uint32_t key, std::uint32_t index, std::uint32_t word) {
    return word ^ join_key(key, index);
}

std::uint32_t decrypt(std::uint32_t key, std::uint32_t index, std::uint32_t word) {
    return encrypt(key, index, word);
}

// Each word depends only on its own index, so source and destination may be the same array; a part
// of a longer stream cannot be passed alone, because numbering restarts at 0.
void encrypt(std::uint32_t key, std::uint32_t count, std::uint32_t const* source,
             std::uint32_t* destination) {
    for (std::uint32_t i = 0; i < count; ++i) destination[i] = encrypt(key, i, source[i]);
}

void decrypt(std::uint32_t key, std::uint32_t count, std::uint32_t const* source,
             std::uint32_t* destination) {
    encrypt(key, count, source, destination);
}

Attachment::Attachment(char const* path, bool text) {
    if (path == nullptr) return;
    if (text)
        LoadTextFile(path);
    else
        LoadBinaryFile(path);
}

// The load result is dropped: a buffer that is null or has zero length simply leaves the
// attachment empty.
Attachment::Attachment(Accessor accessor, std::uint32_t key) {
    if (accessor != nullptr) LoadEmbededBuffer(accessor(), key);
}

void Attachment::Clear() {
    bytes_.clear();
    length_ = 0;
}

char* Attachment::Allocate(std::uint32_t length) {
    // Whole words plus one, so the payload can be read and written word by word
    // and always ends with a NUL.
    bytes_.assign((static_cast<std::size_t>(length) / 4 + 1) * 4, '\0');
    // The real length is kept apart from the rounded storage: 4 bytes occupy 8, 5 also occupy 8.
    // The returned pointer lasts until the next Allocate or Clear.
    length_ = length;
    return bytes_.data();
}

// Needs index < WordCount(length_); beyond that the remaining length would wrap around. The last
// word gets the 1 to 4 bytes that are left.
std::uint32_t Attachment::PayloadWord(std::uint32_t index) const {
    std::uint32_t const offset = index * 4;
    return ReadWord(reinterpret_cast<unsigned char const*>(bytes_.data()) + offset,
                    length_ - offset);
}

void Attachment::LoadBinaryFile(char const* path) { LoadFile(path, false); }

void Attachment::LoadTextFile(char const* path) { LoadFile(path, true); }

void Attachment::LoadFile(char const* path, bool text) {
    Clear();
    std::uint32_t const size = GetFileSize(path);
    if (size == 0) return;
    OpenedFile file(path, text ? "rt" : "rb");
    if (file.get() == nullptr) return;
    // A text's length counts its terminating NUL; the payload is zeroed beforehand, so
    // a text read short still ends with one.
    char* payload = Allocate(text ? size + 1 : size);
    std::size_t const read = std::fread(payload, 1, size, file.get());
    // The partial payload is dropped before the error is raised. A short text is accepted, and its
    // length stays at size + 1.
    if (!text && read != size) {
        Clear();
        RaiseBareError("Can't read binary file");
    }
}

// The buffer's extent is known only from its first word, so it must hold 1 + WordCount(length)
// words. True means a nonzero length was found, not that the key matched.
bool Attachment::LoadEmbededBuffer(void const* buffer, std::uint32_t key) {
    Clear();
    if (buffer == nullptr) return false;
    auto const* words = static_cast<std::uint32_t const*>(buffer);
    std::uint32_t const length = words[0] ^ kLengthMask;
    if (length == 0) return false;
    char* payload = Allocate(length);
    for (std::uint32_t i = 0; i < WordCount(length); ++i)
        WriteWord(decrypt(key, i, words[i + 1]), payload + 4 * i);
    // The padding of the last word deciphers to zero bytes only under the right key;
    // the payload ends with a NUL either way.
    payload[length] = '\0';
    return true;
}

std::uint32_t Attachment::MakeEmbededBuffer(void const* source, std::uint32_t length,
                                            std::uint32_t* destination, std::uint32_t key) {
    if (source == nullptr || length == 0 || destination == nullptr) return 0;
    auto const* bytes = static_cast<unsigned char const*>(source);
    std::uint32_t const count = WordCount(length);
    destination[0] = length ^ kLengthMask;
    // Passing the remaining length keeps the read inside the source. Five bytes fill three
    // destination words, and the return value is 8.
    for (std::uint32_t i = 0; i < count; ++i)
        destination[i + 1] = encrypt(key, i, ReadWord(bytes + 4 * i, length - 4 * i));
    return 4 * count;
}

// A payload whose first byte is NUL counts as empty text here and produces no stub.
void Attachment::WriteCppStub(char const* name, std::FILE* file, std::uint32_t key) const {
    if (file == nullptr || Empty() || bytes_[0] == '\0') return;
    std::uint32_t const count = WordCount(length_);
    std::fprintf(file, "const void * %s()\n{\n", name);
    std::fprintf(file, "\tstatic const unsigned buffer[%u] = \n", count + 1);
    std::fprintf(file, "\t{\n\t\t0x%08x,", length_ ^ kLengthMask);
    // Nine words to a line, the length word counting as the first of the first line.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::fprintf(file, "0x%08x", encrypt(key, i, PayloadWord(i)));
        // With the length word in front, the first break follows i = 7 and the next i = 16. The
        // last word gets no comma.
        if (i + 1 < count) std::fputs((i + 1) % 9 == 8 ? ",\n\t\t" : ",", file);
    }
    std::fputs("\n\t};\n", file);
    std::fputs("\treturn buffer;\n}\n", file);
}

// Undoing the fixed mask is enough, so the result equals Length() after loading, whatever the key.
std::uint32_t Attachment::Size(Accessor accessor, std::uint32_t) {
    if (accessor == nullptr) return 0;
    return static_cast<std::uint32_t const*>(accessor())[0] ^ kLengthMask;
}

// The payload goes in as an argument, so percent signs in it are printed literally; output stops
// at the first NUL.
void Attachment::Print() const {
    if (!Empty()) get_printf_ptr()("%s", bytes_.data());
}

void Attachment::Print(Accessor accessor, std::uint32_t key) {
    Attachment(accessor, key).Print();
}

// Writes all length_ bytes, which for an attachment loaded as text includes the terminating NUL;
// ExportText stops before it.
void Attachment::ExportBinary(char const* path) const {
    if (Empty()) return;
    OpenedFile file(path, "wb");
    if (file.get() != nullptr) std::fwrite(bytes_.data(), 1, length_, file.get());
}

void Attachment::ExportText(char const* path) const {
    if (Empty()) return;
    OpenedFile file(path, "wt");
    if (file.get() != nullptr) std::fputs(bytes_.data(), file.get());
}

void Attachment::ExportText(Accessor accessor, char const* path, std::uint32_t key) {
    Attachment(accessor, key).ExportText(path);
}

}  // namespace orv::Utilities
