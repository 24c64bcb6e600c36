/*
 * Checks the parameter set through its whole life: constructed defaults, reading from text or
 * file, writing back, and the binary record kept in a workspace. Text passes through ConfigFile
 * into TupexParams::Load, which fills the fields or raises an error naming the line, section and
 * key. Unknown, repeated and radius-changing keys are listed by separate functions that leave
 * loading alone. For most per-type values, the number in [Params_ALL] is multiplied by the one in
 * the type's Extra_ section, and Save writes text that gives the same values back apart from
 * rounding. Tests that change the locale or the file size limit collect results first and check
 * them after restoring the setting.
 */
#include "TupexParams.h"

#include "CaughtErrorText.h"
#include "ConfigFile.h"
#include "ConsoleCapture.h"
#include "ScratchFolder.h"
#include "SerializedImage.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <clocale>
#include <csignal>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Positions of these residue types in TypeParams.
constexpr int LYS = 9, SER = 13, ALA = 18;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed text
// comparison.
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
    // More digits than a parameter file keeps, so the rounding on saving becomes visible.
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
        // Values rise with the type code, so types mixed up on the way are noticed. SER, code 13,
        // gets cLogCoeff 14.5 and cfrmRT 13.5, the numbers looked for in the saved text and the
        // record.
        t.cLogCoeff = 1.5 + code;
        t.cfrmRT = 0.5 + code;
        // Fills the four chi places only; the fifth element of cfrmSB keeps its default 0.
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
    // Starts from a set that differs everywhere, so a field ResetDefaults forgot would stand out
    // in the comparison.
    TupexParams reset = Unusual();
    reset.ResetDefaults();
    // Compares the type table byte for byte, which is stricter than comparing the numbers.
    EXPECT_EQ(std::memcmp(&reset.TypeParams, &p.TypeParams, sizeof p.TypeParams), 0);
    EXPECT_EQ(reset.FilePath, p.FilePath);
    EXPECT_TRUE(reset.AutoCapByDefault);
}

TEST(TupexParams, FileDefaultsAndAFileWithoutTheSwitch) {
    TupexParams p = Unusual();
    // These are the values used for keys a file leaves out. General settings keep what the object
    // already holds, while the per-type numbers are replaced.
    p.LoadFileDefaults();
    EXPECT_EQ(p.FilePath, "/data/lib.bin");
    EXPECT_TRUE(p.Interpolation);
    EXPECT_FALSE(p.AutoCapByDefault);
    EXPECT_TRUE(p.EnableProtonation);
    EXPECT_EQ(p.qq_Boost, 2.12346);  // a default passes through six digits
    EXPECT_EQ(p.ResidueThreshold, 400);
    for (auto const& t : p.TypeParams) {
        EXPECT_EQ(t.MaxProbabilitySum, 0.95);
        // One is neutral here: a missing factor in either section leaves the other one unchanged
        // in the product. The constructor's value is 3.
        EXPECT_EQ(t.cLogCoeff, 1.0);
        EXPECT_EQ(t.cfrmRT, 1.0);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(t.cfrmSB[k], 1.0);
        EXPECT_EQ(t.cfrmSB[4], 0.0);
    }

    // The switch must be given: an empty or missing file is refused.
    ScratchFolder folder;
    std::string const empty = folder.Write("empty.ini", "");
    // Both paths must give the same message, so a missing file is treated like an empty one.
    for (std::string const& path : {empty, folder / "missing.ini"}) {
        TupexParams q;
        ConsoleCapture console;
        // Loading by path answers false and prints nothing; loading from a ConfigFile, below,
        // raises the error with its full text.
        EXPECT_FALSE(q.Load(path.c_str()));
        EXPECT_EQ(console.text(), "");
        ConfigFile cfg(path);
        EXPECT_EQ(CaughtErrorText([&] { q.Load(cfg); }),
                  "\n\nError: parameter file \"" + path +
                      "\" has no key Interpolation in [RotLib], which must be given: Interpolation takes ON, YES, "
                      "TRUE, ENABLE or + to switch on, OFF, NO, FALSE, DISABLE or - to switch off\n");
    }
    TupexParams q;
    // The cast selects the overload taking a path. A null and an empty path are both answered with
    // false.
    EXPECT_FALSE(q.Load(static_cast<char const*>(nullptr)));
    EXPECT_FALSE(q.Load(""));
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
    // 2 from the common section times 0.5 for LYS; cLogCoeff likewise is 3 times 0.5.
    EXPECT_EQ(lys.cfrmRT, 1.0);
    EXPECT_EQ(lys.cLogCoeff, 1.5);
    // The probability cutoff is replaced, not multiplied: 0.8, where a product would give 0.72.
    EXPECT_EQ(lys.MaxProbabilitySum, 0.8);
    // A boost for one chi overrides the general boost of its own section before the two sections
    // are multiplied. Chi1 is 2 times 0.25, Chi2 is 2 times 1.5, and Chi3 is 4 times 1.5, giving
    // 0.5, 3 and 6.
    EXPECT_EQ(lys.cfrmSB[0], 0.5);
    EXPECT_EQ(lys.cfrmSB[1], 3.0);
    EXPECT_EQ(lys.cfrmSB[2], 6.0);
    // SER has no section of its own, so it takes the common values as they are.
    auto const& ser = p.TypeParams[SER];
    EXPECT_EQ(ser.cfrmRT, 2.0);
    EXPECT_EQ(ser.cLogCoeff, 3.0);
    EXPECT_EQ(ser.MaxProbabilitySum, 0.9);
    EXPECT_EQ(ser.cfrmSB[0], 2.0);
    EXPECT_EQ(ser.cfrmSB[2], 4.0);
}

// Values as a user may write them: each row holds the lines after "[RotLib]\nInterpolation
// = ON\n", so its first line is line 3; and what the load raises, or nothing.
TEST(TupexParams, EveryValueIsReadWholeWithinItsRange) {
    // The error field is a fragment that must occur in the message, so a row may quote only the
    // part it is about.
    struct Row {
        char const* lines;
        char const* error;  // empty: accepted
    };
    // Refusals come in three kinds: text that is not wholly a plain number or switch word, a
    // number outside its range, and a product outside its range. In the last kind each factor may
    // be acceptable alone: 3 times 5 gives 15 and is refused, with the line of the Extra_ key
    // named. Limits themselves are accepted where the range includes them, as 180 and 1 show, and
    // exponent notation is allowed while hexadecimal is not.
    Row const rows[] = {
        {"[HydrogenBonds]\nOptDistance = 2.5  ; Angstrom", ""},
        {"[HydrogenBonds]\nOptDistance = 25e-1", ""},
        {"[HydrogenBonds]\nOptDistance = abc",
         "parameter text, line 4, [HydrogenBonds] OptDistance: 'abc' is not a number; OptDistance takes a number "
         "from 1 to 4\n"},
        {"[HydrogenBonds]\nOptDistance = 2,3", "OptDistance: '2,3' is not a number;"},
        {"[HydrogenBonds]\nOptDistance = 2.3.4", "OptDistance: '2.3.4' is not a number;"},
        {"[HydrogenBonds]\nOptDistance =", "OptDistance: no number is given;"},
        {"[HydrogenBonds]\nOptDistance = 0x2", "OptDistance: '0x2' is not a number;"},
        {"[HydrogenBonds]\nOptDistance = 4.0001", "'4.0001' is out of range: the value must be from 1 to 4\n"},
        {"[HydrogenBonds]\nqq_Boost = -1e6", ""},
        {"[HydrogenBonds]\nqq_Boost = 1000.5", "qq_Boost: '1000.5' is out of range: the value must be at most 1000\n"},
        {"[HydrogenBonds]\nOptDistVar = 0", "OptDistVar: '0' is out of range: the value must be from 0.01 to 2\n"},
        {"[HydrogenBonds]\nOptDistVar = 1e-320", "OptDistVar: '1e-320' is out of range"},
        {"[HydrogenBonds]\nMax_O_angle = 180", ""},
        {"[HydrogenBonds]\nMax_O_angle = 181", "Max_O_angle: '181' is out of range"},
        {"[VdW_EnergyFunction]\nextra_coeff_for_electrostatic_term = -1e300", ""},
        {"[VdW_EnergyFunction]\nextra_coeff_for_electrostatic_term = inf", "extra_coeff_for_electrostatic_term: 'inf'"},
        {"[SelfEnergyDifferenceThresholds]\nWater = -0.5", "[SelfEnergyDifferenceThresholds] Water: '-0.5' is out of range"},
        {"[Params_ALL]\nMaxProbabilitySum = 1", ""},
        {"[Params_ALL]\nMaxProbabilitySum = 0", "MaxProbabilitySum: '0' is out of range"},
        {"[Params_ALL]\nfrmRT = 0", "[Params_ALL] frmRT: '0' is out of range: the value must be from 0.01 to 100\n"},
        {"[Params_ALL]\nLogCoeff = 10\n[Extra_TRP]\ncLogCoeff = 11",
         "parameter text, line 6, [Extra_TRP] cLogCoeff: 11 times LogCoeff 10 of [Params_ALL] gives 110; cLogCoeff "
         "takes a number whose product with [Params_ALL] LogCoeff is from 0 to 100\n"},
        {"[Extra_GLY]\ncfrmRT = -1", "line 4, [Extra_GLY] cfrmRT: '-1' is out of range"},
        {"[Extra_LYS]\ncfrmSB_Chi4 = 10.5", "[Extra_LYS] cfrmSB_Chi4: '10.5' is out of range"},
        {"[Params_ALL]\nfrmSB_Chi3 = 5\n[Extra_ARG]\ncfrmSB_Chi3 = 3",
         "line 6, [Extra_ARG] cfrmSB_Chi3: 3 times frmSB_Chi3 5 of [Params_ALL] gives 15"},
        {"[Tupex3AtomRadius]\nCarbon = abc",
         "[Tupex3AtomRadius] Carbon: 'abc' is not a number; Carbon takes a number above 0 and below 2.54\n"},
        {"[Tupex3AtomRadius]\nSulfur = 0", "Sulfur: '0' is out of range"},
        {"AutoCapByDefault = no  # cap with -t", ""},
        {"AutoCapByDefault = Disable", ""},
        {"AutoCapByDefault = +", ""},
        {"AutoCapByDefault = maybe",
         "parameter text, line 3, [RotLib] AutoCapByDefault: 'maybe' is not a switch; AutoCapByDefault takes ON, "
         "YES, TRUE, ENABLE or + to switch on, OFF, NO, FALSE, DISABLE or - to switch off\n"},
        {"AutoCapByDefault = NOT", "AutoCapByDefault: 'NOT' is not a switch"},
        {"AutoCapByDefault = YES NO", "AutoCapByDefault: 'YES NO' is not a switch"},
        {"EnableProtonation = 1", "EnableProtonation: '1' is not a switch"},
    };
    for (Row const& row : rows) {
        // The required Interpolation switch is supplied for every row, so an error can only come
        // from the row's own lines. Rows without a section header continue [RotLib].
        std::istringstream text(std::string("[RotLib]\nInterpolation = ON\n") + row.lines + "\n");
        ConfigFile cfg(text);
        TupexParams p;
        std::string const error = CaughtErrorText([&] { p.Load(cfg); });
        if (*row.error == 0) {
            EXPECT_EQ(error, "") << row.lines;
        } else {
            // Checks that the message starts with the line position; the row's fragment may then
            // stand anywhere in it.
            EXPECT_EQ(error.rfind("\n\nError: parameter text, line ", 0), 0u) << error;
            EXPECT_NE(error.find(row.error), std::string::npos) << row.lines << "\n" << error;
        }
    }

    // What a comment follows is read as it stands.
    std::istringstream text(
        "[RotLib]\nInterpolation = NO # on\nAutoCapByDefault = - \n[HydrogenBonds]\nOptDistance = 2.5 ; A\n");
    TupexParams p;
    ASSERT_TRUE(p.Load(text));
    // The word after the comment sign has no effect, and the lone minus below is read as off
    // despite the trailing blank.
    EXPECT_FALSE(p.Interpolation);
    EXPECT_FALSE(p.AutoCapByDefault);
    EXPECT_EQ(p.OptDistance, 2.5);
}

TEST(TupexParams, UnknownSectionsAndKeysAreNamedWithTheNearestKnownName) {
    ScratchFolder folder;
    std::string const path = folder.Write(
        "p.ini",
        "early = 1\n[RotLib]\nInterpolation = ON\nInterpolate = OFF\n[HydrogenBond]\nqq_Boost = 5\n"
        "[HydrogenBonds]\nqq_boost = 5\nOptDistance = 2.3\n[Tupex3AtomRadius]\nCarbn = 1.7\n[Extra_XYZ]\n"
        "[Something]\n  \t\n[Params_ALL]\nqq_Boost = 5\ncLogCoeff = 2\n[RotLib]\nMaxProbabilitySum = 0.9\n");
    ConfigFile cfg(path);
    std::string const file = "Parameter file \"" + path + "\" line ";
    // Listed in line order. The key under the unknown [HydrogenBond] gets no entry of its own,
    // since its section's entry covers it, and [Something] gets no suggestion because no known
    // name is near enough.
    std::vector<std::string> const expected = {
        file + "1: key early before the first section is ignored",
        file + "4: unknown key Interpolate in [RotLib] is ignored (did you mean Interpolation?)",
        file + "5: unknown section [HydrogenBond] is ignored with its keys (did you mean [HydrogenBonds]?)",
        file + "8: unknown key qq_boost in [HydrogenBonds] is ignored (did you mean qq_Boost?)",
        file + "11: unknown key Carbn in [Tupex3AtomRadius] is ignored (did you mean Carbon?)",
        file + "12: unknown section [Extra_XYZ] is ignored with its keys (did you mean [Extra_CYS]?)",
        file + "13: unknown section [Something] is ignored with its keys",
        // Known keys under another section: the section they belong in is named.
        file + "16: unknown key qq_Boost in [Params_ALL] is ignored (qq_Boost belongs in [HydrogenBonds])",
        file + "17: unknown key cLogCoeff in [Params_ALL] is ignored (cLogCoeff belongs in the Extra_ sections)",
        file + "19: unknown key MaxProbabilitySum in [RotLib] is ignored (MaxProbabilitySum belongs in [Params_ALL] and "
               "the Extra_ sections)",
    };
    EXPECT_EQ(TupexParams::UnknownNames(cfg), expected);

    // A text that is no parameter file: twenty are named, the rest counted.
    std::string many = "[RotLib]\n";
    for (int k = 0; k < 25; ++k) many += "word" + std::to_string(k) + "\n";
    std::istringstream text(many);
    std::vector<std::string> const named = TupexParams::UnknownNames(ConfigFile(text));
    // Twenty named entries and one closing line with the count of the other five. Checked with
    // ASSERT because the next lines index the list.
    ASSERT_EQ(named.size(), 21u);
    EXPECT_EQ(named[19], "Parameter text line 21: unknown key word19 in [RotLib] is ignored");
    EXPECT_EQ(named[20], "Parameter text: 5 more unknown sections and keys are ignored");

    // A text with only known names must produce no entries, including a chi key for a type with
    // four chi angles.
    std::istringstream known("[RotLib]\nInterpolation = ON\n[Extra_ARG]\ncfrmSB_Chi4 = 1\n");
    EXPECT_TRUE(TupexParams::UnknownNames(ConfigFile(known)).empty());
}

TEST(TupexParams, AtomRadiiChangedOrNot) {
    // Writing a built-in radius out explicitly is no change.
    std::istringstream same("[Tupex3AtomRadius]\nCarbon = 1.682\nSulfur = 1.705\n");
    ConfigFile unchanged(same);
    EXPECT_TRUE(TupexParams::ChangedAtomRadii(unchanged).empty());
    std::istringstream other("[Tupex3AtomRadius]\nCarbon = 1.7\nNitrogen = 1.296\nSulfur = 1.8 # larger\n");
    ConfigFile changed(other);
    // Nitrogen is given with its built-in value and is left out of the list. Each entry shows both
    // the new and the built-in number, and the comment after the sulfur value is dropped.
    EXPECT_EQ(TupexParams::ChangedAtomRadii(changed),
              (std::vector<std::string>{"Carbon = 1.7 on line 2 (built-in 1.682)",
                                        "Sulfur = 1.8 on line 4 (built-in 1.705)"}));
}

// A key the parameters read that stands on several lines is named once, with its lines and
// the value used; a repeated unknown key is already named as unknown on each line.
TEST(TupexParams, RepeatedKeysAreNamedWithTheirLinesAndTheValueUsed) {
    std::istringstream text(
        "[HydrogenBonds]\nOptDistance = 2.3\nqq_Boost = 20\nOptDistance = 2.5\n"
        "[RotLib]\nInterpolation = ON\nunknown = 1\nunknown = 2\n"
        "[HydrogenBonds]\nqq_Boost = 10\nqq_Boost = 30\n");
    EXPECT_EQ(TupexParams::RepeatedKeys(ConfigFile(text)),
              (std::vector<std::string>{
                  "Parameter text: key OptDistance in [HydrogenBonds] is given on lines 2 and 4; the value of line 4 "
                  "(2.5) is used",
                  "Parameter text: key qq_Boost in [HydrogenBonds] is given on lines 3, 10 and 11; the value of line 11 "
                  "(30) is used"}));
}

TEST(TupexParams, SaveReloadsToTheSameValues) {
    ScratchFolder folder;
    TupexParams const saved = Unusual();
    saved.Save((folder / "p.ini").c_str());
    std::string const text = ReadFile(folder / "p.ini");
    // The text is compared with its tabs and spacing, and with the different switch words: ON for
    // Interpolation, YES and NO for the others.
    EXPECT_NE(text.find("\n\n[RotLib]\n\n\tFilePath\t=\t/data/lib.bin\n\tInterpolation = ON\n"
                        "\tAutoCapByDefault = NO\n\tEnableProtonation = YES\n"
                        "\tAccountForLocalBackbone = YES\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tqq_Boost\t=\t2.12346\n"), std::string::npos);
    EXPECT_NE(text.find("[Params_ALL]\n\n\tMaxProbabilitySum\t=\t0.9\n"), std::string::npos);
    // SER gets two chi boosts, as it has two chi angles, and they are written with five digits:
    // 1.23456 becomes 1.2346.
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
    // Six significant digits survive the file, so this differs from the saved 2.123456789.
    EXPECT_EQ(loaded.qq_Boost, 2.12346);
    EXPECT_EQ(loaded.Max_O_angle, 36);
    EXPECT_EQ(loaded.extra_coeff_for_electrostatic_term, 0.25);
    EXPECT_EQ(loaded.WaterThreshold, 40);
    EXPECT_EQ(loaded.ResidueThreshold, 400);
    auto const& ser = loaded.TypeParams[SER];
    EXPECT_EQ(ser.MaxProbabilitySum, 0.9);
    // The stored value is written whole in the Extra_ section, and the common factor it is
    // multiplied with on reading is 1.
    EXPECT_EQ(ser.cLogCoeff, 14.5);
    EXPECT_EQ(ser.cfrmSB[0], 1.2346);
    EXPECT_EQ(ser.cfrmSB[1], 2.2346);
    EXPECT_EQ(ser.cfrmSB[2], 1.0);  // beyond SER's chi count: not written, reloads as 1
    // ALA has no chi boosts in the file, so its place takes the neutral 1 instead of the saved
    // 1.23456.
    EXPECT_EQ(loaded.TypeParams[ALA].cfrmSB[0], 1.0);

    // Reloading a saved reload changes nothing more.
    loaded.Save((folder / "q.ini").c_str());
    TupexParams again;
    again.Load((folder / "q.ini").c_str());
    // Numbers already rounded by the first save are written and read without further loss, so the
    // tables agree bit for bit.
    EXPECT_EQ(std::memcmp(&again.TypeParams, &loaded.TypeParams, sizeof loaded.TypeParams), 0);
}

// A client whose locale has a decimal comma reads and writes the same parameter files.
TEST(TupexParams, FilesAreTheSameInEveryLocale) {
    char const* comma = nullptr;
    // Tries several names because installed locales differ between systems; the first one accepted
    // is used.
    for (char const* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr) {
            comma = name;
            break;
        }
    if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed (Debian package locales-all)";
    // Setting the global C++ locale to a named one also sets the C locale, so both streams and the
    // C functions see the decimal comma.
    std::locale const previous = std::locale::global(std::locale(comma));
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');

    // Everything up to the restoring of the locale only gathers results, so the checks below run
    // under the usual settings.
    std::istringstream text("[RotLib]\nInterpolation = ON\n[HydrogenBonds]\nOptDistance = 2.5\n[Extra_SER]\ncfrmRT = 0.25\n");
    TupexParams p;
    std::string const error = CaughtErrorText([&] { p.Load(text); });
    std::istringstream comma_text("[RotLib]\nInterpolation = ON\n[HydrogenBonds]\nOptDistance = 2,5\n");
    TupexParams q;
    std::string const comma_error = CaughtErrorText([&] { q.Load(comma_text); });
    ScratchFolder folder;
    bool const saved = Unusual().Save((folder / "p.ini").c_str());
    std::string const written = ReadFile(folder / "p.ini");
    std::string const chameleon = Chameleon(0.25);
    double const chameleon_read = Chameleon("2.5");

    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(error, "");
    EXPECT_EQ(p.OptDistance, 2.5);
    EXPECT_EQ(p.TypeParams[SER].cfrmRT, 0.25);
    // A comma is refused even for a user whose locale writes numbers that way.
    EXPECT_NE(comma_error.find("OptDistance: '2,5' is not a number"), std::string::npos) << comma_error;
    ASSERT_TRUE(saved);
    EXPECT_NE(written.find("\tOptDistance\t=\t2.5\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\tcfrmSB_Chi1\t=\t1.2346\n"), std::string::npos) << written;
    // Neither a decimal comma nor digit grouping may reach the file; the format itself uses no
    // commas.
    EXPECT_EQ(written.find(','), std::string::npos) << written;
    EXPECT_EQ(chameleon, "0.25");
    EXPECT_EQ(chameleon_read, 2.5);
}

TEST(TupexParams, DifferentCutoffsAreWrittenPerType) {
    ScratchFolder folder;
    TupexParams p;
    // One type that differs is enough to rule out a common cutoff; the other types stay at 0.95.
    p.TypeParams[LYS].MaxProbabilitySum = 0.8;
    double common = 0;
    // Answers false when the types disagree, which makes Save leave the cutoff out of [Params_ALL]
    // and write it in each Extra_ section.
    EXPECT_FALSE(p.MaxProbabilitySum(common));
    p.Save((folder / "p.ini").c_str());
    std::string const text = ReadFile(folder / "p.ini");
    // The common section must be empty here: only line breaks stand between its header and the
    // first type.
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
    // LYS has four chi angles, so its default 0 is written and read back. SER has two, so its
    // third place is missing from the file and becomes 1.
    EXPECT_EQ(loaded.TypeParams[LYS].cfrmSB[3], 0.0);
    EXPECT_EQ(loaded.TypeParams[SER].cfrmSB[2], 1.0);

    // NaN is unequal to itself, so even types that all hold it share no common value; here one
    // stands at the first type and one further on.
    p.TypeParams[LYS].MaxProbabilitySum = std::numeric_limits<double>::quiet_NaN();
    p.TypeParams[0].MaxProbabilitySum = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(p.MaxProbabilitySum(common));
}

TEST(TupexParams, FailedWritesAreReported) {
    // This Linux device opens normally and fails each write for lack of space. Short output can
    // wait in the stdio buffer, so the failure may only appear at a flush.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(TupexParams().Save(full));
    // Save does not close a stream it was handed; that stays with the caller.
    std::fclose(full);

    ScratchFolder folder;
    // A path that cannot be opened raises an error, while a write that fails later is answered
    // with false.
    EXPECT_NE(CaughtErrorText([&] {
                  TupexParams().Save((folder / "missing/p.ini").c_str());
              }).find("Can not open file"),
              std::string::npos);

    // A file that cannot grow past a few bytes: the partial file is removed.
    std::string const path = folder / "short.ini";
    // By default this signal ends the process when the limit is passed; ignored, it lets the write
    // fail with an ordinary error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    bool const saved = TupexParams().Save(path.c_str());
    // Restored before the checks, so that other output of the test program is not cut off at 64
    // bytes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TupexParams, WorkspaceRecord) {
    TupexParams p = Unusual();
    p.FilePath.clear();
    // With an empty path the record has its base size; a path adds one byte per character, as its
    // closing zero is already counted.
    std::vector<char> const bare = SerializedImage(p);
    EXPECT_EQ(bare.size(), 1358u);

    p.FilePath = "abc.bin";
    std::vector<char> const image = SerializedImage(p);
    ASSERT_EQ(image.size(), 1358u + 7);
    // Compared by length because the text contains zeros: 12 bytes for the tag with its zero, 8
    // for the path with its zero, and one byte of 1 make 21.
    EXPECT_EQ(std::memcmp(image.data(), "TupexParams\0abc.bin\0\1", 21), 0);
    double rt = 0;
    // The type table starts at byte 21 with 64 bytes per type, and cfrmRT is 16 bytes in: 21 + 64
    // * 13 + 16 = 869. The bytes are copied because that position is not aligned for a double.
    std::memcpy(&rt, image.data() + 21 + 64 * SER + 16, 8);
    EXPECT_EQ(rt, 13.5);
    double water = 0;
    // The offset moves with the path length: 1350 + 7 = 1357, which makes this the last eight
    // bytes of the 1365.
    std::memcpy(&water, image.data() + 1350 + 7, 8);
    EXPECT_EQ(water, 40);

    TupexParams restored;
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    // Set to the opposite of its default, so the check below shows that Deserialize itself puts
    // the default back.
    restored.AutoCapByDefault = false;
    restored.Deserialize(ds);
    // Reading must use up the record exactly; leftover bytes would mean that writer and reader
    // disagree on the layout.
    EXPECT_EQ(ds.remaining(), 0u);
    EXPECT_EQ(restored.FilePath, "abc.bin");
    EXPECT_TRUE(restored.Interpolation);
    EXPECT_EQ(std::memcmp(&restored.TypeParams, &p.TypeParams, sizeof p.TypeParams), 0);
    EXPECT_EQ(restored.qq_Boost, p.qq_Boost);
    EXPECT_EQ(restored.ResidueThreshold, 400);
    EXPECT_TRUE(restored.AutoCapByDefault);  // not in the record
    // Protonation was on in the saved set and is off after reading, so this switch does not travel
    // with the record either.
    EXPECT_FALSE(restored.EnableProtonation);

    std::vector<char> wrong = image;
    // One changed letter in the leading tag is enough for the record to be refused.
    wrong[0] = 't';
    orv::deserlztn_stream bad(wrong.data(), wrong.data() + wrong.size());
    // The expected text repeats the library's message letter by letter, spelling included, so the
    // two must be changed together.
    EXPECT_NE(CaughtErrorText([&] { restored.Deserialize(bad); })
                  .find("Inconsistency in the deserialization stream\nAssertion of "
                        "\"ds.isConsistent(\"TupexParams\")\" faild.\nfile \"TupexParams\""),
              std::string::npos);
}
