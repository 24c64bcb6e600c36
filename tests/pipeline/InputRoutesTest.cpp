// How qova takes its inputs: the alignment argument names a file inside the input
// folder and nothing else; the run writes only under names of its own in the output
// folder; a wrong alignment, target, template or number is refused before anything is
// written, naming the fault; and what is merely unusual (no final line break, CRLF, a
// point mutation, an unused empty template) is modelled as the plain input is. Every
// row checks that each file that was there before the run is unchanged after it.
#include "PipelineDriver.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace qova_test;

namespace fs = std::filesystem;

namespace {

// A run's folders inside one scratch folder: the input (a copy of a modelling case),
// the output and the program folder, and where qova starts.
struct Layout {
    ScratchDir top, logs;
    std::string in = top / "in/", out = top / "out/", app = top / "app/";
    std::string working_dir = top.path();

    explicit Layout(const std::string& case_input)
    {
        fs::create_directories(in);
        fs::create_directories(out);
        for (const auto& entry : fs::directory_iterator(case_input))
            fs::copy_file(entry.path(), in + entry.path().filename().string());
        lay_out_app_dir(app);
    }

    // Replaces the text `from` by `to` in an input file, once.
    void edit(const std::string& file, const std::string& from, const std::string& to) const
    {
        std::string text = read_file(in + file);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << file;
        write_file(in + file, text.replace(at, from.size(), to));
    }
};

// What a row expects of the run; in the texts, <in>, <out> and <top> stand for the folders.
struct Row {
    const char* name;
    const char* case_folder;  // a shared modelling case; empty for the cytochrome c fixture
    std::function<void(Layout&)> prepare;
    std::vector<std::string> args;  // the eight or more arguments, with <in>, <out>, <app> and <R>
    int status;
    std::vector<std::string> said;  // whole lines the run prints
    std::string model_target;       // for a complete run: the target whose model must hold every residue
};

std::string expand(std::string text, const Layout& l)
{
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"<in>", l.in}, {"<out>", l.out}, {"<app>", l.app}, {"<top>", l.top.path()}, {"<R>", fake_r_dir()}})
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    return text;
}

std::map<std::string, std::string> files_but_lock(const std::string& folder)
{
    auto files = files_under(folder);
    for (auto it = files.begin(); it != files.end();)
        it = fs::path(it->first).filename() == "qova.lock" ? files.erase(it) : std::next(it);
    return files;
}

std::size_t model_residues(const std::string& model)
{
    std::size_t count = 0;
    for (const auto& line : lines_of(model))
        count += line.rfind("ATOM", 0) == 0 && line.size() > 16 && line.substr(12, 4) == " CA ";
    return count;
}

void run_rows(const std::vector<Row>& rows)
{
    for (const auto& row : rows) {
        Layout l(row.case_folder[0] ? shared_case_input_dir(row.case_folder) : fixture_input_dir());
        if (row.prepare)
            row.prepare(l);
        const auto before = files_but_lock(l.top.path());
        std::vector<std::string> args;
        for (const auto& arg : row.args)
            args.push_back(expand(arg, l));
        const int status = run_qova(args, l.logs / "log.txt", l.working_dir);
        const std::string printed = read_file(l.logs / "log.txt");
        EXPECT_EQ(status, row.status) << row.name << "\n" << printed;
        for (const auto& line : row.said)
            EXPECT_NE(printed.find(expand(line, l) + "\n"), std::string::npos)
                << row.name << ": does not say\n" << expand(line, l) << "\n" << printed;

        const auto after = files_but_lock(l.top.path());
        for (const auto& [path, content] : before) {
            const auto now = after.find(path);
            EXPECT_TRUE(now != after.end() && now->second == content) << row.name << ": " << path << " changed";
        }
        if (row.status == qova::kRunFailed) {
            for (const auto& [path, content] : after)
                EXPECT_TRUE(before.count(path)) << row.name << ": the refused run wrote " << path;
        }
        if (!row.model_target.empty()) {
            const std::string aligned = l.out + row.model_target + "_align.pir";
            const auto lines = lines_of(aligned);
            ASSERT_GE(lines.size(), 4u) << row.name;
            const std::string& target_row = lines[(lines.size() - 1) / 5 * 5 + 3];
            EXPECT_EQ(model_residues(l.out + row.model_target + ".pdb"), target_row.size()) << row.name;
        }
    }
}

const std::vector<std::string> kZinc{"<in>", "1zaaB.pir", "1zaaB", "<out>", "<app>", "<R>", "0", "d"};
const std::vector<std::string> kHiv{"<in>", "1hviA.pir", "1hviA", "<out>", "<app>", "<R>", "0", "d"};

std::vector<std::string> with(std::vector<std::string> args, std::size_t at, const std::string& value)
{
    args[at] = value;
    return args;
}

void make_fifo(const std::string& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

}  // namespace

// The alignment argument is a file name inside the input folder; a path, an empty
// name or something that is no text file is refused, and nothing is written.
TEST(QovaInputRoutes, AlignmentArgument)
{
    const std::string not_a_name = "the alignment must be a file name inside the input folder, without \"/\": ";
    // The layout of the user who lost an alignment: P/aln.pir, templates in P/templates/, run from P.
    auto alignment_above_templates = [](Layout& l) {
        fs::create_directories(l.top / "P");
        fs::rename(l.in, l.top / "P/templates");
        fs::rename(l.top / "P/templates/1zaaB.pir", l.top / "P/aln.pir");
        fs::create_directories(l.in);
        l.working_dir = l.top / "P";
    };
    const std::vector<Row> rows{
        {"alignment above the input folder", "zinc_finger", alignment_above_templates,
         {"templates/", "../aln.pir", "1zaaB", ".", "<app>", "<R>", "0", "d"}, qova::kRunFailed,
         {not_a_name + "../aln.pir"}, ""},
        {"alignment through the input folder's parent", "zinc_finger", nullptr,
         {"in/", "../in/1zaaB.pir", "1zaaB", "./", "<app>", "<R>", "0", "d"}, qova::kRunFailed,
         {not_a_name + "../in/1zaaB.pir"}, ""},
        {"alignment as ./name", "zinc_finger", nullptr, with(kZinc, 1, "./1zaaB.pir"), qova::kRunFailed,
         {not_a_name + "./1zaaB.pir"}, ""},
        {"alignment as an absolute path", "zinc_finger", nullptr, with(kZinc, 1, "<in>1zaaB.pir"), qova::kRunFailed,
         {not_a_name + "<in>1zaaB.pir"}, ""},
        {"alignment as ..", "zinc_finger", nullptr, with(kZinc, 1, ".."), qova::kRunFailed, {not_a_name + ".."}, ""},
        {"alignment empty", "zinc_finger", nullptr, with(kZinc, 1, ""), qova::kRunFailed,
         {"the alignment file is not given: the argument is empty"}, ""},
        {"alignment named like a structure file", "zinc_finger",
         [](Layout& l) { fs::copy_file(l.in + "1zaaB.pir", l.in + "1zaaC.atm", fs::copy_options::overwrite_existing); },
         with(kZinc, 1, "1zaaC.atm"), qova::kRunFailed,
         {"the alignment's name must not end in \".atm\", the ending of the template structure files: 1zaaC.atm"}, ""},
        {"alignment missing", "zinc_finger", nullptr, with(kZinc, 1, "none.pir"), qova::kRunFailed,
         {"cannot open the alignment file <in>none.pir: No such file or directory"}, ""},
        {"alignment a folder", "zinc_finger", [](Layout& l) { fs::create_directory(l.in + "sub"); },
         with(kZinc, 1, "sub"), qova::kRunFailed, {"cannot open the alignment file <in>sub: it is a folder"}, ""},
        {"alignment a FIFO without a writer", "zinc_finger", [](Layout& l) { make_fifo(l.in + "fifo.pir"); },
         with(kZinc, 1, "fifo.pir"), qova::kRunFailed,
         {"cannot open the alignment file <in>fifo.pir: it is not a regular file"}, ""},
        {"alignment a dangling link", "zinc_finger",
         [](Layout& l) { fs::create_symlink(l.top / "gone.pir", l.in + "link.pir"); }, with(kZinc, 1, "link.pir"),
         qova::kRunFailed, {"cannot open the alignment file <in>link.pir: No such file or directory"}, ""},
        {"alignment reached through a link in the input folder", "zinc_finger",
         [](Layout& l) {
             fs::rename(l.in + "1zaaB.pir", l.top / "elsewhere.pir");
             fs::create_symlink(l.top / "elsewhere.pir", l.in + "1zaaB.pir");
         },
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB"},
    };
    run_rows(rows);
}

// The target argument and the target's record in the alignment.
TEST(QovaInputRoutes, TargetAndItsRecord)
{
    auto without_target_record = [](Layout& l) {
        auto lines = lines_of(l.in + "1zaaB.pir");
        lines.resize(10);
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        write_file(l.in + "1zaaB.pir", text);
    };
    auto cut_after = [](int kept) {
        return [kept](Layout& l) {
            auto lines = lines_of(l.in + "1zaaB.pir");
            std::string text;
            for (int n = 0; n < kept; ++n)
                text += lines[static_cast<std::size_t>(n)] + "\n";
            write_file(l.in + "1zaaB.pir", text);
        };
    };
    const std::string record = " (a record is five lines: comment, \">P1;\" and identifier, structure, sequence "
                               "ending in \"*\", an empty line) (alignment <in>1zaaB.pir)";
    const std::vector<Row> rows{
        {"target empty", "zinc_finger", nullptr, with(kZinc, 2, ""), qova::kRunFailed,
         {"the target identifier is not given: the argument is empty"}, ""},
        {"target not a plain name", "zinc_finger", nullptr, with(kZinc, 2, "../1zaaB"), qova::kRunFailed,
         {"the target identifier is not a plain name: ../1zaaB"}, ""},
        {"target identifier too long for file names", "zinc_finger", nullptr, with(kZinc, 2, std::string(101, 'T')),
         qova::kRunFailed,
         {"the target identifier is longer than 100 characters, too long for the names of the run's files: " +
          std::string(101, 'T')},
         ""},
        {"template identifier too long for file names", "zinc_finger",
         [](Layout& l) { l.edit("1zaaB.pir", ">P1;2drpF", ">P1;2drpF" + std::string(96, 'x')); }, kZinc,
         qova::kRunFailed,
         {"the identifier is longer than 100 characters, too long for the names of the run's files: 2drpF" +
          std::string(96, 'x') + " (alignment <in>1zaaB.pir)"},
         ""},
        {"target missing from the alignment", "zinc_finger", without_target_record, kZinc, qova::kRunFailed,
         {"the alignment has no record of the target 1zaaB: its last record is 2drpF (line 6) "
          "(alignment <in>1zaaB.pir)"},
         ""},
        {"another target than the alignment's", "zinc_finger", nullptr, with(kZinc, 2, "1zaaX"), qova::kRunFailed,
         {"the alignment has no record of the target 1zaaX: its last record is 1zaaB (line 11) "
          "(alignment <in>1zaaB.pir)"},
         ""},
        {"target's record not the last", "zinc_finger", nullptr, with(kZinc, 2, "1zaaC"), qova::kRunFailed,
         {"the target's record 1zaaC (line 1) must be the alignment's last record; the last is 1zaaB (line 11) "
          "(alignment <in>1zaaB.pir)"},
         ""},
        {"target's record without its sequence", "zinc_finger", cut_after(13), kZinc, qova::kRunFailed,
         {"the alignment's last record 1zaaB (line 11 on) is incomplete: it has no aligned sequence" + record}, ""},
        {"target's record without its identifier", "zinc_finger", cut_after(11), kZinc, qova::kRunFailed,
         {"the alignment's last record (line 11 on) is incomplete: it has no identifier line, structure line and "
          "aligned sequence" +
          record},
         ""},
        {"target's sequence on two lines", "zinc_finger",
         [](Layout& l) { l.edit("1zaaB.pir", "RSDHLTTHIR-THTGEK*", "RSDHLTT\nHIR-THTGEK*"); }, kZinc,
         qova::kRunFailed,
         {"the aligned sequence of 1zaaB (line 14) does not end with \"*\": each aligned sequence must be one line "
          "ending with \"*\" (alignment <in>1zaaB.pir)"},
         ""},
        {"template record shifted by a line", "zinc_finger",
         [](Layout& l) { l.edit("1zaaB.pir", ">P1;2drpF\n", "\n>P1;2drpF\n"); }, kZinc, qova::kRunFailed,
         {"the alignment's record at line 6 has no identifier: line 7 should be \">P1;\" and the identifier (a "
          "record is five lines, each sequence on one line) (alignment <in>1zaaB.pir)"},
         ""},
        {"template without its structure line", "zinc_finger",
         [](Layout& l) { l.edit("1zaaB.pir", "structureX:2drpF", "sequence:2drpF"); }, kZinc, qova::kRunFailed,
         {"the template 2drpF has no structure line: line 8 should begin with \"structure\" and give the start "
          "residue, as in structureX:2drpF:1: (alignment <in>1zaaB.pir)"},
         ""},
        {"only the target's record", "zinc_finger",
         [](Layout& l) {
             auto lines = lines_of(l.in + "1zaaB.pir");
             std::string text;
             for (std::size_t n = 10; n < lines.size(); ++n)
                 text += lines[n] + "\n";
             write_file(l.in + "1zaaB.pir", text);
         },
         kZinc, qova::kRunFailed,
         {"the alignment has no template: its only record is the target's (alignment <in>1zaaB.pir)"}, ""},
        {"alignment empty file", "zinc_finger", [](Layout& l) { write_file(l.in + "1zaaB.pir", ""); }, kZinc,
         qova::kRunFailed, {"the alignment has no aligned sequence (alignment <in>1zaaB.pir)"}, ""},
        {"last line without a line break", "hiv_protease",
         [](Layout& l) {
             std::string text = read_file(l.in + "1hviA.pir");
             while (!text.empty() && text.back() == '\n')
                 text.pop_back();
             write_file(l.in + "1hviA.pir", text);
         },
         kHiv, qova::kRunComplete, {"the missing sidechain has been built"}, "1hviA"},
        {"zinc finger without a final line break", "zinc_finger",
         [](Layout& l) {
             std::string text = read_file(l.in + "1zaaB.pir");
             while (!text.empty() && text.back() == '\n')
                 text.pop_back();
             write_file(l.in + "1zaaB.pir", text);
         },
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB"},
        {"CRLF line breaks and blank lines after the last record", "zinc_finger",
         [](Layout& l) {
             std::string crlf;
             for (const auto& line : lines_of(l.in + "1zaaB.pir"))
                 crlf += line + "\r\n";
             write_file(l.in + "1zaaB.pir", crlf + "\r\n\r\n\r\n");
         },
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB"},
    };
    run_rows(rows);
}

// Template structures compared with the alignment's template rows.
TEST(QovaInputRoutes, TemplatesMatchTheAlignment)
{
    auto elastase_template_for_both = [](Layout& l) {
        for (const char* name : {"1hiiA.atm", "1az5A.atm"})
            fs::copy_file(shared_case_input_dir("elastase") + "1bjuA.atm", l.in + name,
                          fs::copy_options::overwrite_existing);
    };
    auto template_file = [](const char* name, std::string content) {
        return [name, content](Layout& l) { write_file(l.in + name, content); };
    };
    std::string binary(300, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 37 + 11) % 256);
    const std::vector<Row> rows{
        {"both templates another protein's", "hiv_protease", elastase_template_for_both, kHiv, qova::kRunFailed,
         {"the template 1hiiA does not match its aligned sequence (file <in>1hiiA.atm, from its start residue 1 "
          "on): 89 of 99 residues differ, first at residue 1 (file ILE, alignment P), 2 (file VAL, alignment Q), "
          "3 (file GLY, alignment F), 4 (file GLY, alignment S), 5 (file TYR, alignment L)"},
         ""},
        {"start residue shifted", "hiv_protease",
         [](Layout& l) { l.edit("1hviA.pir", "structureX:1hiiA:1:", "structureX:1hiiA:3:"); }, kHiv,
         qova::kRunFailed,
         {"the template 1hiiA does not match its aligned sequence (file <in>1hiiA.atm, from its start residue 3 "
          "on): 92 of 97 residues differ, first at residue 3 (file PHE, alignment P), 4 (file SER, alignment Q), "
          "5 (file LEU, alignment F), 6 (file TRP, alignment S), 7 (file LYS, alignment L)"},
         ""},
        {"one point mutation is modelled with a warning", "hiv_protease",
         [](Layout& l) { l.edit("1hviA.pir", "PQFSLWKRPVVTAY", "PQFSLWKRPAVTAY"); }, kHiv, qova::kRunComplete,
         {"warning: the template 1hiiA differs from its aligned sequence (file <in>1hiiA.atm, from its start "
          "residue 1 on) at residue 10 (file VAL, alignment A); the file's residues are used",
          "the missing sidechain has been built"},
         "1hviA"},
        {"two neighbouring differences are refused", "hiv_protease",
         [](Layout& l) { l.edit("1hviA.pir", "PQFSLWKRPVVTAY", "PQFSLWKRPAATAY"); }, kHiv, qova::kRunFailed,
         {"the template 1hiiA does not match its aligned sequence (file <in>1hiiA.atm, from its start residue 1 "
          "on): 2 of 99 residues differ, first at residue 10 (file VAL, alignment A), 11 (file VAL, alignment A)"},
         ""},
        {"selenomethionine and an unknown residue match", "hiv_protease",
         [](Layout& l) {
             std::string atoms = read_file(l.in + "1hiiA.atm");
             for (auto at = atoms.find("MET    76"); at != std::string::npos; at = atoms.find("MET    76"))
                 atoms.replace(at, 3, "MSE");
             for (auto at = atoms.find("LEU    5 "); at != std::string::npos; at = atoms.find("LEU    5 "))
                 atoms.replace(at, 3, "UNK");
             write_file(l.in + "1hiiA.atm", atoms);
         },
         kHiv, qova::kRunComplete, {"the missing sidechain has been built"}, "1hviA"},
        {"an empty template", "hiv_protease", template_file("1az5A.atm", ""), kHiv, qova::kRunFailed,
         {"the template file <in>1az5A.atm of 1az5A is empty, and the alignment pairs 95 of its residues with the "
          "target"},
         ""},
        {"a binary template", "hiv_protease", template_file("1az5A.atm", binary), kHiv, qova::kRunFailed,
         {"the template file <in>1az5A.atm of 1az5A holds no ATOM record, and the alignment pairs 95 of its "
          "residues with the target"},
         ""},
        {"a template of text without atoms", "hiv_protease", template_file("1az5A.atm", "garbage\nmore garbage\n"),
         kHiv, qova::kRunFailed,
         {"the template file <in>1az5A.atm of 1az5A holds no ATOM record, and the alignment pairs 95 of its "
          "residues with the target"},
         ""},
        {"a template with a chain letter", "hiv_protease",
         [](Layout& l) {
             std::string atoms;
             for (auto line : lines_of(l.in + "1az5A.atm")) {
                 if (line.rfind("ATOM", 0) == 0)
                     line[21] = 'A';
                 atoms += line + "\n";
             }
             write_file(l.in + "1az5A.atm", atoms);
         },
         kHiv, qova::kRunFailed,
         {"the template file <in>1az5A.atm of 1az5A holds no ATOM record of a residue numbered 1 or higher before "
          "its first short line, \"TER\" or \"END\" (residue numbers are read from columns 22-26, so the chain "
          "column must be blank), and the alignment pairs 95 of its residues with the target"},
         ""},
        {"a template missing", "hiv_protease", [](Layout& l) { fs::remove(l.in + "1az5A.atm"); }, kHiv,
         qova::kRunFailed, {"cannot open the template file <in>1az5A.atm: No such file or directory"}, ""},
        {"a template that is a FIFO", "hiv_protease",
         [](Layout& l) {
             fs::remove(l.in + "1az5A.atm");
             make_fifo(l.in + "1az5A.atm");
         },
         kHiv, qova::kRunFailed, {"cannot open the template file <in>1az5A.atm: it is not a regular file"}, ""},
        {"an empty template the alignment does not need", "zinc_finger",
         [](Layout& l) {
             l.edit("1zaaB.pir", "C;query_length:28 target:1zaaB",
                    "C;query_length:28 template:9zzzA\n>P1;9zzzA\nstructureX:9zzzA:1: :3: :unused::-1.00:-1.00\n"
                    "NVK-----------------------------*\n\nC;query_length:28 target:1zaaB");
             write_file(l.in + "9zzzA.atm", "");
         },
         kZinc, qova::kRunComplete,
         {"warning: the template file <in>9zzzA.atm of 9zzzA is empty; the alignment pairs none of its residues "
          "with the target, so it takes no part in the model",
          "the missing sidechain has been built"},
         "1zaaB"},
    };
    run_rows(rows);
}

// The iterations argument is a plain decimal number from 0 to 500, and there are
// exactly eight arguments.
TEST(QovaInputRoutes, NumbersAndArgumentCount)
{
    std::vector<Row> rows;
    for (const char* value : {"abc", "0x10", "1e2", "2abc", "+4", " 4", "4 ", "", "-", "1.5", "-0x1"})
        rows.push_back({value, "zinc_finger", nullptr, with(kZinc, 6, value), qova::kRunFailed,
                        {std::string("The parameter setting the number of iterations should be a plain decimal "
                                     "number between 0 and 500, not \"") +
                         value + "\""},
                        ""});
    for (const char* value : {"501", "-1", "99999999999999999999", "0000000000000000000501"})
        rows.push_back({value, "zinc_finger", nullptr, with(kZinc, 6, value), qova::kRunFailed,
                        {"The parameter setting the number of iterations should be between 0 and 500!"}, ""});
    auto extra = kZinc;
    extra.push_back("extra");
    rows.push_back({"a ninth argument", "zinc_finger", nullptr, extra, qova::kRunFailed,
                    {"too many arguments: qova takes eight, and the first extra one is \"extra\""}, ""});
    rows.push_back({"leading zeros", "zinc_finger", nullptr, with(kZinc, 6, "0001"), qova::kRunComplete,
                    {"the missing sidechain has been built"}, "1zaaB"});
    run_rows(rows);
}

// Entries of the output folder where the run writes that would carry its writes out
// of the folder, or cannot be written, are refused before anything is written.
TEST(QovaInputRoutes, OutputFolderEntriesAreTheRunsOwn)
{
    auto victim = [](Layout& l) { write_file(l.top / "victim.txt", "keep me\n"); };
    const std::string remove = ": remove it or choose another output folder";
    const std::vector<Row> rows{
        {"a link where the run writes the alignment", "zinc_finger",
         [victim](Layout& l) {
             victim(l);
             fs::create_symlink(l.top / "victim.txt", l.out + "1zaaB_align.pir");
         },
         kZinc, qova::kRunFailed,
         {"the output folder holds <out>1zaaB_align.pir, a symbolic link where the run writes" + remove}, ""},
        {"a dangling link where the run writes the model", "zinc_finger",
         [](Layout& l) { fs::create_symlink(l.top / "made.pdb", l.out + "1zaaB.pdb"); }, kZinc, qova::kRunFailed,
         {"the output folder holds <out>1zaaB.pdb, a symbolic link where the run writes" + remove}, ""},
        {"the working folder a link to the input folder", "zinc_finger",
         [](Layout& l) { fs::create_directory_symlink(l.in, l.out + "1zaaB_temp"); }, kZinc, qova::kRunFailed,
         {"the output folder holds <out>1zaaB_temp, a symbolic link where the run writes" + remove}, ""},
        {"a hard link of another file in a domain folder", "zinc_finger",
         [victim](Layout& l) {
             victim(l);
             fs::create_directories(l.out + "1");
             fs::create_hard_link(l.top / "victim.txt", l.out + "1/d1.pdb");
         },
         kZinc, qova::kRunFailed,
         {"the output folder holds <out>1/d1.pdb, a file with 2 names (hard links) where the run writes" + remove},
         ""},
        {"a FIFO where the run writes its report", "zinc_finger", [](Layout& l) { make_fifo(l.out + "1zaaB.txt"); },
         kZinc, qova::kRunFailed,
         {"the output folder holds <out>1zaaB.txt, a FIFO, device or socket where the run writes" + remove}, ""},
    };
    run_rows(rows);
}
