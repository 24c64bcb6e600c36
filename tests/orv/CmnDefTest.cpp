#include "CmnDef.h"
#include "StopWatch.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>

namespace {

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
        ORV_RAISE("Kernel", "size " << 12 << " is wrong");
    } catch (char const* text) {
        EXPECT_EQ(std::string(text).rfind("\n\nError: size 12 is wrong\nfile \"Kernel\" line ", 0), 0u);
    }
    try {
        ORV_ASSERT_AS(false, "file != NULL", "CmnDef", "x");
    } catch (char const* text) {
        EXPECT_NE(std::string(text).find("\nAssertion of \"file != NULL\" faild.\n"), std::string::npos);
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
    EXPECT_EQ(orv::Color::Push(7), base);
    EXPECT_EQ(orv::Color::Push(8), 7);
    orv::Color::Pop(0);
    EXPECT_EQ(orv::Color::Current(), 8);
    orv::Color::Pop(2);
    EXPECT_EQ(orv::Color::Current(), base);
    EXPECT_EQ(orv::Color::Depth(), base_depth);
}

TEST(ColorStack, PoppingMoreThanHeldLeavesZero) {
    std::size_t const depth = orv::Color::Depth();
    std::uint16_t const before = orv::Color::Current();
    orv::Color::Pop(static_cast<std::uint16_t>(depth + 1));
    EXPECT_EQ(orv::Color::Current(), 0);
    EXPECT_EQ(orv::Color::Depth(), 0u);
    orv::Color::Pop(1);
    EXPECT_EQ(orv::Color::Current(), 0);
    // Restore the start-up state (one entry of 40 below the code in force).
    orv::Color::Set(40);
    orv::Color::Push(before);
}

std::string captured;
int CapturePrint(char const* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int const n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    captured += buffer;
    return n;
}

TEST(StopWatch, LongPhasesKeepTheirDuration) {
    // 2^32 + 10^6 ticks: beyond what a 32-bit difference can hold.
    std::int64_t const start = 1'000'000;
    EXPECT_DOUBLE_EQ(orv::Utilities::ElapsedSeconds(start, start + 4'296'967'296), 4296.967296);
}

TEST(Console, TimingLineThroughInstalledFunction) {
    auto const previous = orv::get_printf_ptr();
    std::ostream* const previous_stream = orv::get_cout_ptr();
    std::ostringstream stream;
    Vumi::SetupConsoleOutput(reinterpret_cast<void*>(&CapturePrint), &stream);
    captured.clear();
    orv::Utilities::StopWatchC watch;
    orv::Utilities::PrintStopWatch(watch, "Phase_%d");
    orv::Utilities::PrintStopWatch(watch, nullptr);
    // A watch started just now shows (close to) 0.000; the layout is fixed.
    EXPECT_TRUE(std::regex_match(captured,
                                 std::regex("\n<Timing tag = \"Phase_%d\"  duration = \"0\\.0\\d\\d\" />\n"
                                            "\n<Timing duration = \"0\\.0\\d\\d\" />\n")))
        << captured;
    // A null function keeps the installed one but still takes the stream.
    Vumi::SetupConsoleOutput(nullptr, previous_stream);
    EXPECT_EQ(orv::get_printf_ptr(), &CapturePrint);
    EXPECT_EQ(orv::get_cout_ptr(), previous_stream);
    orv::set_printf_ptr(previous);
}

}  // namespace
