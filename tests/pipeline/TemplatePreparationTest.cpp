// Template preparation: unique identifiers, gap-column removal, cutting and
// renumbering, files in target numbering, and refusal of unsafe identifiers.
#include "AlignmentCheck.h"
#include "QovaTestSupport.h"
#include "TemplatePreparation.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qova;
using namespace qova_test;

namespace {

// Builds tiny alignments and template files, runs the template stage on them and compares the
// files and messages it produces with literal text. Prepared writes the alignment, calls
// handle_temp and keeps its result (1 for success, 0 for refusal) and what it printed; template
// files must be in the input folder before run is called. The start number in a structure header
// says at which template residue the aligned row begins. The last two tests call the residue-name
// check and the template reader directly, without the stage around them.
std::string structure(const std::string& id, int start)
{
    return "structureX:" + id + ":" + std::to_string(start) + ": :9: :test::-1.00:-1.00";
}

std::string target_record(const std::string& id, const std::string& sequence)
{
    return pir_record(id, "sequence:" + id + ":1: :9: :test::-1.00:-1.00", sequence);
}

// N and CA of each residue, named after the letters and numbered from `first`.
std::string template_atoms(const std::string& letters, int first, const std::string& chain_free_tail = "")
{
    // Only these seven letters can be used in a test sequence; at() throws for any other. Add a
    // letter here before using it in template_atoms.
    static const std::map<char, std::string> names{{'A', "ALA"}, {'C', "CYS"}, {'D', "ASP"}, {'E', "GLU"},
                                                    {'F', "PHE"}, {'G', "GLY"}, {'K', "LYS"}};
    std::string text;
    int serial = 1;
    // Each letter gives two lines, N then CA, so the residue at index k starts at line index 2k.
    // Tests that pick lines by index rely on this.
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const int number = first + static_cast<int>(i);
        text += atom_line(serial++, "N", names.at(letters[i]), number, float(i), 0, 0) + "\n";
        text += atom_line(serial++, "CA", names.at(letters[i]), number, float(i), 1, 0) + "\n";
    }
    return text + chain_free_tail + "TER\nEND\n";
}

// Two separate scratch folders keep what the stage writes apart from what it was given, so a test
// can compare the two byte by byte.
struct Prepared {
    ScratchDir in, out;
    int result = 0;
    std::string printed;

    void run(const std::string& alignment, const std::string& target)
    {
        write_file(in / "aln.pir", alignment);
        // Capturing starts after the input is written and ends right after the call, so printed
        // holds the stage's own output and nothing else. GoogleTest allows one capture of standard
        // output at a time.
        testing::internal::CaptureStdout();
        result = handle_templates().handle_temp(in.path(), "aln.pir", target, out.path(), "/nowhere/");
        printed = testing::internal::GetCapturedStdout();
    }
};

}  // namespace

TEST(QovaTemplates, RepeatedIdentifiersBecomeUniqueAndShareTheStructure)
{
    Prepared p;
    write_file(p.in / "1abcA.atm", template_atoms("ACD", 1));
    p.run(pir_record("1abcA", structure("1abcA", 1), "ACD*") + pir_record("1abcA", structure("1abcA", 1), "ACD*") +
              pir_record("1abcA", structure("1abcA", 1), "ACD*") + target_record("T1", "ACD*"),
          "T1");
    EXPECT_EQ(p.result, 1) << p.printed;
    const auto lines = lines_of(p.out / "T1_temp/aln.pir");
    // Four records of five lines each, which puts the identifier lines at indices 1, 6, 11 and 16.
    // The ASSERT guards the indexing that follows.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[1], ">P1;1abcA");
    EXPECT_EQ(lines[6], ">P1;1abcA1");
    EXPECT_EQ(lines[11], ">P1;1abcA2");
    EXPECT_EQ(lines[16], ">P1;T1");
    // Only one coordinate file was supplied. Each renamed record needs a file under its new name,
    // with the same content, because later lookups go by identifier.
    for (const char* id : {"1abcA", "1abcA1", "1abcA2"})
        EXPECT_EQ(read_file(p.out / "T1_temp/" + id + ".atm"), read_file(p.in / "1abcA.atm")) << id;
    EXPECT_FALSE(exists(p.out / "T1_temp/T1.atm"));
}

TEST(QovaTemplates, GapColumnsOfTheTargetAreRemoved)
{
    Prepared p;
    write_file(p.in / "1abcA.atm", template_atoms("ACGGD", 1));
    // The target has gaps in columns 3 and 4, so the two G of the template go with them and both
    // rows become ACD.
    p.run(pir_record("1abcA", structure("1abcA", 1), "ACGGD*") + target_record("T1", "AC--D*"), "T1");
    const auto lines = lines_of(p.out / "T1_align.pir");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[3], "ACD");
    EXPECT_EQ(lines[8], "ACD");
    EXPECT_EQ(lines[2], structure("1abcA", 1));
}

TEST(QovaTemplates, CuttingDropsResiduesBeforeTheStartAndRenumbers)
{
    Prepared p;
    write_file(p.in / "1abcA.atm", template_atoms("KKKKACD", 1));
    p.run(pir_record("1abcA", structure("1abcA", 5), "ACD*") + target_record("T1", "ACD*"), "T1");
    const auto cut = lines_of(p.out / "T1_temp_cut/1abcA.atm");
    ASSERT_GE(cut.size(), 6u);
    EXPECT_EQ(cut[0].substr(17, 9), "ALA     1");  // chain column blank, residue 5 is now 1
    EXPECT_EQ(cut[5].substr(17, 9), "ASP     3");
    // Residue 5 starts at line index 8, after four K residues of two lines each. From column 27 on
    // the line must be unchanged: cutting renumbers residues but leaves coordinates alone.
    EXPECT_EQ(cut[0].substr(26), lines_of(p.in / "1abcA.atm")[8].substr(26));
}

TEST(QovaTemplates, TargetNumberingSkipsTemplateGapsAndTargetGaps)
{
    // Target A C D E - F against template A - D E G F; template residue 3 (E) has no CA,
    // so it gives no atoms, and residue 5 is a TYR where the alignment says F.
    Prepared p;
    std::string atoms = atom_line(1, "N", "ALA", 1, 0, 0, 0) + "\n" + atom_line(2, "CA", "ALA", 1, 1, 0, 0) + "\n" +
                        atom_line(3, "N", "ASP", 2, 2, 0, 0) + "\n" + atom_line(4, "CA", "ASP", 2, 3, 0, 0) + "\n" +
                        atom_line(5, "N", "GLU", 3, 4, 0, 0) + "\n" + atom_line(6, "CA", "GLY", 4, 5, 0, 0) + "\n" +
                        atom_line(7, "CA", "TYR", 5, 6, 0, 0) + "\nTER\nEND\n";
    write_file(p.in / "1abcA.atm", atoms);
    p.run(pir_record("1abcA", structure("1abcA", 1), "A-DEGF*") + target_record("T1", "ACDE-F*"), "T1");
    ASSERT_EQ(p.result, 1) << p.printed;

    // Target letters A C D E F are numbers 1 to 5. Template residue 1 stays 1, residue 2 (D)
    // becomes 3 because the template has a gap at C, residue 4 (G) stands at the target's gap and
    // is dropped, and residue 5 becomes 5. Atom serials are counted anew, so the last CA goes from
    // 7 to 5, and TYR is written as PHE to match the aligned letter.
    const auto numbered = lines_of(p.out / "T1_temp1/1abcA.atm");
    const std::vector<std::string> expected_heads{"ATOM      1  N   ALA     1", "ATOM      2  CA  ALA     1",
                                                  "ATOM      3  N   ASP     3", "ATOM      4  CA  ASP     3",
                                                  "ATOM      5  CA  PHE     5", "END"};
    ASSERT_EQ(numbered.size(), expected_heads.size());
    for (std::size_t i = 0; i < numbered.size(); ++i)
        EXPECT_EQ(numbered[i].substr(0, 26), expected_heads[i]);
    EXPECT_EQ(numbered[1].substr(26), atom_line(2, "CA", "ALA", 1, 1, 0, 0).substr(26));

    // The second file keeps the template's residue names.
    EXPECT_EQ(lines_of(p.out / "T1_temp2/1abcA.atm")[4].substr(0, 26), "ATOM      5  CA  TYR     5");
    // The ID counts the template letters left once the target's gap column is gone: A 1, D 2, E 3,
    // F 4. E has no C-alpha and gets no entry, so 3 is skipped and not reused.
    EXPECT_EQ(read_file(p.out / "T1_temp2/1abcA_info.txt"),
              "ID:1\nNew index:1\nOriginal index:1\nName:A\n"
              "ID:2\nNew index:3\nOriginal index:2\nName:D\n"
              "ID:4\nNew index:5\nOriginal index:5\nName:F\n");
    // The residue without a C-alpha covers no target residue.
    const auto aligned = lines_of(p.out / "T1_align.pir");
    ASSERT_GE(aligned.size(), 4u);
    EXPECT_EQ(aligned[3], "A-D-F");
}

TEST(QovaTemplates, MissingTemplateFileFailsTheStage)
{
    Prepared p;
    p.run(pir_record("9xyzA", structure("9xyzA", 1), "ACD*") + target_record("T1", "ACD*"), "T1");
    EXPECT_EQ(p.result, 0);
    // The newline belongs to the name joined to the folder, so the match also requires that the
    // message ends right after the path.
    EXPECT_NE(p.printed.find("cannot open the template file " + p.in / "9xyzA.atm\n"), std::string::npos)
        << p.printed;
}

TEST(QovaTemplates, UnsafeIdentifiersAreRefused)
{
    // Shell characters, a path, a blank, and "..", which consists of permitted characters only and
    // still has to be refused.
    for (const std::string bad : {"1ab;touch x", "../1abc", "$(touch x)", "a b", ".."}) {
        Prepared p;
        write_file(p.in / "1abcA.atm", template_atoms("ACD", 1));
        p.run(pir_record(bad, structure("1abcA", 1), "ACD*") + target_record("T1", "ACD*"), "T1");
        EXPECT_EQ(p.result, 0) << bad;
        EXPECT_NE(p.printed.find("the identifier '" + bad + "' (line 2) is not a plain name: it names the run's files, "
                                 "so it may hold only letters, digits, \"_\", \"-\" and \".\""),
                  std::string::npos)
            << p.printed;
        EXPECT_FALSE(exists(p.out / "x"));
        // Seen from T1_temp, the name ../1abc leads to 1abc.atm directly in the output folder,
        // which is why the test looks there.
        EXPECT_FALSE(exists(p.out / "1abc.atm"));
    }
    // The target's identifier is tested separately, since it names the output folders: ../T1 would
    // put T1_temp beside the output folder instead of inside it.
    Prepared p;
    write_file(p.in / "1abcA.atm", template_atoms("ACD", 1));
    p.run(pir_record("1abcA", structure("1abcA", 1), "ACD*") + target_record("../T1", "ACD*"), "../T1");
    EXPECT_EQ(p.result, 0);
    EXPECT_FALSE(exists(p.out / "../T1_temp"));
}

TEST(QovaTemplates, MalformedAlignedRowsAreRefused)
{
    const struct {
        const char *template_row, *target_row, *message;
    } cases[] = {
        {"ACD*", "ACDE**", "the aligned sequences differ in length: line 4 has 3 columns, the target's line 9 has 4"},
        {"ACDE*", "AC-**", "the aligned sequences differ in length: line 4 has 4 columns, the target's line 9 has 3"},
        {"ACDE*", "AJDE*", "the alignment has a character that is no residue code: 'J' in line 9, column 2"},
        {"AC#E*", "ACDE*", "the alignment has a character that is no residue code: '#' in line 4, column 3"},
        {"ACDE*", "acde*", "the alignment has a character that is no residue code: 'a' in line 9, column 1"},
    };
    for (const auto& c : cases) {
        Prepared p;
        write_file(p.in / "1abcA.atm", template_atoms("ACDE", 1));
        p.run(pir_record("1abcA", structure("1abcA", 1), c.template_row) + target_record("T1", c.target_row), "T1");
        EXPECT_EQ(p.result, 0) << c.message;
        EXPECT_NE(p.printed.find(std::string(c.message) + "\n"), std::string::npos) << p.printed;
        EXPECT_FALSE(exists(p.out / "T1_align.pir"));
    }
    Prepared empty;
    empty.run("", "T1");
    EXPECT_EQ(empty.result, 0);
    // The whole output is compared, so an empty alignment must give exactly one message between
    // the two progress lines.
    EXPECT_EQ(empty.printed, "before check templates\nthe alignment has no aligned sequence\nafter check templates\n");
}

// The stage reads the alignment where the input folder holds it and writes its copy
// under the same name in its own folder: a name that leads elsewhere is refused.
TEST(QovaTemplates, AlignmentPathIsRefusedAndLeftAsItWas)
{
    Prepared p;
    std::filesystem::create_directory(p.in / "sub");
    write_file(p.in / "1abcA.atm", template_atoms("ACD", 1));
    const std::string alignment = pir_record("1abcA", structure("1abcA", 1), "ACD*") + target_record("T1", "ACD*");
    write_file(p.in / "aln.pir", alignment);
    testing::internal::CaptureStdout();
    // Called directly because Prepared::run fixes the folders and the file name. The file
    // ../aln.pir really exists as seen from sub, so the refusal must come from the form of the
    // name and not from a failed open.
    const int result = handle_templates().handle_temp(p.in / "sub/", "../aln.pir", "T1", p.in / "sub/", "/nowhere/");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    // The progress line "before check templates" is absent: the name is refused before the
    // templates are looked at.
    EXPECT_EQ(printed, "the alignment must be a file name inside the input folder, without \"/\": ../aln.pir\n");
    EXPECT_EQ(read_file(p.in / "aln.pir"), alignment);
    EXPECT_FALSE(exists(p.in / "sub/T1_temp"));
}

TEST(QovaTemplates, ModifiedAndUnknownResiduesFitTheirCodes)
{
    EXPECT_TRUE(residue_fits_letter("ALA", 'A'));
    EXPECT_FALSE(residue_fits_letter("ALA", 'G'));
    // MSE is selenomethionine, a methionine with selenium in place of sulphur, so it fits M but no
    // unrelated letter such as K.
    EXPECT_TRUE(residue_fits_letter("MSE", 'M'));
    EXPECT_FALSE(residue_fits_letter("MSE", 'K'));
    EXPECT_TRUE(residue_fits_letter("HIE", 'H'));
    // Pyroglutamic acid forms from glutamine or from glutamate, so both letters are right for it.
    EXPECT_TRUE(residue_fits_letter("PCA", 'Q'));
    EXPECT_TRUE(residue_fits_letter("PCA", 'E'));
    EXPECT_FALSE(residue_fits_letter("PCA", 'A'));
    // A name that identifies no residue gives no ground for rejecting the aligned letter, so it is
    // let through.
    EXPECT_TRUE(residue_fits_letter("UNK", 'W'));
    EXPECT_TRUE(residue_fits_letter(" XY", 'A'));
}

namespace {

// The line with `text` put at a column (1-based).
std::string at_column(std::string line, std::size_t column, const std::string& text)
{
    // Overwrites as many characters as text has, so later columns keep their places. The line must
    // reach at least to the column before, or replace throws.
    return line.replace(column - 1, text.size(), text);
}

std::string alpha(int number, float x, const std::string& residue = "ALA")
{
    return atom_line(number, "CA", residue, number, x, 0, 0);
}

}  // namespace

// The one template reader: what it takes of a file (first model and chain, first
// alternate location, modified residues but no waters), where it places residues along
// the aligned row, and the record it refuses.
TEST(QovaTemplates, ReaderTakesTheFirstModelChainAndLocation)
{
    const std::string n1 = atom_line(1, "N", "ALA", 1, 0, 0, 0);
    const struct {
        const char* name;
        std::vector<std::string> lines;
        // The residue number that takes position 1. With start 12 in the insertion-code case, 11
        // is left out, 12, 13, 13A, 13B and 14 take positions 1 to 5, and 16 takes 7, because the
        // missing 15 keeps position 6 free.
        long long start;
        std::string placed;     // "position:residue/atoms" of every placed residue
        std::string cut_short;  // the start of the note, when the chain is cut short
        // Set when a record cannot be read. Both such cases expect no placed residue at all, even
        // where a good one came first, whereas a chain cut short keeps the residues before the
        // cut.
        std::string fault;
    } cases[] = {
        {"alternate locations",
         {at_column(n1, 17, "A"), at_column(n1, 17, "B"), at_column(alpha(1, 1), 17, "A"),
          at_column(alpha(1, 9), 17, "B"), at_column(at_column(alpha(1, 5), 17, "C"), 18, "TYR")},
         1, "1:1/N,CA", "", ""},
        {"models",
         {"MODEL        1", alpha(1, 0), alpha(2, 3.8f), "ENDMDL", "MODEL        2", alpha(1, 9), alpha(3, 9)},
         1, "1:1/CA 2:2/CA", "", ""},
        {"models without ENDMDL", {"MODEL        1", alpha(1, 0), "MODEL        2", alpha(2, 9)}, 1, "1:1/CA", "",
         ""},
        {"insertion codes and a missing residue",
         {alpha(11, 0), alpha(12, 0), alpha(13, 3.8f), at_column(alpha(13, 7.6f), 27, "A"),
          at_column(alpha(13, 7.6f), 27, "B"), alpha(14, 11.4f), alpha(16, 15.2f)},
         12, "1:12/CA 2:13/CA 3:13A/CA 4:13B/CA 5:14/CA 7:16/CA", "", ""},
        {"a second chain without TER", {alpha(1, 0), alpha(2, 3.8f), alpha(1, 9)}, 1, "1:1/CA 2:2/CA",
         "line 3: residue 1 follows residue 2", ""},
        {"a residue coming again", {alpha(1, 0), alpha(2, 3.8f), alpha(3, 7.6f), alpha(2, 9)}, 1,
         "1:1/CA 2:2/CA 3:3/CA", "line 4: residue 2 follows residue 3", ""},
        {"modified residues, waters and other records",
         {"REMARK   1", "HETATM" + alpha(1, 0, "MSE").substr(6), "ANISOU" + alpha(1, 0).substr(6),
          "HETATM" + alpha(2, 3.8f, "HOH").substr(6), alpha(3, 7.6f), "TER", alpha(4, 11.4f)},
         1, "1:1/CA 3:3/CA", "", ""},
        {"blank lines and a TER before the first atom",
         {"TER", "", alpha(1, 0), "", alpha(2, 3.8f), "TER", alpha(3, 7.6f)},
         1, "1:1/CA 2:2/CA", "", ""},
        {"a coordinate that is no number", {alpha(1, 0), alpha(2, 3.8f).substr(0, 38) + "     nan   0.000"}, 1, "",
         "", "line 2: its y coordinate (columns 39-46) 'nan' is not a number"},
        {"a chain letter", {at_column(alpha(1, 0), 22, "A")}, 1, "", "",
         "line 1: its residue number (columns 22-26) 'A   1' is not a whole number (the chain column, 22, must be "
         "blank)"},
    };
    for (const auto& c : cases) {
        const TemplateStructure read = read_template_structure(c.lines);
        std::string placed;
        // Turns the placed residues into one line of text, so a failing case shows the full
        // placement. A water leaves a hole: with residue 2 as HOH the text reads 1 and 3.
        for (const auto& [position, residue] : residues_from(read, c.start)) {
            if (!placed.empty())
                placed += ' ';
            placed += std::to_string(position) + ":" + std::to_string(residue->number);
            if (residue->insertion != ' ')
                placed += residue->insertion;
            placed += '/';
            for (std::size_t a = 0; a < residue->atoms.size(); ++a) {
                if (a)
                    placed += ',';
                placed += residue->atoms[a].name;
            }
        }
        EXPECT_EQ(placed, c.placed) << c.name;
        EXPECT_EQ(read.cut_short.substr(0, c.cut_short.size()), c.cut_short) << c.name << ": " << read.cut_short;
        // The line above compares only a prefix, and an empty prefix matches any note. This check
        // makes sure that a case expecting no note really gets none.
        EXPECT_EQ(read.cut_short.empty(), c.cut_short.empty()) << c.name;
        EXPECT_EQ(read.fault, c.fault) << c.name;
    }
    // The first alternate location's coordinates are the ones read.
    const TemplateStructure located = read_template_structure(cases[0].lines);
    // The alternatives A, B and C put the C-alpha at x = 1, 9 and 5, so the value shows which one
    // was taken.
    EXPECT_EQ(located.residues[0].alpha_carbon()->x, 1.0);
}
