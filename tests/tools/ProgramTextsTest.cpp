/*
 * Decodes two embedded texts with the program key and compares them with what the build names: a
 * banner file, read as bytes, and an installation path.
 */
#include "Attachments.h"
#include "ProgramTexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using orv::Utilities::Attachment;

TEST(ProgramTexts, BannerDecodesToItsTextUnderTheProgramKeyOnly) {
    std::ifstream file(PROGRAM_TEXTS_DIR "/banner.txt", std::ios::binary);
    ASSERT_TRUE(file) << "banner.txt is missing";
    std::string const text{std::istreambuf_iterator<char>(file), {}};

    Attachment const banner(&ProgramBanner, kProgramTextsKey);
    ASSERT_FALSE(banner.Empty());
    // One more than the file's bytes: the ending zero counts, so a 10-byte banner gives 11.
    EXPECT_EQ(banner.Length(), text.size() + 1);
    EXPECT_EQ(banner.Data(), text);
    EXPECT_EQ(Attachment::Size(&ProgramBanner, kProgramTextsKey), text.size() + 1);

    // Flips the key's lowest bit: a one-bit difference must already spoil the text.
    Attachment const wrong_key(&ProgramBanner, kProgramTextsKey ^ 1u);
    EXPECT_NE(wrong_key.Data(), text);
}

TEST(ProgramTexts, InstalledParameterFileLiesInTheInstallationPrefix) {
    Attachment const path(&InstalledParameterFile, kProgramTextsKey);
    ASSERT_FALSE(path.Empty());
    EXPECT_STREQ(path.Data(), INSTALLED_PARAMETER_FILE);
}

}  // namespace
