/*
 * Checks the binary streams that write objects to memory and read them back. An object's Serialize
 * runs twice: first on a stream without a buffer, which only counts bytes, then on one that writes
 * into a buffer of the counted size. Both passes must therefore produce the same number of bytes.
 * Reading follows the order of writing, with text tags as checkpoints, and a wrong tag or an image
 * that is too short raises an error text.
 */
#include "Serialization.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CaughtErrorText.h"

namespace {

// A small record with a leading tag, a count patched in after its items, and an end tag.
struct Sample : orv::ISerializable {
    std::vector<std::int16_t> items;
    double weight = 0;

    void Serialize(orv::serialztn_stream& ss) const override {
        ss << "SMPL";
        // The place of the count is remembered and filled with a zero of the same width, so that
        // patch can overwrite it later without moving the items behind it.
        std::size_t const count_at = ss.size();
        ss << std::uint32_t{0};
        std::uint32_t count = 0;
        for (std::int16_t item : items) {
            ss << item;
            ++count;
        }
        ss.patch(count_at, count);
        ss << weight << "SMPL_END";
    }

    static Sample Read(orv::deserlztn_stream& ds) {
        // The fields must be read in the order and with the types that Serialize uses, since the
        // image holds no type information between the tags.
        ORV_EXPECT_TAG(ds, "SMPL", "Sample");
        Sample s;
        std::uint32_t count = 0;
        ds >> count;
        s.items.resize(count);
        for (std::int16_t& item : s.items) ds >> item;
        ds >> s.weight;
        ORV_EXPECT_TAG(ds, "SMPL_END", "Sample");
        return s;
    }
};

std::vector<char> Image(orv::ISerializable const& object) {
    orv::serialztn_stream counting;
    object.Serialize(counting);
    std::vector<char> image(counting.size());
    orv::serialztn_stream writing(image.data());
    object.Serialize(writing);
    // An object that writes a different amount in the second pass would leave the buffer partly
    // unused or run past its end.
    EXPECT_EQ(writing.size(), image.size());
    return image;
}

TEST(Serialization, CountingPassSizesTheWritingPassAndReadsBack) {
    Sample sample;
    sample.items = {1, -2, 300};
    sample.weight = 2.5;
    std::vector<char> const image = Image(sample);
    // Tags are stored with their closing NUL: 5 for SMPL, 4 for the count, 6 for three items, 8
    // for the weight and 9 for SMPL_END, 32 bytes in all.
    EXPECT_EQ(image.size(), 5u + 4 + 3 * 2 + 8 + 9);

    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    Sample const back = Sample::Read(ds);
    EXPECT_EQ(back.items, sample.items);
    EXPECT_EQ(back.weight, 2.5);
    EXPECT_EQ(ds.remaining(), 0u);
}

TEST(Serialization, RawLittleEndianLayoutOfValuesAndTags) {
    char buffer[7];
    orv::serialztn_stream ss(buffer);
    ss << std::uint32_t{0x12345678} << "AE";
    EXPECT_EQ(std::string(buffer, 7), std::string("\x78\x56\x34\x12" "AE\0", 7));
}

TEST(Serialization, TagCheckMovesPastTheStoredText) {
    char const image[] = "AEX\0AE";
    orv::deserlztn_stream ds(image, image + sizeof image);
    // The stored text is AEX, so the check fails, yet it moves on by 4 bytes, past the NUL, and
    // the next check starts at the second AE.
    EXPECT_FALSE(ds.isConsistent("AE"));
    EXPECT_EQ(ds.position(), image + 4);
    EXPECT_TRUE(ds.isConsistent("AE"));
}

TEST(Serialization, WrongTagIsRejectedWithTheInconsistencyText) {
    char const image[] = "SMPX\0\0\0\0\0";
    orv::deserlztn_stream ds(image, image + sizeof image);
    std::string const text = CaughtErrorText([&] { Sample::Read(ds); });
    EXPECT_EQ(text.rfind("\n\nError: Inconsistency in the deserialization stream\nAssertion of "
                         "\"ds.isConsistent(\"SMPL\")\" faild.\nfile \"Sample\" line ",
                         0),
              0u)
        << text;
}

TEST(Serialization, TruncatedImageIsNeverReadPastItsEnd) {
    // With two items the tag and count fill bytes 0 to 8, the items 9 to 12, the weight 13 to 20
    // and the end tag 21 to 29. A cut at 10 thus splits the first item and one at 15 the weight.
    Sample sample;
    sample.items = {7, 8};
    std::vector<char> const image = Image(sample);
    // Nothing left (an empty image has no buffer), cut inside the items, inside the weight
    // and inside the end tag (no NUL left).
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{15}, image.size() - 1}) {
        std::vector<char> const truncated(image.begin(), image.begin() + cut);
        orv::deserlztn_stream ds(truncated.data(), truncated.data() + truncated.size());
        std::string const text = CaughtErrorText([&] { Sample::Read(ds); });
        EXPECT_EQ(text.rfind("\n\nError: Inconsistency in the deserialization stream\n", 0), 0u)
            << "cut at " << cut << ": " << text;
    }
}

TEST(MStream, SavesAndLoadsStatesInOrder) {
    char buffer[32];
    orv::Memory::MStream out(buffer, buffer + sizeof buffer);
    out.Save(1.25);
    out.Save(std::int32_t{-3});
    // 8 bytes for the double and 4 for the integer, with no padding between them.
    EXPECT_EQ(out.position(), buffer + 12);
    orv::Memory::MStream in(buffer, buffer + sizeof buffer);
    double d = 0;
    std::int32_t i = 0;
    in.Load(d);
    in.Load(i);
    EXPECT_EQ(d, 1.25);
    EXPECT_EQ(i, -3);
}

}  // namespace
