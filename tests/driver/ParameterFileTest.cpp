// Parameter files a user might write, each the build's own parameter file with one line
// changed, run on crambin. Every value is checked before anything is loaded: a value that
// is not wholly a number, not finite or out of the range the engine can use, a switch that
// is not exactly one of its words and a missing required key end the run with status 1,
// naming the file, the line, the key, the value and what is accepted, and leave an earlier
// model in place. An end-of-line comment is cut, and an unknown section or key is named in
// a warning while the run goes on, as is a key given twice (each of its values checked).
#include "ModelText.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace driver_test;

std::string BuildParameters() { return ReadText(TUPEX_BINARY_DIR "/Tupex4.ini"); }

struct Row {
    char const* name;
    char const* line;         // the line of the build's file that is changed (its first one)
    std::string changed;      // what stands there instead (it may be several lines)
    int status;
    std::string message;      // printed once, with "{line}" for the changed line's number, "{next}" for the next
    std::vector<std::string> more = {};  // further options
    bool shipped_model = false;          // the model is the one of the unchanged file
};

// The file with the first line equal to `line` replaced; `number` gets its line number.
std::string Changed(std::string const& text, std::string const& line, std::string const& changed, int& number) {
    std::istringstream in(text);
    std::string out;
    number = 0;
    int count = 0;
    for (std::string each; std::getline(in, each);) {
        ++count;
        if (number == 0 && each == line) {
            number = count;
            each = changed;
        }
        out += each + "\n";
    }
    return out;
}

std::string WithLine(std::string message, int number) {
    for (auto const& [tag, value] : {std::pair<std::string, int>{"{line}", number}, {"{next}", number + 1}})
        for (std::size_t at = message.find(tag); at != std::string::npos; at = message.find(tag))
            message.replace(at, tag.size(), std::to_string(value));
    return message;
}

std::vector<Row> const& Rows() {
    static std::vector<Row> const rows = {
        {"DistanceNoNumber", "OptDistance = 2.3", "OptDistance = abc", 1,
         "line {line}, [HydrogenBonds] OptDistance: 'abc' is not a number; OptDistance takes a number from 1 to 4\n"},
        {"DistanceNan", "OptDistance = 2.3", "OptDistance = nan", 1, "OptDistance: 'nan' is not a number"},
        {"DistanceNegative", "OptDistance = 2.3", "OptDistance = -5", 1,
         "line {line}, [HydrogenBonds] OptDistance: '-5' is out of range: the value must be from 1 to 4\n"},
        {"DistanceHuge", "OptDistance = 2.3", "OptDistance = 1e30", 1, "OptDistance: '1e30' is out of range"},
        {"DistanceBeyondDoubles", "OptDistance = 2.3", "OptDistance = 1e400", 1,
         "OptDistance: '1e400' is not a finite number"},
        {"DistanceInfinite", "OptDistance = 2.3", "OptDistance = inf", 1, "OptDistance: 'inf' is not a"},
        {"DistanceDecimalComma", "OptDistance = 2.3", "OptDistance = 2,3", 1, "OptDistance: '2,3' is not a number"},
        {"DistanceWithComment", "OptDistance = 2.3", "OptDistance = 2.3   # Angstrom", 0, "Saving_to_PDB_file", {},
         true},
        {"UnusedCoefficientNoNumber", "extra_coeff_for_electrostatic_term = 0",
         "extra_coeff_for_electrostatic_term = abc", 1,
         "extra_coeff_for_electrostatic_term: 'abc' is not a number; extra_coeff_for_electrostatic_term takes any "
         "number\n"},
        {"WindowNoNumber", "Residue = 500", "Residue = abc", 1,
         "[SelfEnergyDifferenceThresholds] Residue: 'abc' is not a number; Residue takes a number from 0 to 1000000\n"},
        {"WindowNan", "Residue = 500", "Residue = nan", 1, "Residue: 'nan' is not a number"},
        {"CutZero", "MaxProbabilitySum = 0.95", "MaxProbabilitySum = 0", 1,
         "line {line}, [Params_ALL] MaxProbabilitySum: '0' is out of range: the value must be above 0 and at most 1\n"},
        {"CutTwo", "MaxProbabilitySum = 0.95", "MaxProbabilitySum = 2", 1, "MaxProbabilitySum: '2' is out of range"},
        {"CutNegative", "MaxProbabilitySum = 0.95", "MaxProbabilitySum = -1", 1,
         "MaxProbabilitySum: '-1' is out of range"},
        {"CutNan", "MaxProbabilitySum = 0.95", "MaxProbabilitySum = nan", 1, "MaxProbabilitySum: 'nan' is not a number"},
        {"BoostBeyondDoubles", "qq_Boost = 20", "qq_Boost = 1e400", 1, "qq_Boost: '1e400' is not a finite number"},
        {"BoostHuge", "qq_Boost = 20", "qq_Boost = 1e30", 1,
         "qq_Boost: '1e30' is out of range: the value must be at most 1000\n"},
        {"TemperatureBeyondDoubles", "frmRT = 1.0", "frmRT = 1e400", 1, "[Params_ALL] frmRT: '1e400' is not a finite"},
        {"TemperatureTiny", "frmRT = 1.0", "frmRT = 1e-300", 1,
         "[Params_ALL] frmRT: '1e-300' is out of range: the value must be from 0.01 to 100\n"},
        {"TemperatureNoNumber", "frmRT = 1.0", "frmRT = abc", 1,
         "line {line}, [Params_ALL] frmRT: 'abc' is not a number; frmRT takes a number from 0.01 to 100\n"},
        // SER's own temperature, 0.25, times the common 0.02 is below what the averaging takes.
        {"TemperatureProductTooSmall", "frmRT = 1.0", "frmRT = 0.02", 1,
         "[Extra_SER] cfrmRT: 0.25 times frmRT 0.02 of [Params_ALL] gives 0.005; cfrmRT takes a number whose "
         "product with [Params_ALL] frmRT is from 0.01 to 100\n"},
        {"LogWeightNan", "LogCoeff = 1.0", "LogCoeff = nan", 1, "[Params_ALL] LogCoeff: 'nan' is not a number"},
        {"SigmaBoostNegative", "frmSB_Chi2 = 1.0", "frmSB_Chi2 = -1", 1,
         "[Params_ALL] frmSB_Chi2: '-1' is out of range: the value must be from 0 to 10\n"},
        {"AngleZero", "Max_H_angle = 30", "Max_H_angle = 0", 1,
         "Max_H_angle: '0' is out of range: the value must be from 1 to 180\n"},
        {"SwitchWithCommentNamingTheOther", "Interpolation = ON", "Interpolation = ON  # OFF gives the nearest bin",
         0, "Saving_to_PDB_file", {}, true},
        {"SwitchInLowerCase", "Interpolation = ON", "Interpolation = on", 0, "Saving_to_PDB_file", {}, true},
        // A value is shown as at most 40 characters, control characters as '?'.
        {"SwitchWithControlCharacters", "Interpolation = ON", "Interpolation = O\x01\x1b[2JN", 1,
         "line {line}, [RotLib] Interpolation: 'O??[2JN' is not a switch; Interpolation takes ON, YES, TRUE, ENABLE "
         "or + to switch on, OFF, NO, FALSE, DISABLE or - to switch off\n"},
        {"SwitchOverlong", "Interpolation = ON", "Interpolation = " + std::string(5000, 'X'), 1,
         "Interpolation: '" + std::string(40, 'X') + "...' is not a switch; Interpolation takes ON, YES, TRUE, ENABLE "
         "or + to switch on, OFF, NO, FALSE, DISABLE or - to switch off\n"},
        {"SwitchDigit", "Interpolation = ON", "Interpolation = 1", 1,
         "line {line}, [RotLib] Interpolation: '1' is not a switch; Interpolation takes ON, YES, TRUE, ENABLE or + "
         "to switch on, OFF, NO, FALSE, DISABLE or - to switch off\n"},
        // An escape sequence in a value is shown, not passed on: the message goes on to what
        // the key takes.
        {"SwitchWithAnEscapeSequence", "Interpolation = ON", "Interpolation = O\x01N\x1b[2J", 1,
         "[RotLib] Interpolation: 'O?N?[2J' is not a switch; Interpolation takes ON,"},
        {"SwitchTwoWords", "AutoCapByDefault = YES", "AutoCapByDefault = YES NO", 1,
         "[RotLib] AutoCapByDefault: 'YES NO' is not a switch"},
        {"SwitchMissing", "Interpolation = ON", "", 1,
         "has no key Interpolation in [RotLib], which must be given: Interpolation takes ON,"},
        {"SectionMisspelt", "[HydrogenBonds]", "[HydrogenBond]", 0,
         "\nWarning! Parameter file \"{file}\" line {line}: unknown section [HydrogenBond] is ignored with its keys "
         "(did you mean [HydrogenBonds]?)\n"},
        // The switch is missing from the section the program reads, and the warning says why.
        {"SectionInLowerCase", "[RotLib]", "[rotlib]", 1,
         "\nWarning! Parameter file \"{file}\" line {line}: unknown section [rotlib] is ignored with its keys "
         "(did you mean [RotLib]?)\n"},
        {"KeyMisspelt", "qq_Boost = 20", "qq_boost = 20", 0,
         "\nWarning! Parameter file \"{file}\" line {line}: unknown key qq_boost in [HydrogenBonds] is ignored "
         "(did you mean qq_Boost?)\n"},
        // Nearer to 0 than a double holds, not beyond its range.
        {"RadiusTinyDecimal", "Carbon = 1.682", "Carbon = 0." + std::string(400, '0') + "1", 1,
         "[Tupex3AtomRadius] Carbon: '0." + std::string(38, '0') +
             "...' is out of range: the value must be above 0 and below 2.54\n"},
        {"KeyWithControlCharacters", "qq_Boost = 20", "qq\x1b_Boost = 20", 0,
         "\nWarning! Parameter file \"{file}\" line {line}: unknown key qq?_Boost in [HydrogenBonds] is ignored "
         "(did you mean qq_Boost?)\n"},
        // frmSB_Chi1 left out takes frmSigmaBoost, which SER's own factor 1.225 multiplies beyond 10.
        {"SigmaBoostProductOfADefault", "frmSB_Chi1 = 1.0", "frmSigmaBoost = 10", 1,
         "[Extra_SER] cfrmSB_Chi1: 1.225 times frmSB_Chi1 10 of [Params_ALL] (not given: frmSigmaBoost, line {line}) "
         "gives 12.25; cfrmSB_Chi1 takes a number whose product with [Params_ALL] frmSB_Chi1 is from 0 to 10\n"},
        // ASN's cut lies above the rounded sums of its interpolated probabilities: all are taken.
        {"CutNearerToOneThanTheLibrarysSums", "MaxProbabilitySum = 0.98", "MaxProbabilitySum = 0.99999999", 0,
         "Saving_to_PDB_file"},
        {"RadiusNoNumber", "Carbon = 1.682", "Carbon = abc", 1,
         "line {line}, [Tupex3AtomRadius] Carbon: 'abc' is not a number; Carbon takes a number above 0 and below "
         "2.54\n"},
        {"RadiusChangedWithWorkspace", "Carbon = 1.682", "Carbon = 1.7", 1,
         "\nError: A workspace file (-w) cannot be saved with atom radii other than the built-in ones, which the "
         "parameter file \"{file}\" changes in [Tupex3AtomRadius]: Carbon = 1.7 on line {line} (built-in 1.682)\n",
         {"-w", "space.bin"}},
        // Carbon's line of the file is followed by one that changes it: the one used is named.
        {"RadiiChangedWithWorkspace", "Oxygen = 1.297", "Oxygen = 1.2\nCarbon = 1.7", 1,
         "changes in [Tupex3AtomRadius]: Carbon = 1.7 on line {next} (built-in 1.682), Oxygen = 1.2 on line {line} "
         "(built-in 1.297)\n",
         {"-w", "space.bin"}},
        // A key given twice: every value is checked, the last one is used, and a warning says so.
        {"RepeatedKeyBadFirstValue", "OptDistance = 2.3", "OptDistance = abc\nOptDistance = 2.3", 1,
         "line {line}, [HydrogenBonds] OptDistance: 'abc' is not a number; OptDistance takes a number from 1 to 4\n"},
        {"RepeatedKeyBadFirstRange", "qq_Boost = 20", "qq_Boost = 5000\nqq_Boost = 20", 1,
         "line {line}, [HydrogenBonds] qq_Boost: '5000' is out of range: the value must be at most 1000\n"},
        {"RepeatedSwitchBadFirstValue", "Interpolation = ON", "Interpolation = maybe\nInterpolation = ON", 1,
         "line {line}, [RotLib] Interpolation: 'maybe' is not a switch"},
        {"RepeatedKeyLastUsed", "OptDistance = 2.3", "OptDistance = 3.5\nOptDistance = 2.3", 0,
         "\nWarning! Parameter file \"{file}\": key OptDistance in [HydrogenBonds] is given on lines {line} and "
         "{next}; the value of line {next} (2.3) is used\n",
         {}, true},
        // A known key under another section is named with the section it belongs in.
        {"KnownKeyUnderAnotherSection", "LogCoeff = 1.0", "LogCoeff = 1.0\nqq_Boost = 5", 0,
         "\nWarning! Parameter file \"{file}\" line {next}: unknown key qq_Boost in [Params_ALL] is ignored (qq_Boost "
         "belongs in [HydrogenBonds])\n",
         {}, true},
        // A misspelt key whose nearest name is of another section is named with that section.
        {"MisspeltKeyOfAnotherSection", "OptDistance = 2.3", "OptDistance = 2.3\nLogCoef = 3", 0,
         "\nWarning! Parameter file \"{file}\" line {next}: unknown key LogCoef in [HydrogenBonds] is ignored (did you "
         "mean LogCoeff of [Params_ALL]?)\n",
         {}, true},
        // An editor's UTF-8 byte-order mark before the first line is no part of it.
        {"ByteOrderMark", "# Parameters of Tupex4, the side-chain packing program.",
         "\xEF\xBB\xBF# Parameters of Tupex4, the side-chain packing program.", 0, "Saving_to_PDB_file", {}, true},
    };
    return rows;
}

class ParameterFile : public ::testing::TestWithParam<Row> {};

void PrintTo(Row const& row, std::ostream* os) { *os << row.name; }

// The model of the build's own parameter file, made once.
std::string const& ShippedModel() {
    static std::string const model = [] {
        ScratchFolder folder;
        std::string const parameters = folder.Write("shipped.ini", BuildParameters());
        RunProgram({"-i", DevStructure("1CRN.pdb"), "-o", "model.pdb", "-p", parameters}, folder / "");
        return ReadText(folder / "model.pdb");
    }();
    return model;
}

TEST_P(ParameterFile, EveryValueIsCheckedBeforeLoading) {
    Row const& row = GetParam();
    ScratchFolder folder;
    int number = 0;
    std::string const text = Changed(BuildParameters(), row.line, row.changed, number);
    ASSERT_NE(number, 0) << "the build's parameter file has no line \"" << row.line << "\"";
    std::string const parameters = folder.Write("changed.ini", text);
    std::string const model = folder.Write("model.pdb", "an earlier model\n");
    std::vector<std::string> arguments = {"-i", DevStructure("1CRN.pdb"), "-o", model, "-p", parameters};
    arguments.insert(arguments.end(), row.more.begin(), row.more.end());
    auto const run = RunProgram(arguments, folder / "");

    EXPECT_EQ(run.status, row.status) << run.output;
    std::string message = WithLine(row.message, number);
    std::size_t const file = message.find("{file}");
    if (file != std::string::npos) message.replace(file, 6, parameters);
    std::size_t const at = run.output.find(message);
    EXPECT_NE(at, std::string::npos) << message << "\nnot in\n" << run.output;
    if (at != std::string::npos) {
        EXPECT_EQ(run.output.find(message, at + 1), std::string::npos) << run.output;
    }
    // A run that goes on and is not about a warning gives none.
    if (row.status == 0 && message.find("Warning!") == std::string::npos) {
        EXPECT_EQ(run.output.find("Warning!"), std::string::npos) << run.output;
    }
    if (row.status == 1) {
        EXPECT_EQ(run.output.find("<Timing"), std::string::npos) << run.output;
        if (row.more.empty()) {
            EXPECT_NE(run.output.find("\nError: parameter file \"" + parameters + "\""), std::string::npos) << run.output;
        }
        EXPECT_EQ(ReadText(model), "an earlier model\n");
        EXPECT_FALSE(Exists(folder / "space.bin"));
    }
    if (row.shipped_model) {
        EXPECT_EQ(ReadText(model), ShippedModel());
    }
}

// A NUL byte refuses the parameter file at the first one, wherever it stands, naming its
// line and column: the file is no text. After the first section it was read through: a
// key whose first letter was NUL was taken for an unknown one and its default used, and
// the zeros a crash leaves were blamed on a value.
TEST(ParameterFileNulByte, RefusesTheFileAtTheFirst) {
    std::string const shipped = BuildParameters();
    auto const with_nul = [&](std::string const& text, std::size_t at) {
        std::string changed = text;
        changed[at] = '\0';
        return changed;
    };
    std::size_t const boost = shipped.find("\nqq_Boost") + 1;
    std::string const unended = shipped.substr(0, shipped.size() - 1);
    std::size_t const half = shipped.size() / 2;
    struct Case {
        char const* name;
        std::string text;
    };
    Case const cases[] = {
        {"in the middle of line 1", with_nul(shipped, 4)},
        {"the first letter of qq_Boost", with_nul(shipped, boost)},
        {"in the last line, without a line break", with_nul(unended, unended.size() - 2)},
        {"the second half zeros", shipped.substr(0, half) + std::string(shipped.size() - half, '\0')},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const at = c.text.find('\0');
        std::size_t const line_start = c.text.rfind('\n', at) == std::string::npos ? 0 : c.text.rfind('\n', at) + 1;
        std::size_t const line = 1 + static_cast<std::size_t>(std::count(c.text.begin(), c.text.begin() + at, '\n'));
        ScratchFolder folder;
        std::string const parameters = folder.Write("changed.ini", c.text);
        std::string const model = folder.Write("model.pdb", "an earlier model\n");
        auto const run = RunProgram({"-i", DevStructure("1CRN.pdb"), "-o", model, "-p", parameters}, folder / "");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("\nError: The parameter file \"" + parameters + "\" gives no parameters (it holds a "
                                  "NUL byte on line " + std::to_string(line) + ", column " +
                                  std::to_string(at - line_start + 1) + ": a parameter file is text)\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("Warning!"), std::string::npos) << run.output;
        EXPECT_EQ(ReadText(model), "an earlier model\n");
    }
}

// A copy of the installed parameter file, which names the library by its bare name, used
// from a project folder: the library is found neither in the working folder nor beside
// the copy, and the message names both folders and the key to change.
TEST(ParameterFileLibrary, ACopyWithoutItsLibraryNamesTheFoldersLookedInAndTheKey) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "project");
    std::filesystem::create_directory(folder / "work");
    folder.Write("project/my.ini", ReadText(TUPEX_SOURCE_PARAMETER_FILE));
    auto const run = RunProgram({"-i", DevStructure("1CRN.pdb"), "-o", "model.pdb", "-p", "../project/my.ini"},
                                folder / "work");
    EXPECT_EQ(run.status, 1) << run.output;
    std::string const working = std::filesystem::canonical(folder / "work").string();
    EXPECT_NE(run.output.find("\nError: Can't read \"bbDepRotLib.bin\", the rotamer library named in "
                              "\"../project/my.ini\" (No such file or directory): \"FilePath = bbDepRotLib.bin\" of "
                              "[RotLib] in \"../project/my.ini\" was looked for in the working folder \"" +
                              working + "\" and beside the parameter file, in \"../project\"; set FilePath to the "
                              "library's path\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(Exists(folder / "work/model.pdb"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ParameterFile, ::testing::ValuesIn(Rows()),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
