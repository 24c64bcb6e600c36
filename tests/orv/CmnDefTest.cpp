/*
 * Checks the error texts thrown as char const*, the stack of color codes, and the timing line
 * printed through the installed console function. Framed texts are compared up to their line
 * number, which changes with every edit above it. The color stack and the console stream belong to
 * the whole process, so the tests compare with the state they find and put it back.
 */
#include "CmnDef.h"
#include "StopWatch.h"
#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Fails its assertion for any message that is not empty and passes the same pointer on with a bare
// throw. The caller thus reads the text after this frame and the handler are gone, which a text
// kept in a local buffer would not survive.
char const* RaiseFromCallee(std::string const& message) {
    try {
        ORV_ASSERT(message.empty(), "CmnDef", message);
    } catch (char const*) {
        throw;
    }
    return nullptr;
}

TEST(ErrorText, FramedConditionLayout) {
    try {
        // The variable's name matters: the macro puts the condition into the text as it is written
        // in the source.
        int length = 3000;
        ORV_ASSERT(length < 2007, "CmnDef", "Buffer overflow");
        FAIL();
    } catch (char const* text) {
        std::string const expected_prefix =
            "\n\nError: Buffer overflow\nAssertion of \"length < 2007\" faild.\nfile \"CmnDef\" line ";
        std::string const got = text;
        ASSERT_EQ(got.substr(0, expected_prefix.size()), expected_prefix);
        EXPECT_GT(std::stoi(got.substr(expected_prefix.size())), 0);
    }
}

TEST(ErrorText, WithoutConditionAndExplicitConditionText) {
    try {
        // The message argument is a stream expression, and without a condition the text has no
        // assertion line.
        ORV_RAISE("Kernel", "size " << 12 << " is wrong");
    } catch (char const* text) {
        EXPECT_EQ(std::string(text).rfind("\n\nError: size 12 is wrong\nfile \"Kernel\" line ", 0), 0u);
    }
    try {
        // The given condition text replaces the one from the source, and the folder part of the
        // file name is cut off.
        ORV_ASSERT_AS(false, "file != NULL", "source/CmnDef", "x");
    } catch (char const* text) {
        EXPECT_NE(std::string(text).find("\nAssertion of \"file != NULL\" faild.\nfile \"CmnDef\" line "),
                  std::string::npos);
    }
}

TEST(ErrorText, CutToThousandCharactersAndValidAfterReturn) {
    char const* caught = nullptr;
    try {
        RaiseFromCallee(std::string(5000, 'x'));
    } catch (char const* text) {
        caught = text;
    }
    ASSERT_NE(caught, nullptr);
    // The limit covers the whole text, not just the message. The opening takes 9 characters, which
    // leaves 991 for the message and none for the assertion and file lines.
    EXPECT_EQ(std::strlen(caught), 1000u);
    EXPECT_EQ(std::string(caught).substr(0, 12), "\n\nError: xxx");
}

TEST(ErrorText, BareTextHasNoFrame) {
    try {
        orv::RaiseBareError("Sec/key does not exist");
    } catch (char const* text) {
        EXPECT_STREQ(text, "Sec/key does not exist");
    }
}

TEST(ColorStack, PushReturnsPreviousAndPopRules) {
    // Work on top of whatever the process holds: record depth and restore at the end.
    std::size_t const base_depth = orv::Color::Depth();
    std::uint16_t const base = orv::Color::Current();
    // Push returns the code that was in force before it, so the second call returns 7.
    EXPECT_EQ(orv::Color::Push(7), base);
    EXPECT_EQ(orv::Color::Push(8), 7);
    // Popping zero entries changes nothing, while the pop of 2 below removes both pushes at once.
    orv::Color::Pop(0);
    EXPECT_EQ(orv::Color::Current(), 8);
    orv::Color::Pop(2);
    EXPECT_EQ(orv::Color::Current(), base);
    EXPECT_EQ(orv::Color::Depth(), base_depth);
}

TEST(ColorStack, PoppingMoreThanHeldLeavesZero) {
    std::size_t const depth = orv::Color::Depth();
    std::uint16_t const before = orv::Color::Current();
    // One more than the stack holds empties it without an error, and the current code then reads
    // as 0. Popping the empty stack again keeps it there.
    orv::Color::Pop(static_cast<std::uint16_t>(depth + 1));
    EXPECT_EQ(orv::Color::Current(), 0);
    EXPECT_EQ(orv::Color::Depth(), 0u);
    orv::Color::Pop(1);
    EXPECT_EQ(orv::Color::Current(), 0);
    // Restore the start-up state (one entry of 40 below the code in force).
    orv::Color::Set(40);
    orv::Color::Push(before);
}

TEST(StopWatch, LongPhasesKeepTheirDuration) {
    // 2^32 + 10^6 ticks: beyond what a 32-bit difference can hold.
    std::int64_t const start = 1'000'000;
    // A tick is a microsecond, so the duration in seconds is the tick difference divided by 10^6.
    EXPECT_DOUBLE_EQ(orv::Utilities::ElapsedSeconds(start, start + 4'296'967'296), 4296.967296);
}

TEST(Console, TimingLineThroughInstalledFunction) {
    ConsoleCapture capture;
    std::ostream* const previous_stream = orv::get_cout_ptr();
    orv::Utilities::StopWatchC watch;
    // The %d must come out unchanged, which shows that the tag is printed as data and not used as
    // a format.
    orv::Utilities::PrintStopWatch(watch, "Phase_%d");
    orv::Utilities::PrintStopWatch(watch, nullptr);
    // A watch started just now shows (close to) 0.000; the layout is fixed.
    std::string layout = ConsoleCapture::Text();
    // Masking the digits makes the layout comparable. It fits as long as the duration stays below
    // ten seconds.
    for (char& c : layout)
        if (std::isdigit(static_cast<unsigned char>(c))) c = '#';
    EXPECT_EQ(layout,
              "\n<Timing tag = \"Phase_%d\"  duration = \"#.###\" />\n"
              "\n<Timing duration = \"#.###\" />\n");
    EXPECT_LT(orv::Utilities::ElapsedSeconds(watch), 0.5);
    // A null function keeps the installed one but still takes the stream.
    auto const installed = orv::get_printf_ptr();
    std::ostringstream stream;
    Vumi::SetupConsoleOutput(nullptr, &stream);
    EXPECT_EQ(orv::get_printf_ptr(), installed);
    EXPECT_EQ(orv::get_cout_ptr(), &stream);
    // The function is passed as an untyped pointer, so the compiler cannot check that its
    // signature matches.
    Vumi::SetupConsoleOutput(reinterpret_cast<void*>(&orv::void_print_func), &stream);
    EXPECT_EQ(orv::get_printf_ptr(), &orv::void_print_func);
    // The null function leaves the print function as it is and puts back only the stream.
    Vumi::SetupConsoleOutput(nullptr, previous_stream);
}

}  // namespace
