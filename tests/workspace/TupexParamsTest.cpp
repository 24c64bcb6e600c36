#include "TupexParams.h"

#include "CaughtErrorText.h"
#include "ConfigFile.h"
#include "ConsoleCapture.h"
#include "ScratchFolder.h"
#include "SerializedImage.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr int LYS = 9, SER = 13, ALA = 18, GLY = 19;

std::string ReadFile(std::string const& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A set whose every value differs from the defaults.
TupexParams Unusual() {
    TupexParams p;
    p.FilePath = "/data/lib.bin";
    p.Interpolation = true;
    p.AccountForLocalBackbone = true;
    p.AutoCapByDefault = false;
    p.EnableProtonation = true;
    p.qq_Boost = 2.123456789;
    p.OptDistance = 2.5;
    p.OptDistVar = 0.7;
    p.Max_H_angle = 31;
    p.Max_O_angle = 36;
    p.extra_coeff_for_electrostatic_term = 0.25;
    p.ResidueThreshold = 400;
    p.WaterThreshold = 40;
    for (int code = 0; code < TupexParams::NumberOfTypes; ++code) {
        auto& t = p.TypeParams[code];
        t.MaxProbabilitySum = 0.9;
        t.cLogCoeff = 1.5 + code;
        t.cfrmRT = 0.5 + code;
        for (int k = 0; k < 4; ++k) t.cfrmSB[k] = 1.23456 + k;
    }
    return p;
}

}  // namespace

TEST(TupexParams, ConstructedWithDefaults) {
    TupexParams const p;
    EXPECT_EQ(p.FilePath, "bbDepRotLib.bin");
    EXPECT_FALSE(p.Interpolation);
    EXPECT_FALSE(p.AccountForLocalBackbone);
    EXPECT_TRUE(p.AutoCapByDefault);
    EXPECT_FALSE(p.EnableProtonation);
    EXPECT_EQ(p.qq_Boost, 40);
    EXPECT_EQ(p.OptDistance, 2.3);
    EXPECT_EQ(p.OptDistVar, 0.6);
    EXPECT_EQ(p.Max_H_angle, 30);
    EXPECT_EQ(p.Max_O_angle, 35);
    EXPECT_EQ(p.ResidueThreshold, 500);
    EXPECT_EQ(p.WaterThreshold, 50);
    for (auto const& t : p.TypeParams) {
        EXPECT_EQ(t.MaxProbabilitySum, 0.95);
        EXPECT_EQ(t.cLogCoeff, 3.0);
        EXPECT_EQ(t.cfrmRT, 3.0);
        for (double sb : t.cfrmSB) EXPECT_EQ(sb, 0.0);
    }
    TupexParams reset = Unusual();
    reset.ResetDefaults();
    EXPECT_EQ(std::memcmp(&reset.TypeParams, &p.TypeParams, sizeof p.TypeParams), 0);
    EXPECT_EQ(reset.FilePath, p.FilePath);
    EXPECT_TRUE(reset.AutoCapByDefault);
}

TEST(TupexParams, EmptyFileGivesTypeDefaultsAndReportsMissingSwitch) {
    ScratchFolder folder;
    std::string const empty = folder.Write("empty.ini", "");
    for (std::string const& path : {empty, folder / "missing.ini"}) {
        TupexParams p = Unusual();
        ConsoleCapture console;
        EXPECT_TRUE(p.Load(path.c_str()));
        EXPECT_EQ(console.text(), "RotLib/Interpolation does not exist");
        EXPECT_EQ(p.FilePath, "/data/lib.bin");
        EXPECT_TRUE(p.Interpolation);
        EXPECT_FALSE(p.AutoCapByDefault);
        EXPECT_TRUE(p.EnableProtonation);
        EXPECT_EQ(p.qq_Boost, 2.12346);  // a default passes through six digits
        EXPECT_EQ(p.ResidueThreshold, 400);
        for (auto const& t : p.TypeParams) {
            EXPECT_EQ(t.MaxProbabilitySum, 0.95);
            EXPECT_EQ(t.cLogCoeff, 1.0);
            EXPECT_EQ(t.cfrmRT, 1.0);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(t.cfrmSB[k], 1.0);
            EXPECT_EQ(t.cfrmSB[4], 0.0);
        }
    }
    TupexParams p;
    EXPECT_FALSE(p.Load(static_cast<char const*>(nullptr)));
    EXPECT_FALSE(p.Load(""));
}

TEST(TupexParams, CommonSectionMultipliesTypeValues) {
    std::istringstream text(
        "[RotLib]\nInterpolation = ON\nEnableProtonation = yes\n"
        "[Params_ALL]\nfrmRT = 2\nLogCoeff = 3\nMaxProbabilitySum = 0.9\nfrmSigmaBoost = 2\n"
        "frmSB_Chi3 = 4\n"
        "[Extra_LYS]\ncfrmRT = 0.5\ncLogCoeff = 0.5\nMaxProbabilitySum = 0.8\n"
        "cfrmSigmaBoost = 1.5\ncfrmSB_Chi1 = 0.25\n");
    TupexParams p;
    ConsoleCapture console;
    ASSERT_TRUE(p.Load(text));
    EXPECT_EQ(console.text(), "");
    EXPECT_TRUE(p.Interpolation);
    EXPECT_TRUE(p.EnableProtonation);
    EXPECT_TRUE(p.AutoCapByDefault);
    auto const& lys = p.TypeParams[LYS];
    EXPECT_EQ(lys.cfrmRT, 1.0);
    EXPECT_EQ(lys.cLogCoeff, 1.5);
    EXPECT_EQ(lys.MaxProbabilitySum, 0.8);
    EXPECT_EQ(lys.cfrmSB[0], 0.5);
    EXPECT_EQ(lys.cfrmSB[1], 3.0);
    EXPECT_EQ(lys.cfrmSB[2], 6.0);
    auto const& ser = p.TypeParams[SER];
    EXPECT_EQ(ser.cfrmRT, 2.0);
    EXPECT_EQ(ser.cLogCoeff, 3.0);
    EXPECT_EQ(ser.MaxProbabilitySum, 0.9);
    EXPECT_EQ(ser.cfrmSB[0], 2.0);
    EXPECT_EQ(ser.cfrmSB[2], 4.0);
}

TEST(TupexParams, BadSwitchTextIsReportedAndSkipsTheRest) {
    std::istringstream text(
        "[RotLib]\nInterpolation = maybe\nAutoCapByDefault = NO\n[HydrogenBonds]\nOptDistance = "
        "2.9\n");
    TupexParams p;
    ConsoleCapture console;
    EXPECT_TRUE(p.Load(text));
    EXPECT_NE(console.text().find("A boolean value has not been recognized in \"MAYBE\""),
              std::string::npos)
        << console.text();
    EXPECT_FALSE(p.Interpolation);
    EXPECT_TRUE(p.AutoCapByDefault);
    EXPECT_EQ(p.OptDistance, 2.9);
}

TEST(TupexParams, TemperatureMustBePositive) {
    ScratchFolder folder;
    std::string const path =
        folder.Write("t.ini", "[HydrogenBonds]\nqq_Boost = 12\n[Params_ALL]\nfrmRT = 0\n");
    {
        ConfigFile cfg(path);
        TupexParams p;
        std::string const text = CaughtErrorText([&] { p.Load(cfg); });
        EXPECT_NE(text.find("Error: Invalid FRM temperature\nAssertion of \"default_frmRT > 0.0\" "
                            "faild.\nfile \"TupexParams\""),
                  std::string::npos)
            << text;
        EXPECT_EQ(p.qq_Boost, 12);
        EXPECT_EQ(p.TypeParams[0].cfrmRT, 3.0);
    }
    TupexParams p;
    EXPECT_FALSE(p.Load(path.c_str()));
    EXPECT_EQ(p.qq_Boost, 12);

    std::istringstream gly("[RotLib]\nInterpolation = OFF\n[Extra_GLY]\ncfrmRT = -1\n");
    TupexParams q;
    EXPECT_NE(CaughtErrorText([&] {
                  q.Load(gly);
              }).find("Invalid FRM temperature\nAssertion of \"params.RT > 0.0\""),
              std::string::npos);
    EXPECT_EQ(q.TypeParams[ALA].cfrmRT, 1.0);
    EXPECT_EQ(q.TypeParams[GLY].cfrmRT, -1.0);
    EXPECT_EQ(q.TypeParams[GLY].cfrmSB[0], 0.0);
}

TEST(TupexParams, SaveReloadsToTheSameValues) {
    ScratchFolder folder;
    TupexParams const saved = Unusual();
    saved.Save((folder / "p.ini").c_str());
    std::string const text = ReadFile(folder / "p.ini");
    EXPECT_NE(text.find("\n\n[RotLib]\n\n\tFilePath\t=\t/data/lib.bin\n\tInterpolation = ON\n"
                        "\tAutoCapByDefault = NO\n\tEnableProtonation = YES\n"
                        "\tAccountForLocalBackbone = YES\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tqq_Boost\t=\t2.12346\n"), std::string::npos);
    EXPECT_NE(text.find("[Params_ALL]\n\n\tMaxProbabilitySum\t=\t0.9\n"), std::string::npos);
    EXPECT_NE(text.find("\n\n[Extra_SER]\n\tcLogCoeff\t=\t14.5\n\tcfrmRT\t=\t13.5\n"
                        "\tcfrmSB_Chi1\t=\t1.2346\n\tcfrmSB_Chi2\t=\t2.2346\n\n\n[Extra_THR]"),
              std::string::npos)
        << text;

    TupexParams loaded;
    ConsoleCapture console;
    ASSERT_TRUE(loaded.Load((folder / "p.ini").c_str()));
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(loaded.FilePath, saved.FilePath);
    EXPECT_TRUE(loaded.Interpolation);
    EXPECT_TRUE(loaded.AccountForLocalBackbone);
    EXPECT_FALSE(loaded.AutoCapByDefault);
    EXPECT_TRUE(loaded.EnableProtonation);
    EXPECT_EQ(loaded.qq_Boost, 2.12346);
    EXPECT_EQ(loaded.Max_O_angle, 36);
    EXPECT_EQ(loaded.extra_coeff_for_electrostatic_term, 0.25);
    EXPECT_EQ(loaded.WaterThreshold, 40);
    EXPECT_EQ(loaded.ResidueThreshold, 400);
    auto const& ser = loaded.TypeParams[SER];
    EXPECT_EQ(ser.MaxProbabilitySum, 0.9);
    EXPECT_EQ(ser.cLogCoeff, 14.5);
    EXPECT_EQ(ser.cfrmSB[0], 1.2346);
    EXPECT_EQ(ser.cfrmSB[1], 2.2346);
    EXPECT_EQ(ser.cfrmSB[2], 1.0);  // beyond SER's chi count: not written, reloads as 1
    EXPECT_EQ(loaded.TypeParams[ALA].cfrmSB[0], 1.0);

    // Reloading a saved reload changes nothing more.
    loaded.Save((folder / "q.ini").c_str());
    TupexParams again;
    again.Load((folder / "q.ini").c_str());
    EXPECT_EQ(std::memcmp(&again.TypeParams, &loaded.TypeParams, sizeof loaded.TypeParams), 0);
}

TEST(TupexParams, DifferentCutoffsAreWrittenPerType) {
    ScratchFolder folder;
    TupexParams p;
    p.TypeParams[LYS].MaxProbabilitySum = 0.8;
    double common = 0;
    EXPECT_FALSE(p.MaxProbabilitySum(common));
    p.Save((folder / "p.ini").c_str());
    std::string const text = ReadFile(folder / "p.ini");
    EXPECT_NE(text.find("[Params_ALL]\n\n\n\n[Extra_ARG]\n\tMaxProbabilitySum\t=\t0.95\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Extra_LYS]\n\tMaxProbabilitySum\t=\t0.8\n"), std::string::npos);
    EXPECT_NE(
        text.find("[Extra_GLY]\n\tMaxProbabilitySum\t=\t0.95\n\tcLogCoeff\t=\t3\n\tcfrmRT\t=\t3\n"),
        std::string::npos);
    TupexParams loaded;
    loaded.Load((folder / "p.ini").c_str());
    EXPECT_EQ(loaded.TypeParams[LYS].MaxProbabilitySum, 0.8);
    EXPECT_EQ(loaded.TypeParams[LYS].cfrmSB[3], 0.0);
    EXPECT_EQ(loaded.TypeParams[SER].cfrmSB[2], 1.0);

    p.TypeParams[LYS].MaxProbabilitySum = std::numeric_limits<double>::quiet_NaN();
    p.TypeParams[0].MaxProbabilitySum = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(p.MaxProbabilitySum(common));
}

TEST(TupexParams, FailedWritesAreReported) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(TupexParams().Save(full));
    std::fclose(full);

    EXPECT_NE(CaughtErrorText([] {
                  TupexParams().Save("/nonexistent/dir/p.ini");
              }).find("Can not open file"),
              std::string::npos);

    // A file that cannot grow past a few bytes: the partial file is removed.
    ScratchFolder folder;
    std::string const path = folder / "short.ini";
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    bool const saved = TupexParams().Save(path.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TupexParams, WorkspaceRecord) {
    TupexParams p = Unusual();
    p.FilePath.clear();
    std::vector<char> const bare = SerializedImage(p);
    EXPECT_EQ(bare.size(), 1358u);

    p.FilePath = "abc.bin";
    std::vector<char> const image = SerializedImage(p);
    ASSERT_EQ(image.size(), 1358u + 7);
    EXPECT_EQ(std::memcmp(image.data(), "TupexParams\0abc.bin\0\1", 21), 0);
    double rt = 0;
    std::memcpy(&rt, image.data() + 21 + 64 * SER + 16, 8);
    EXPECT_EQ(rt, 13.5);
    double water = 0;
    std::memcpy(&water, image.data() + 1350 + 7, 8);
    EXPECT_EQ(water, 40);

    TupexParams restored;
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    restored.AutoCapByDefault = false;
    restored.Deserialize(ds);
    EXPECT_EQ(ds.remaining(), 0u);
    EXPECT_EQ(restored.FilePath, "abc.bin");
    EXPECT_TRUE(restored.Interpolation);
    EXPECT_EQ(std::memcmp(&restored.TypeParams, &p.TypeParams, sizeof p.TypeParams), 0);
    EXPECT_EQ(restored.qq_Boost, p.qq_Boost);
    EXPECT_EQ(restored.ResidueThreshold, 400);
    EXPECT_TRUE(restored.AutoCapByDefault);  // not in the record
    EXPECT_FALSE(restored.EnableProtonation);

    std::vector<char> wrong = image;
    wrong[0] = 't';
    orv::deserlztn_stream bad(wrong.data(), wrong.data() + wrong.size());
    EXPECT_NE(CaughtErrorText([&] { restored.Deserialize(bad); })
                  .find("Inconsistency in the deserialization stream\nAssertion of "
                        "\"ds.isConsistent(\"TupexParams\")\" faild.\nfile \"TupexParams\""),
              std::string::npos);
}
