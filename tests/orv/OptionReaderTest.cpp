/*
 * Checks a getopt-like reader of command-line options against argument vectors built from word
 * lists. The reader is used in two ways: ReadNext steps through the options one by one, while a
 * reader given a usage function scans all arguments in its constructor and then answers for single
 * letters through operator[] and operator(). Errors are raised as C strings, so the tests catch
 * char const*; a missing mandatory option ends the process and is checked in a death test.
 */
#include "OptionReader.h"

#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orv::Utilities::OptionReader;

// The arguments after the program name, as the argument vector a program receives.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), "prog");
        // The pointers are taken only after the insertion, which moves the strings: a short string
        // can keep its characters inside the object, so a pointer taken earlier would be left
        // dangling. For the same reason words_ must not change afterwards.
        for (std::string const& word : words_) pointers_.push_back(word.c_str());
    }
    int argc() const { return static_cast<int>(pointers_.size()); }
    char const* const* argv() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char const*> pointers_;
};

// Reads every option and writes each as its letter, with "=" and the argument when
// there is one, separated by blanks.
std::string ReadAll(OptionReader& reader) {
    std::string read;
    while (reader.ReadNext()) {
        if (!read.empty()) read += ' ';
        // A refused option arrives as '?' and is written like a letter, and reading goes on after
        // it: -x -h gives "? h".
        read += static_cast<char>(reader.opt_symbol);
        if (reader.opt_argument != nullptr) read += std::string("=") + reader.opt_argument;
    }
    return read;
}

struct ReadingCase {
    char const* letters;
    std::vector<std::string> words;
    char const* options;   // as ReadAll writes them
    char const* printed;   // console output
    // The program name counts as index 0, so two words that are both used up give 3, and a first
    // word that is no option gives 1.
    int stop_index;        // opt_index at the end
};

TEST(OptionReader, ReadsOptionsLikeGetopt) {
    // One colon after a letter demands an argument, taken from the rest of the word or else from
    // the next word, even one that looks like an option: -i -o gives i=-o. Two colons make it
    // optional and take it from the same word only, so -a x leaves x unread at index 3. "--" is
    // used up and ends the options; a single "-" ends them without being used up.
    std::vector<ReadingCase> const cases = {
        {"hi:o:v", {"-h", "-v"}, "h v", "", 3},
        {"hi:o:v", {"-hv"}, "h v", "", 2},
        {"hi:o:v", {"-i", "in.pdb", "-o", "out.pdb"}, "i=in.pdb o=out.pdb", "", 5},
        {"hi:o:v", {"-iin.pdb"}, "i=in.pdb", "", 2},
        {"hi:o:v", {"-hi", "file"}, "h i=file", "", 3},
        {"hi:o:v", {"-i", "-o"}, "i=-o", "", 3},
        {"hi:o:v", {"-o"}, "?", "prog: option requires an argument -- o\n", 2},
        {"hi:o:v", {"-x", "-h"}, "? h", "prog: illegal option -- x\n", 3},
        {"hi:o:v", {"-v:"}, "v ?", "prog: illegal option -- :\n", 2},
        {"hi:o:v", {"file", "-h"}, "", "", 1},
        {"hi:o:v", {"--", "-h"}, "", "", 2},
        {"hi:o:v", {"-", "-h"}, "", "", 1},
        {"a::b", {"-abc", "-a", "x"}, "a=bc a", "", 3},
        {"a:::b", {"-ab"}, "? b", "", 2},
    };
    for (ReadingCase const& c : cases) {
        ConsoleCapture console;
        Arguments const arguments(c.words);
        OptionReader reader(arguments.argc(), arguments.argv(), c.letters);
        // Takes the first word, so each row needs at least one.
        std::string const context = c.letters + std::string(" / ") + c.words.front();
        EXPECT_EQ(ReadAll(reader), c.options) << context;
        EXPECT_EQ(console.Text(), c.printed) << context;
        EXPECT_EQ(reader.opt_index, c.stop_index) << context;
        EXPECT_EQ(reader.opt_symbol, -1) << context;
    }
}

TEST(OptionReader, BadOptionsRecordTheirLetter) {
    ConsoleCapture console;
    // -x is unknown and -o lacks its argument. Both are read as '?', and only opt_error_symbol
    // tells which letter was at fault.
    Arguments const arguments({"-x", "-o"});
    OptionReader reader(arguments.argc(), arguments.argv(), "hi:o:v");
    ASSERT_TRUE(reader.ReadNext());
    EXPECT_EQ(reader.opt_error_symbol, 'x');
    ASSERT_TRUE(reader.ReadNext());
    EXPECT_EQ(reader.opt_symbol, '?');
    EXPECT_EQ(reader.opt_error_symbol, 'o');
}

TEST(OptionReader, ArgumentCopyIsBoundedByTheBuffer) {
    Arguments const arguments({"-i", "12345678", "-o", "1234567"});
    OptionReader reader(arguments.argc(), arguments.argv(), "i:o:");
    // Room for seven characters and the null: the eight-character argument is one too long, the
    // seven-character one just fits. The preset text shows that a refused copy writes nothing.
    char buffer[8] = "unset";
    ASSERT_TRUE(reader.ReadNext());
    try {
        reader >> buffer;
        FAIL() << "a too long argument was copied";
    } catch (char const* text) {
        EXPECT_NE(std::string(text).find("Argument of option '-i' is 8 characters long; at most 7 fit"),
                  std::string::npos)
            << text;
    }
    EXPECT_STREQ(buffer, "unset");
    ASSERT_TRUE(reader.ReadNext());
    reader >> buffer;
    EXPECT_STREQ(buffer, "1234567");
}

// The usage function is a plain function without state of its own, so its calls are counted in a
// global. Tests that check the count set it to 0 first.
int usage_calls = 0;
void CountUsage() { ++usage_calls; }

TEST(OptionReader, PreScanAnswersForEveryLetter) {
    Arguments const arguments({"-h", "-i", "in.pdb", "rest"});
    usage_calls = 0;
    OptionReader const reader(arguments.argc(), arguments.argv(), "hi:o:v", &CountUsage);
    // Null means the option was not given, so a given option without an argument must still answer
    // with something other than null.
    EXPECT_NE(reader['h'], nullptr);
    EXPECT_STREQ(reader['i'], "in.pdb");
    EXPECT_EQ(reader['o'], nullptr);
    EXPECT_STREQ(reader('i'), "in.pdb");
    // The scan in the constructor leaves the index at the first argument, where reading with
    // ReadNext begins.
    EXPECT_EQ(reader.opt_index, 1);
    EXPECT_EQ(usage_calls, 0);

    ConsoleCapture console;
    try {
        (void)reader['z'];
        FAIL() << "an unknown letter was answered";
    } catch (char const* text) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the text. The line number after it is left out, as it shifts with edits to
        // the source.
        EXPECT_EQ(std::string(text).rfind("\n\nError: \nOption '-z' is unknown\n\nfile \"System\" line ", 0), 0u)
            << text;
    }
    EXPECT_EQ(usage_calls, 1);
}

TEST(OptionReader, PreScanRaisesOutOfTheConstructorOnABadOption) {
    Arguments const arguments({"-x"});
    usage_calls = 0;
    ConsoleCapture console;
    try {
        OptionReader reader(arguments.argc(), arguments.argv(), "hi:o:v", &CountUsage);
        FAIL() << "a bad option passed the pre-scan";
    } catch (char const* text) {
        std::string const raised = text;
        EXPECT_EQ(raised.rfind("\n\nError: Integrity fault in option reader\nAssertion of \"opt_pos != NULL\" faild.\nfile \"System\"", 0), 0u)
            << raised;
        // The console gets the reader's own message first and then the raised text between two
        // newlines.
        EXPECT_EQ(console.Text(), "prog: illegal option -- x\n\n" + raised + "\n");
    }
    // The usage function runs once even though the constructor never finishes.
    EXPECT_EQ(usage_calls, 1);
}

TEST(OptionReaderDeathTest, MissingMandatoryOptionEndsTheProcessWith33) {
    Arguments const arguments({"-h"});
    OptionReader const reader(arguments.argc(), arguments.argv(), "hi:", &CountUsage);
    // EXPECT_EXIT runs the call in a child process, so the test itself survives and can make the
    // second check. There -h was given but takes no argument, and asking for it as mandatory ends
    // the process with the same code as the absent -i.
    EXPECT_EXIT((void)reader('i'), testing::ExitedWithCode(33), "");
    EXPECT_EXIT((void)reader('h'), testing::ExitedWithCode(33), "");
}

}  // namespace
