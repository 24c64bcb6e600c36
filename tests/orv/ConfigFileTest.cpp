/*
 * Checks how ConfigFile splits its input into sections, keys and values, and how Chameleon
 * converts between numbers and text. A lookup without a default raises a text with section and key
 * when the entry is missing. A lookup with a default stores that default, so later lookups find
 * it. Line, Places and Occurrences describe only what was read from the input and leave stored
 * defaults out.
 */
#include "ConfigFile.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes the configuration as const, so it uses the lookup without a default, which raises for a
// missing key. The result becomes text through the conversion to the return type.
std::string Lookup(ConfigFile const& config, std::string const& section, std::string const& key) {
    return config.Value(section, key);
}

// Returns a fixed marker when the lookup succeeds, so a missing error shows up as a readable
// difference in the comparison.
std::string CaughtErrorText(ConfigFile const& config, std::string const& section,
                       std::string const& key) {
    try {
        config.Value(section, key);
    } catch (char const* text) {
        return text;
    }
    return "nothing raised";
}

// One file with every kind of line the reader meets.
constexpr char kParameterFile[] =
    "Key = Value\n"
    "# comment\n"
    "; comment\n"
    "  # note\n"
    "\n"
    "[ Sec ] tail\n"
    "a = b = c\n"
    "flag\n"
    "Key = first\n"
    "Key = second\n"
    "   \t \n"
    "[Other \n"
    "Key = other\n";

struct Expected {
    char const* section;
    char const* key;
    char const* value;
};

TEST(ConfigFile, ParsesEveryKindOfLine) {
    std::istringstream stream(kParameterFile);
    ConfigFile const config(stream);
    std::vector<Expected> const expected = {
        {"", "Key", "Value"},       // before any section
        {"", "# note", "# note"},   // a blank before "#" makes a key line
        {"Sec", "a", "b = c"},      // the first "=" splits
        {"Sec", "flag", "flag"},    // no "=": the line is key and value
        {"Sec", "Key", "second"},   // the last line of a key wins
        {"Sec", "", ""},            // a line of blanks
        {"Other", "Key", "other"},  // section line without "]"
    };
    for (Expected const& e : expected)
        EXPECT_EQ(Lookup(config, e.section, e.key), e.value) << e.section << "/" << e.key;
    // A comment sign in the first column drops the whole line. The empty section name leaves the
    // slash at the start of the text.
    EXPECT_EQ(CaughtErrorText(config, "", "comment"), "/comment does not exist");
    // Keys are case-sensitive: the section holds Key but not key.
    EXPECT_EQ(CaughtErrorText(config, "Sec", "key"), "Sec/key does not exist");
    // Text after the closing bracket belongs neither to the section name nor to any key.
    EXPECT_EQ(CaughtErrorText(config, "Sec", "tail"), "Sec/tail does not exist");
}

TEST(ConfigFile, CrLfLinesReadAsLfLines) {
    std::string crlf;
    for (char c : std::string("[Sec]\n\nA = 1 \n# c\nB=two\n"))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::istringstream lf_stream("[Sec]\n\nA = 1 \n# c\nB=two\n");
    std::istringstream crlf_stream(crlf);
    ConfigFile const lf(lf_stream);
    ConfigFile const windows(crlf_stream);
    for (char const* key : {"A", "B"}) EXPECT_EQ(Lookup(windows, "Sec", key), Lookup(lf, "Sec", key));
    // The empty line arrives as a lone carriage return and must still count as empty. Taken for a
    // line of blanks, it would store an empty key, as such a line does in the test above.
    EXPECT_EQ(CaughtErrorText(windows, "Sec", ""), "Sec/ does not exist");
}

TEST(ConfigFile, DefaultsAreStoredAsText) {
    std::istringstream stream("[S]\nx = 7\n");
    ConfigFile config(stream);
    // The first call stores 0.1 as text, so the default of 5.0 in the next call is ignored.
    EXPECT_EQ(static_cast<std::string>(config.Value("S", "w", 0.1)), "0.1");
    EXPECT_DOUBLE_EQ(config.Value("S", "w", 5.0), 0.1);
    EXPECT_EQ(Lookup(config, "S", "w"), "0.1");
    // Defaults given as text are kept with their outer blanks, unlike values read from a file.
    EXPECT_EQ(static_cast<std::string>(config.Value("S", "name", " as is ")), " as is ");
    EXPECT_EQ(static_cast<std::string>(config.Value("S", "x", "default")), "7");
}

TEST(ConfigFile, MissingFileGivesEmptyMapAndFileIsRead) {
    ScratchFolder folder;
    // A file that cannot be opened raises nothing here. The error comes only with the first lookup
    // that has no default.
    ConfigFile missing(folder / "absent.ini");
    EXPECT_EQ(CaughtErrorText(missing, "S", "x"), "S/x does not exist");
    EXPECT_DOUBLE_EQ(missing.Value("S", "x", 2.5), 2.5);

    // The last line has no line end and must be read all the same.
    ConfigFile const present(folder.Write("p.ini", "[RotLib]\nLibraryFile = lib.bin"));
    EXPECT_EQ(Lookup(present, "RotLib", "LibraryFile"), "lib.bin");
}

TEST(Chameleon, NumbersAsDefaultStreamTextAndTextAsNumbers) {
    struct Case {
        double value;
        char const* text;
    };
    // Numbers are written with six significant digits, so 1234567 becomes 1.23457e+06 and a number
    // stored as text can lose precision.
    for (Case const& c : {Case{0.5, "0.5"}, Case{1234567, "1.23457e+06"}, Case{0.0000001, "1e-07"},
                          Case{100, "100"}, Case{-0.25, "-0.25"}})
        EXPECT_EQ(static_cast<std::string>(Chameleon(c.value)), c.text);

    struct Parse {
        char const* text;
        double value;
    };
    // Leading blanks are skipped, reading stops at the first character that does not fit, and text
    // without a number gives 0 instead of an error.
    for (Parse const& p : {Parse{"  2.5abc", 2.5}, Parse{"abc", 0.0}, Parse{"-1e3", -1000.0}, Parse{"", 0.0}})
        EXPECT_DOUBLE_EQ(static_cast<double>(Chameleon(p.text)), p.value) << p.text;

    Chameleon value("text");
    value = 3.0;
    EXPECT_EQ(static_cast<std::string>(value), "3");
}

// A client whose locale writes and reads a decimal comma gets the same texts and numbers.
TEST(Chameleon, NumbersAreTheSameInEveryLocale) {
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // Streams take the global locale when they are constructed, so this reaches any stream the
    // conversions create. The locale object owns the facet and deletes it.
    std::locale const previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    std::string const written = Chameleon(0.25);
    // Under the comma locale a plain stream would stop at the point and give 2.
    double const read = Chameleon("2.5");
    // The previous locale is put back before the checks, so a failing check cannot leave the comma
    // in force for later tests.
    std::locale::global(previous);
    EXPECT_EQ(written, "0.25");
    EXPECT_EQ(read, 2.5);
}

TEST(ConfigFile, RemembersTheLineOfEveryValueAndSection) {
    std::istringstream stream(kParameterFile);
    ConfigFile config(stream);
    // Lines count from 1 and include comments and empty lines. A result of 0 means that the entry
    // has no line in the file.
    EXPECT_EQ(config.Line("", "Key"), 1);
    EXPECT_EQ(config.Line("Sec", "Key"), 10);  // the last line of a key wins
    EXPECT_EQ(config.Line("Other", "Key"), 13);
    EXPECT_EQ(config.Line("Sec", "missing"), 0);
    config.Value("Sec", "stored", 1.0);
    EXPECT_EQ(config.Line("Sec", "stored"), 0);  // a default is no line of the file
    std::vector<std::string> places;
    for (ConfigFile::Place const& place : config.Places())
        places.push_back(std::to_string(place.line) + (place.head ? " [" : " ") + place.section + "/" + place.key);
    EXPECT_EQ(places, (std::vector<std::string>{"1 /Key", "4 /# note", "6 [Sec/", "7 Sec/a", "8 Sec/flag", "9 Sec/Key",
                                                "10 Sec/Key", "11 Sec/", "12 [Other/", "13 Other/Key"}));
    // Every line of a repeated key stays known with its own value, in the file's order.
    std::vector<std::string> repeated;
    for (ConfigFile::Place const& place : config.Occurrences("Sec", "Key"))
        repeated.push_back(std::to_string(place.line) + " " + place.value);
    EXPECT_EQ(repeated, (std::vector<std::string>{"9 first", "10 second"}));
    EXPECT_TRUE(config.Occurrences("Sec", "stored").empty());
    // A configuration read from a stream has no path to report.
    EXPECT_EQ(config.Source(), "");
    ScratchFolder folder;
    std::string const path = folder.Write("p.ini", "[A]\nb = c\n");
    EXPECT_EQ(ConfigFile(path).Source(), path);
}

// A UTF-8 byte-order mark before the first line is no part of it; the same bytes anywhere
// else, or a mark cut short, are text like any other.
TEST(ConfigFile, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
    struct Case {
        char const* text;
        char const* section;  // of the first place
        char const* key;
        int line;
    };
    // After the mark the next character counts as the first column, so a section or comment there
    // is recognized. With only two of the three bytes the line no longer starts with a bracket and
    // becomes a key line. The third literal is written in two pieces because the A would otherwise
    // be read as part of the hex escape.
    for (Case const& c : {Case{"\xEF\xBB\xBF[Sec]\nA = 1\n", "Sec", "", 1},
                          Case{"\xEF\xBB\xBF# note\n[Sec]\nA = 1\n", "Sec", "", 2},
                          Case{"\xEF\xBB\xBF" "A = 1\n", "", "A", 1},
                          Case{"\xEF\xBB[Sec]\n", "", "\xEF\xBB[Sec]", 1},
                          Case{"A = 1\n\xEF\xBB\xBF[Sec]\n", "", "A", 1}}) {
        std::istringstream stream(c.text);
        ConfigFile const config(stream);
        // This check ends the test at once, because front() on an empty vector is undefined.
        ASSERT_FALSE(config.Places().empty()) << c.text;
        ConfigFile::Place const& first = config.Places().front();
        EXPECT_EQ(first.section, c.section) << c.text;
        EXPECT_EQ(first.key, c.key) << c.text;
        EXPECT_EQ(first.line, c.line) << c.text;
    }
    std::istringstream marked("\xEF\xBB\xBF[Sec]\nA = 1\n");
    std::istringstream plain("[Sec]\nA = 1\n");
    EXPECT_EQ(Lookup(ConfigFile(marked), "Sec", "A"), Lookup(ConfigFile(plain), "Sec", "A"));
    std::istringstream only("\xEF\xBB\xBF");
    // A file holding only the mark has no lines, not one line with an empty key.
    EXPECT_TRUE(ConfigFile(only).Places().empty());
}

TEST(ConfigFile, TrimRemovesOnlyTheGivenCharactersAtBothEnds) {
    EXPECT_EQ(orv::trim("\t a b \r\n", " \t\r\n"), "a b");
    // Text made up only of the given characters trims to an empty string.
    EXPECT_EQ(orv::trim(" \t ", " \t"), "");
    EXPECT_EQ(orv::trim("xxaxx", "x"), "a");
}

}  // namespace
