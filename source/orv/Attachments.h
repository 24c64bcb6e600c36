// Blocks of text or bytes that the program carries inside itself as constant arrays
// of 32-bit words, obscured by a word-stream cipher, and turns back into plain bytes.
// Embedded buffers are made by writing the source of a function that returns one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace orv::Utilities {

// The keystream word for `index` under `key`.
std::uint32_t join_key(std::uint32_t key, std::uint32_t index);
// word XOR the keystream word; enciphering and deciphering are the same operation.
std::uint32_t encrypt(std::uint32_t key, std::uint32_t index, std::uint32_t word);
std::uint32_t decrypt(std::uint32_t key, std::uint32_t index, std::uint32_t word);
// destination[i] = source[i] XOR the keystream word i, for i below count.
void encrypt(std::uint32_t key, std::uint32_t count, std::uint32_t const* source,
             std::uint32_t* destination);
void decrypt(std::uint32_t key, std::uint32_t count, std::uint32_t const* source,
             std::uint32_t* destination);

// An embedded buffer: word 0 is the payload length XOR a fixed mask, words 1..n the
// payload read as little-endian words (the last padded with zero bytes), enciphered.
class Attachment {
public:
    // A function without arguments that returns the address of an embedded buffer.
    using Accessor = void const* (*)();

    // Loads the file as text or as bytes; a null path gives an empty attachment.
    Attachment(char const* path, bool text);
    // Deciphers the accessor's buffer; a null accessor gives an empty attachment.
    Attachment(Accessor accessor, std::uint32_t key);
    Attachment(Attachment const&) = delete;
    Attachment& operator=(Attachment const&) = delete;

    // A missing or empty file gives an empty attachment; a file delivering fewer bytes
    // than its size raises the bare text "Can't read binary file".
    void LoadBinaryFile(char const* path);
    // The text of the file; the length counts the terminating NUL.
    void LoadTextFile(char const* path);
    // Deciphers an embedded buffer; false when it is null or holds no payload.
    bool LoadEmbededBuffer(void const* buffer, std::uint32_t key);

    // Writes the embedded buffer of the bytes (1 + ceil(length / 4) words) into
    // `destination` and returns the number of payload bytes written after the length
    // word; 0 for a null source or destination or a zero length.
    static std::uint32_t MakeEmbededBuffer(void const* source, std::uint32_t length,
                                           std::uint32_t* destination, std::uint32_t key);
    // Writes the source of a function `name` returning the embedded buffer of the
    // payload; nothing for a null file or an empty payload.
    void WriteCppStub(char const* name, std::FILE* file, std::uint32_t key) const;

    // The payload length of the accessor's buffer, read without deciphering.
    static std::uint32_t Size(Accessor accessor, std::uint32_t key);

    // Prints the payload as text through the console print function.
    void Print() const;
    static void Print(Accessor accessor, std::uint32_t key);

    // Write the payload as bytes or as text; a file that cannot be opened is skipped.
    void ExportBinary(char const* path) const;
    void ExportText(char const* path) const;
    static void ExportText(Accessor accessor, char const* path, std::uint32_t key);

    // The payload bytes, followed by a NUL; null when empty.
    char const* Data() const { return Empty() ? nullptr : bytes_.data(); }
    std::uint32_t Length() const { return length_; }
    bool Empty() const { return length_ == 0; }

private:
    void LoadFile(char const* path, bool text);
    void Clear();
    // Sizes the payload for `length` bytes plus a terminating NUL, all zero.
    char* Allocate(std::uint32_t length);
    std::uint32_t PayloadWord(std::uint32_t index) const;

    std::vector<char> bytes_;
    std::uint32_t length_ = 0;
};

}  // namespace orv::Utilities
