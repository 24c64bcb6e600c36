// How qova takes its inputs: the alignment argument names a file inside the input
// folder and nothing else; the run writes only under names of its own in the output
// folder; a wrong alignment, target, template or number is refused before anything is
// written, naming the fault; and what is merely unusual (no final line break, CRLF, a
// point mutation, an unused empty template) is modelled as the plain input is. Every
// row checks that each file that was there before the run is unchanged after it.
#include "PipelineDriver.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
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
    std::string name;
    const char* case_folder;  // a shared modelling case; empty for the cytochrome c fixture
    std::function<void(Layout&)> prepare;
    std::vector<std::string> args;  // the eight or more arguments, with <in>, <out>, <app> and <R>
    int status;
    std::vector<std::string> said;  // whole lines the run prints
    std::string model_target;       // for a complete run: the target whose model must hold every residue
    std::function<void(const Layout&)> check = nullptr;  // what else the run must have done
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

// ASCII text as UTF-16 (little-endian, after its byte-order mark), as some editors and
// shells save a file.
std::string as_utf16(const std::string& ascii)
{
    std::string text = "\xFF\xFE";
    for (const char c : ascii)
        text += std::string{c, '\0'};
    return text;
}

const std::string kUtf16 = "it is UTF-16 text (it begins with the byte-order mark of UTF-16), and qova reads plain "
                           "text: save it as ASCII or UTF-8";

// Whether the model holds residues 1 to `length` in order, each with its N, CA, C and O
// atoms, and nothing else; what it lacks or holds beyond them when not.
std::string whole_model_fault(const std::string& model, std::size_t length)
{
    std::vector<std::pair<std::string, std::set<std::string>>> residues;
    for (const auto& line : lines_of(model)) {
        if (line.rfind("ATOM", 0) != 0 || line.size() < 54)
            continue;
        const std::string key = line.substr(22, 5);
        if (residues.empty() || residues.back().first != key)
            residues.push_back({key, {}});
        residues.back().second.insert(line.substr(12, 4));
    }
    if (residues.size() != length)
        return "holds " + std::to_string(residues.size()) + " residues for " + std::to_string(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::string key = std::to_string(i + 1) + " ";
        key.insert(0, key.size() < 5 ? 5 - key.size() : 0, ' ');
        if (residues[i].first != key)
            return "holds residue '" + residues[i].first + "' in place of " + std::to_string(i + 1);
        for (const char* atom : {" N  ", " CA ", " C  ", " O  "})
            if (!residues[i].second.count(atom))
                return "lacks atom '" + std::string(atom) + "' of residue " + std::to_string(i + 1);
    }
    return {};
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
            const std::string output = args[3];
            const std::string aligned = output + row.model_target + "_align.pir";
            const auto lines = lines_of(aligned);
            ASSERT_GE(lines.size(), 4u) << row.name;
            const std::string& target_row = lines[(lines.size() - 1) / 5 * 5 + 3];
            EXPECT_EQ(whole_model_fault(output + row.model_target + ".pdb", target_row.size()), "") << row.name;
        }
        if (row.check)
            row.check(l);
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
        {"alignment saved as UTF-16", "zinc_finger",
         [](Layout& l) { write_file(l.in + "1zaaB.pir", as_utf16(read_file(l.in + "1zaaB.pir"))); }, kZinc,
         qova::kRunFailed, {"cannot open the alignment file <in>1zaaB.pir: " + kUtf16}, ""},
        {"alignment gzip-compressed", "zinc_finger",
         [](Layout& l) { write_file(l.in + "1zaaB.pir", std::string("\x1F\x8B\x08\x00", 4) + "\x03\xED\x9D"); },
         kZinc, qova::kRunFailed,
         {"cannot open the alignment file <in>1zaaB.pir: it is gzip-compressed (it begins with the two bytes that mark "
          "gzip data), and qova reads plain text: decompress it first (gunzip)"},
         ""},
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
         {"the identifier '2drpF" + std::string(96, 'x') +
          "' (line 7) is longer than 100 characters, too long for the names of the run's files (alignment "
          "<in>1zaaB.pir)"},
         ""},
        {"template identifier with a blank inside", "zinc_finger",
         [](Layout& l) { l.edit("1zaaB.pir", ">P1;2drpF", ">P1;2drp F"); }, kZinc, qova::kRunFailed,
         {"the identifier '2drp F' (line 7) is not a plain name: it names the run's files, so it may hold only "
          "letters, digits, \"_\", \"-\" and \".\" (alignment <in>1zaaB.pir)"},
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
        {"two empty lines between records", "zinc_finger",
         [](Layout& l) { l.edit("1zaaB.pir", "*\n\n", "*\n\n\n"); }, kZinc, qova::kRunFailed,
         {"the alignment's line 6 is an empty line where a record's comment line should be (line 7 is no \">P1;\" "
          "line): a record is five lines (comment, \">P1;\" and identifier, structure, sequence ending in \"*\", "
          "an empty line), and a single empty line ends it; remove line 6 (alignment <in>1zaaB.pir)"},
         ""},
        {"an empty first line", "zinc_finger",
         [](Layout& l) { l.edit("1zaaB.pir", "C;query_length:28 template:1zaaC", "\nC;query_length:28 template:1zaaC"); }, kZinc,
         qova::kRunFailed,
         {"the alignment's line 1 is an empty line where a record's comment line should be (line 2 is no \">P1;\" "
          "line): a record is five lines (comment, \">P1;\" and identifier, structure, sequence ending in \"*\", "
          "an empty line), and a single empty line ends it; remove line 1 (alignment <in>1zaaB.pir)"},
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
        {"records without their comment lines, as many aligners write them", "zinc_finger",
         [](Layout& l) {
             std::string text;
             for (const auto& line : lines_of(l.in + "1zaaB.pir"))
                 if (line.rfind("C;", 0) != 0)
                     text += line + "\n";
             write_file(l.in + "1zaaB.pir", text);
         },
         kZinc, qova::kRunFailed,
         {"the alignment's record at line 1 has no comment line: line 1 is its \">P1;\" line, but a record is five "
          "lines: a comment line (any text, such as \"C;1zaaC\"), \">P1;\" and identifier, structure, sequence "
          "ending in \"*\", an empty line (alignment <in>1zaaB.pir)"},
         ""},
        {"a target longer than a model can number", "zinc_finger",
         [](Layout& l) {
             // 28 residues and 10021 more: 10049, whose numbers need five columns.
             const std::string more(10021, 'A');
             l.edit("1zaaB.pir", "---PFACDICGRKFARSDERKRHTK-IHLR--*", "---PFACDICGRKFARSDERKRHTK-IHLR--" +
                                                                            std::string(more.size(), '-') + "*");
             l.edit("1zaaB.pir", "NVKVYPCPFCFKEFTRKDNMTAHVKIIHK---*", "NVKVYPCPFCFKEFTRKDNMTAHVKIIHK---" +
                                                                            std::string(more.size(), '-') + "*");
             l.edit("1zaaB.pir", "---PFQCRICMRNFSRSDHLTTHIR-THTGEK*", "---PFQCRICMRNFSRSDHLTTHIR-THTGEK" + more + "*");
         },
         kZinc, qova::kRunFailed,
         {"the target's aligned sequence (line 14) has 10049 residues, more than the 9999 a model can number: the "
          "residue number of an atom record has four columns (23-26) (alignment <in>1zaaB.pir)"},
         ""},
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
        {"lone CR line breaks, and mixed ones in a template", "zinc_finger",
         [](Layout& l) {
             std::string cr;
             for (const auto& line : lines_of(l.in + "1zaaB.pir"))
                 cr += line + "\r";
             write_file(l.in + "1zaaB.pir", cr);
             std::string mixed;
             const char* const breaks[] = {"\n", "\r", "\r\n"};
             std::size_t n = 0;
             for (const auto& line : lines_of(l.in + "1zaaC.atm"))
                 mixed += line + breaks[n++ % 3];
             write_file(l.in + "1zaaC.atm", mixed);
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
    const std::string kRule = " (up to 3 differences, at least 3 residues apart and at most one in 10 compared "
                              "residues, are taken for point mutations)";
    std::string binary(300, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 37 + 11) % 256);
    const std::vector<Row> rows{
        {"both templates another protein's", "hiv_protease", elastase_template_for_both, kHiv, qova::kRunFailed,
         {"the template 1hiiA does not match its aligned sequence (file <in>1hiiA.atm, from its start residue 1 "
          "on): 89 of 99 residues differ, first at residue 1 (file ILE, alignment P), 2 (file VAL, alignment Q), "
          "3 (file GLY, alignment F), 4 (file GLY, alignment S), 5 (file TYR, alignment L)" + kRule},
         ""},
        {"start residue shifted", "hiv_protease",
         [](Layout& l) { l.edit("1hviA.pir", "structureX:1hiiA:1:", "structureX:1hiiA:3:"); }, kHiv,
         qova::kRunFailed,
         {"the template 1hiiA does not match its aligned sequence (file <in>1hiiA.atm, from its start residue 3 "
          "on): 92 of 97 residues differ, first at residue 3 (file PHE, alignment P), 4 (file SER, alignment Q), "
          "5 (file LEU, alignment F), 6 (file TRP, alignment S), 7 (file LYS, alignment L)" + kRule},
         ""},
        {"one point mutation is modelled with a warning", "hiv_protease",
         [](Layout& l) { l.edit("1hviA.pir", "PQFSLWKRPVVTAY", "PQFSLWKRPAVTAY"); }, kHiv, qova::kRunComplete,
         {"warning: the template 1hiiA differs from its aligned sequence (file <in>1hiiA.atm, from its start "
          "residue 1 on) at residue 10 (file VAL, alignment A); the file's residues are used" + kRule,
          "the missing sidechain has been built"},
         "1hviA"},
        {"three point mutations in 99 residues are modelled with a warning", "hiv_protease",
         [](Layout& l) { l.edit("1hviA.pir", "PQFSLWKRPVVTAY", "PQFSAWKRPAVTAF"); }, kHiv, qova::kRunComplete,
         {"warning: the template 1hiiA differs from its aligned sequence (file <in>1hiiA.atm, from its start "
          "residue 1 on) at residue 5 (file LEU, alignment A), 10 (file VAL, alignment A), 14 (file TYR, alignment "
          "F); the file's residues are used" + kRule},
         "1hviA"},
        {"three point mutations in 26 residues are refused", "zinc_finger",
         [](Layout& l) {
             l.edit("1zaaB.pir", "---PFACDICGRKFARSDERKRHTK-IHLR--*", "---PFAADICGRKFAKSDERKRHTK-IHLK--*");
         },
         kZinc, qova::kRunFailed,
         {"the template 1zaaC does not match its aligned sequence (file <in>1zaaC.atm, from its start residue 1 on): "
          "3 of 26 residues differ, first at residue 4 (file CYS, alignment A), 13 (file ARG, alignment K), 26 "
          "(file ARG, alignment K)" + kRule},
         ""},
        {"two neighbouring differences are refused", "hiv_protease",
         [](Layout& l) { l.edit("1hviA.pir", "PQFSLWKRPVVTAY", "PQFSLWKRPAATAY"); }, kHiv, qova::kRunFailed,
         {"the template 1hiiA does not match its aligned sequence (file <in>1hiiA.atm, from its start residue 1 "
          "on): 2 of 99 residues differ, first at residue 10 (file VAL, alignment A), 11 (file VAL, alignment A)" +
              kRule},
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
        // A NUL byte makes a file no text: named where it stands (a file filled with zeros
        // was read whole first, and said to hold no ATOM record).
        {"a binary template", "hiv_protease", template_file("1az5A.atm", binary), kHiv, qova::kRunFailed,
         {"cannot open the template file <in>1az5A.atm: it holds a NUL byte on line 3, column 55, and qova reads "
          "plain text"},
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
         {"the template file <in>1az5A.atm of 1az5A cannot be used: line 1: its residue number (columns 22-26) "
          "'A   1' is not a whole number (the chain column, 22, must be blank)"},
         ""},
        {"a template missing", "hiv_protease", [](Layout& l) { fs::remove(l.in + "1az5A.atm"); }, kHiv,
         qova::kRunFailed, {"cannot open the template file <in>1az5A.atm: No such file or directory"}, ""},
        {"a template that is a FIFO", "hiv_protease",
         [](Layout& l) {
             fs::remove(l.in + "1az5A.atm");
             make_fifo(l.in + "1az5A.atm");
         },
         kHiv, qova::kRunFailed, {"cannot open the template file <in>1az5A.atm: it is not a regular file"}, ""},
        {"a template saved as UTF-16", "hiv_protease",
         [](Layout& l) { write_file(l.in + "1az5A.atm", as_utf16(read_file(l.in + "1az5A.atm"))); }, kHiv,
         qova::kRunFailed, {"cannot open the template file <in>1az5A.atm: " + kUtf16}, ""},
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

namespace {

// The atom records of a template of the zinc finger case, changed line by line.
using AtomEdit = std::function<std::vector<std::string>(const std::vector<std::string>&)>;

std::function<void(Layout&)> zinc_template(const AtomEdit& edit, const std::string& name = "1zaaC.atm")
{
    return [edit, name](Layout& l) {
        std::vector<std::string> atoms;
        for (const auto& line : lines_of(shared_case_input_dir("zinc_finger") + name))
            if (line.rfind("ATOM", 0) == 0)
                atoms.push_back(line);
        std::string text;
        for (const auto& line : edit(atoms))
            text += line + "\n";
        write_file(l.in + name, text);
    };
}

int residue_of(const std::string& line)
{
    return std::stoi(line.substr(22, 4));
}

bool is_alpha(const std::string& line)
{
    return line.substr(12, 4) == " CA ";
}

// The line with the coordinates moved by dx along x, and the text put at a column (1-based).
std::string moved(std::string line, double dx)
{
    char field[16];
    std::snprintf(field, sizeof field, "%8.3f", std::stod(line.substr(30, 8)) + dx);
    return line.replace(30, 8, field);
}
std::string put(std::string line, std::size_t column, const std::string& text)
{
    return line.replace(column - 1, text.size(), text);
}

// The C-alpha records of the zinc finger's 1zaaC template in target numbering, as a run
// on the unchanged case writes them: columns 12-54, the serial left out.
std::vector<std::string> alphas_in_target_numbering(const std::string& file)
{
    std::vector<std::string> alphas;
    for (const auto& line : lines_of(file))
        if (line.size() >= 54 && is_alpha(line))
            alphas.push_back(line.substr(11, 43));
    return alphas;
}

const std::vector<std::string>& plain_zinc_alphas()
{
    static const std::vector<std::string> alphas = [] {
        Layout l(shared_case_input_dir("zinc_finger"));
        std::vector<std::string> args;
        for (const auto& arg : kZinc)
            args.push_back(expand(arg, l));
        EXPECT_EQ(run_qova(args, l.logs / "log.txt", l.working_dir), qova::kRunComplete);
        return alphas_in_target_numbering(l.out + "1zaaB_temp1/1zaaC.atm");
    }();
    return alphas;
}

// The template 1zaaC reaches the model as the plain file does.
void modelled_as_the_plain_template(const Layout& l)
{
    EXPECT_EQ(alphas_in_target_numbering(l.out + "1zaaB_temp1/1zaaC.atm"), plain_zinc_alphas());
}

}  // namespace

// Template files as real ones come: several models and chains, alternate locations,
// insertion codes, modified residues as HETATM, waters, hydrogens and ANISOU records are
// read as Tupex4 reads them (the first model and chain, the first location of each atom,
// residues by number and insertion code), and coordinates that are no structure are
// refused or warned about, before anything is written.
TEST(QovaInputRoutes, TemplateRecordsAreReadAsTupex4ReadsThem)
{
    const std::string file = "the template file <in>1zaaC.atm of 1zaaC";
    auto second_model = [](const std::vector<std::string>& atoms, bool ter) {
        std::vector<std::string> out{"MODEL        1"};
        out.insert(out.end(), atoms.begin(), atoms.end());
        if (ter)
            out.push_back("TER");
        out.insert(out.end(), {"ENDMDL", "MODEL        2"});
        for (const auto& line : atoms)
            out.push_back(moved(line, 2.5));
        out.insert(out.end(), {"ENDMDL", "END"});
        return out;
    };
    // Residue 13 again as 13A, 3.4 A away, right after it.
    auto with_13A = [](const std::vector<std::string>& atoms) {
        std::vector<std::string> out;
        std::vector<std::string> inserted;
        for (const auto& line : atoms) {
            if (residue_of(line) == 14 && !inserted.empty()) {
                out.insert(out.end(), inserted.begin(), inserted.end());
                inserted.clear();
            }
            out.push_back(line);
            if (residue_of(line) == 13)
                inserted.push_back(put(moved(line, 3.4), 27, "A"));
        }
        return out;
    };
    auto at_one_point = [](const std::vector<std::string>& atoms) {
        std::vector<std::string> out;
        for (const auto& line : atoms)
            out.push_back(line.substr(0, 30) + "   1.000   1.000   1.000" + line.substr(54));
        return out;
    };
    auto alpha_of_5 = [](std::string field) {
        return [field](const std::vector<std::string>& atoms) {
            std::vector<std::string> out;
            for (const auto& line : atoms)
                out.push_back(is_alpha(line) && residue_of(line) == 5 ? line.substr(0, 30) + field + line.substr(38)
                                                                      : line);
            return out;
        };
    };
    const std::vector<Row> rows{
        {"two models without TER", "zinc_finger",
         zinc_template([&](const auto& atoms) { return second_model(atoms, false); }), kZinc, qova::kRunComplete,
         {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template},
        {"two models with TER", "zinc_finger",
         zinc_template([&](const auto& atoms) { return second_model(atoms, true); }), kZinc, qova::kRunComplete,
         {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template},
        {"two chains numbered alike without TER", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             auto out = atoms;
             for (const auto& line : atoms)
                 out.push_back(moved(line, 5.0));
             return out;
         }),
         kZinc, qova::kRunComplete,
         {"warning: " + file + " is read up to its line 220: residue 1 follows residue 26 without a TER record "
                               "between them (another chain or model); the records from there on are left out"},
         "1zaaB", modelled_as_the_plain_template},
        {"alternate locations", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out;
             for (const auto& line : atoms) {
                 out.push_back(residue_of(line) == 1 ? put(line, 17, "A") : line);
                 if (residue_of(line) == 1)
                     out.push_back(put(moved(line, 3.0), 17, "B"));
             }
             return out;
         }),
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template},
        {"an alternate location holding another residue", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out;
             for (const auto& line : atoms) {
                 out.push_back(residue_of(line) == 2 ? put(line, 17, "A") : line);
                 if (residue_of(line) == 2)
                     out.push_back(put(put(moved(line, 3.0), 17, "B"), 18, "TYR"));
             }
             return out;
         }),
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template},
        {"an inserted residue the aligned row leaves out", "zinc_finger", zinc_template(with_13A), kZinc,
         qova::kRunFailed,
         {"the template 1zaaC does not match its aligned sequence (file <in>1zaaC.atm, from its start residue 1 on): "
          "13 of 26 residues differ, first at residue 13A (file ARG, alignment S), 14 (file SER, alignment D), 15 "
          "(file ASP, alignment E), 16 (file GLU, alignment R), 17 (file ARG, alignment K) (up to 3 differences, at "
          "least 3 residues apart and at most one in 10 compared residues, are taken for point mutations); residues "
          "with an insertion code, as 13A, are residues of their own in the aligned sequence"},
         ""},
        {"an inserted residue in the aligned row, facing a target gap", "zinc_finger",
         [&](Layout& l) {
             zinc_template(with_13A)(l);
             l.edit("1zaaB.pir", "---PFACDICGRKFARSDERKRHTK-IHLR--*", "---PFACDICGRKFARRSDERKRHTK-IHLR--*");
             l.edit("1zaaB.pir", "NVKVYPCPFCFKEFTRKDNMTAHVKIIHK---*", "NVKVYPCPFCFKEFTR-KDNMTAHVKIIHK---*");
             l.edit("1zaaB.pir", "---PFQCRICMRNFSRSDHLTTHIR-THTGEK*", "---PFQCRICMRNFSR-SDHLTTHIR-THTGEK*");
         },
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template},
        {"an inserted residue before a missing one", "zinc_finger",
         [&](Layout& l) {
             zinc_template([&](const std::vector<std::string>& atoms) {
                 std::vector<std::string> out;
                 for (const auto& line : with_13A(atoms))
                     if (residue_of(line) != 20)
                         out.push_back(line);
                 return out;
             })(l);
             l.edit("1zaaB.pir", "---PFACDICGRKFARSDERKRHTK-IHLR--*", "---PFACDICGRKFARRSDERKRHTK-IHLR--*");
             l.edit("1zaaB.pir", "NVKVYPCPFCFKEFTRKDNMTAHVKIIHK---*", "NVKVYPCPFCFKEFTR-KDNMTAHVKIIHK---*");
             l.edit("1zaaB.pir", "---PFQCRICMRNFSRSDHLTTHIR-THTGEK*", "---PFQCRICMRNFSR-SDHLTTHIR-THTGEK*");
         },
         kZinc, qova::kRunComplete,
         {"warning: the template file <in>1zaaC.atm has no atoms for 1 of the 27 residues the alignment gives 1zaaC, "
          "first residue 20; the model takes nothing from it there"},
         "1zaaB"},
        {"waters, hydrogens, ANISOU and a modified residue as HETATM", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out{"HEADER    TEST", "REMARK   2 RESOLUTION. 2.00 ANGSTROMS."};
             for (auto line : atoms) {
                 if (residue_of(line) == 10)  // LYS as methyl-lysine
                     line = "HETATM" + line.substr(6, 11) + "MLY" + line.substr(20);
                 out.push_back(line);
                 out.push_back("ANISOU" + line.substr(6, 22) + "  100    200    300      0      0      0");
                 if (is_alpha(line))
                     out.push_back(put(moved(line, 1.0), 13, " HA "));
                 if (residue_of(line) == 20 && line.substr(12, 4) == " N  ")
                     out.push_back("HETATM 9999  O   HOH   301       1.000   2.000   3.000  1.00 20.00           O");
             }
             out.insert(out.end(),
                        {"TER", "HETATM 9998  O   HOH   302       4.000   5.000   6.000  1.00 20.00           O",
                         "CONECT    1    2", "END"});
             return out;
         }),
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template},
        {"a blank line inside and a TER before the first atom", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out{"TER"};
             out.insert(out.end(), atoms.begin(), atoms.begin() + 100);
             out.push_back("");
             out.insert(out.end(), atoms.begin() + 100, atoms.end());
             return out;
         }),
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template},
        {"a UTF-8 byte-order mark before the first atom, a C-alpha", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out{"\xEF\xBB\xBF" + atoms[1], atoms[0]};
             out.insert(out.end(), atoms.begin() + 2, atoms.end());
             return out;
         }),
         kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template},
        {"all atoms at one point", "zinc_finger", zinc_template(at_one_point), kZinc, qova::kRunFailed,
         {file + " is no usable structure: the C-alphas of its residues 1 and 2 (lines 2 and 9) lie 0.00 A apart, "
                 "and no two C-alphas of a protein lie closer than 1 A"},
         ""},
        {"C-alphas far from bonding distance", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out;
             for (const auto& line : atoms)
                 out.push_back(residue_of(line) >= 20 ? moved(line, 6.0) : line);
             return out;
         }),
         kZinc, qova::kRunComplete,
         {"warning: " + file + " has 1 pair of consecutive residues whose C-alphas lie outside 2.5 to 4.5 A of "
                               "each other (bonded C-alphas lie 3.8 A apart, 2.9 A across a cis peptide): 19 and 20 "
                               "(7.40 A, lines 147 and 158); the model takes them as they are"},
         "1zaaB"},
        {"a C-alpha at nan", "zinc_finger", zinc_template(alpha_of_5("     nan")), kZinc, qova::kRunFailed,
         {file + " cannot be used: line 31: its x coordinate (columns 31-38) 'nan' is not a number"}, ""},
        {"a C-alpha at inf", "zinc_finger", zinc_template(alpha_of_5("    -inf")), kZinc, qova::kRunFailed,
         {file + " cannot be used: line 31: its x coordinate (columns 31-38) '-inf' is not a number"}, ""},
        {"a C-alpha at abc", "zinc_finger", zinc_template(alpha_of_5("     abc")), kZinc, qova::kRunFailed,
         {file + " cannot be used: line 31: its x coordinate (columns 31-38) 'abc' is not a number"}, ""},
        {"a C-alpha with a decimal comma", "zinc_finger", zinc_template(alpha_of_5("  -5,127")), kZinc,
         qova::kRunFailed,
         {file + " cannot be used: line 31: its x coordinate (columns 31-38) '-5,127' is not a number"},
         ""},
        {"a C-alpha without a decimal point", "zinc_finger", zinc_template(alpha_of_5("      -5")), kZinc,
         qova::kRunFailed,
         {file + " cannot be used: line 31: its x coordinate (columns 31-38) '-5' has no decimal point, and "
                 "TMscore reads such a field in thousandths (as -0.005)"},
         ""},
        {"a C-alpha beyond a coordinate field", "zinc_finger", zinc_template(alpha_of_5("   1e300")), kZinc,
         qova::kRunFailed,
         {file + " cannot be used: line 31: its x coordinate (columns 31-38) '1e300' is out of range: the value "
                 "must be from -999.999 to 9999.999"},
         ""},
        {"a hybrid-36 residue number", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out;
             for (const auto& line : atoms)
                 out.push_back(residue_of(line) == 26 ? put(line, 23, "A000") : line);
             return out;
         }),
         kZinc, qova::kRunFailed,
         {file + " cannot be used: line 209: its residue number (columns 22-26) 'A000' is not a whole number (the "
                 "chain column, 22, must be blank)"},
         ""},
        {"an atom record cut short", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             auto out = atoms;
             out[30] = out[30].substr(0, 40);
             return out;
         }),
         kZinc, qova::kRunFailed,
         {file + " cannot be used: line 31: the atom record has 40 characters, fewer than the 54 that hold its "
                 "coordinates"},
         ""},
        {"atom names written from column 13 (\"CA  \", as calcium is named)", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out;
             for (const auto& line : atoms) {
                 std::string name = line.substr(12, 4);
                 name = name.substr(name.find_first_not_of(' '));
                 out.push_back(put(line, 13, name + std::string(4 - name.size(), ' ')));
             }
             return out;
         }),
         kZinc, qova::kRunFailed,
         {file + " has no C-alpha atom for any of the 26 residues the alignment pairs with the target, counted from "
                 "its start residue 1 (a C-alpha is named \" CA \" in columns 13-16)"},
         ""},
        {"none of the aligned residues in the file", "zinc_finger",
         zinc_template([](const std::vector<std::string>& atoms) {
             std::vector<std::string> out;
             for (const auto& line : atoms) {
                 char number[16];
                 std::snprintf(number, sizeof number, "%4d", residue_of(line) + 500);
                 out.push_back(put(line, 23, number));
             }
             return out;
         }),
         kZinc, qova::kRunFailed,
         {file + " has no C-alpha atom for any of the 26 residues the alignment pairs with the target, counted from "
                 "its start residue 1 (a C-alpha is named \" CA \" in columns 13-16)"},
         ""},
    };
    run_rows(rows);
}

// The structure line is read as colon-separated fields, its third the start residue; an
// e-value that is not a finite number of at least 0, an alignment that pairs no template
// residue with the target, or names a template like the target, is refused before
// anything is written.
TEST(QovaInputRoutes, StructureLinesAndPairs)
{
    const std::string unusable = "the structure line of the template 1zaaC (line 3) cannot be used: its start "
                                 "residue, the third colon-separated field, is not a residue number: ";
    const std::string as_in = "; it should read as structureX:1zaaC:1: (alignment <in>1zaaB.pir)";
    auto header = [](const std::string& line) {
        return [line](Layout& l) { l.edit("1zaaB.pir", "structureX:1zaaC:1:", line); };
    };
    std::vector<Row> rows;
    for (const char* line : {"structureX:1zaa:1:", "structureX:1zaaCA:1:", "structure:1zaaC:1:",
                             "structureX:1zaaC: 1 :"})
        rows.push_back({line, "zinc_finger", header(line), kZinc, qova::kRunComplete,
                        {"the missing sidechain has been built"}, "1zaaB", modelled_as_the_plain_template});
    rows.push_back({"structureX:1zaa:12:", "zinc_finger", header("structureX:1zaa:12:"), kZinc, qova::kRunFailed,
                    {"the template 1zaaC does not match its aligned sequence (file <in>1zaaC.atm, from its start "
                     "residue 12 on): 15 of 15 residues differ, first at residue 12 (file ALA, alignment P), 13 "
                     "(file ARG, alignment F), 14 (file SER, alignment A), 15 (file ASP, alignment C), 16 (file GLU, "
                     "alignment D) (up to 3 differences, at least 3 residues apart and at most one in 10 compared "
                     "residues, are taken for point mutations)"},
                    ""});
    rows.push_back({"structureX:1zaa:101: with a file numbered from 101", "zinc_finger",
                    [header](Layout& l) {
                        header("structureX:1zaa:101:")(l);
                        zinc_template([](const std::vector<std::string>& atoms) {
                            std::vector<std::string> out;
                            for (const auto& line : atoms) {
                                char number[16];
                                std::snprintf(number, sizeof number, "%4d", residue_of(line) + 100);
                                out.push_back(put(line, 23, number));
                            }
                            return out;
                        })(l);
                    },
                    kZinc, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB",
                    modelled_as_the_plain_template});
    for (const auto& [start, why] : std::vector<std::pair<std::string, std::string>>{
             {"0x1", "'0x1' is not a whole number"},
             {"1e0", "'1e0' is not a whole number"},
             {" ", "no number is given"},
             {"1.5", "'1.5' is not a whole number"},
             {"100000", "'100000' is out of range: the value must be from -9999 to 99999"}})
        rows.push_back({"start " + start, "zinc_finger", header("structureX:1zaaC:" + start + ":"), kZinc,
                        qova::kRunFailed, {unusable + why + as_in}, ""});
    rows.push_back({"a structure line without a start field", "zinc_finger",
                    [](Layout& l) {
                        l.edit("1zaaB.pir", "structureX:1zaaC:1: :26: :Zif268 zinc finger 3::-1.00:-1.00",
                               "structureX:1zaaC");
                    },
                    kZinc,
                    qova::kRunFailed,
                    {"the structure line of the template 1zaaC (line 3) cannot be used: it has no third "
                     "colon-separated field, the start residue" + as_in},
                    ""});
    for (const auto& [value, why] : std::vector<std::pair<std::string, std::string>>{
             {"-1000", "'-1000' is out of range: the value must be at least 0"},
             {"nan", "'nan' is not a number"},
             {"word", "'word' is not a number"}})
        rows.push_back({"e-value " + value, "zinc_finger",
                        [value = value](Layout& l) {
                            l.edit("1zaaB.pir", "C;query_length:28 template:1zaaC alignment:TM-align",
                                   "C;template (original info) (original info= a\tb\tc\t" + value + "\tz");
                        },
                        kZinc, qova::kRunFailed,
                        {"the comment line of the template 1zaaC (line 1) gives an e-value that cannot weigh it: " +
                         why + " (alignment <in>1zaaB.pir)"},
                        ""});
    rows.push_back({"e-value 2.5e-5", "zinc_finger",
                    [](Layout& l) {
                        l.edit("1zaaB.pir", "C;query_length:28 template:1zaaC alignment:TM-align",
                               "C;template (original info) (original info= a\tb\tc\t2.5e-5\tz");
                    },
                    kZinc, qova::kRunComplete, {"evalue 1zaaC: 2.5e-05", "the missing sidechain has been built"},
                    "1zaaB"});
    rows.push_back({"a template named like the target", "zinc_finger",
                    [](Layout& l) {
                        fs::copy_file(l.in + "1zaaC.atm", l.in + "1zaaB.atm");
                        l.edit("1zaaB.pir", ">P1;1zaaC", ">P1;1zaaB");
                    },
                    kZinc, qova::kRunFailed,
                    {"the template record at line 1 is named like the target, 1zaaB: a template needs an identifier "
                     "of its own, as the run's files are named after both (alignment <in>1zaaB.pir)"},
                    ""});
    const std::string none_aligned = "no template residue is aligned with a target residue: in every column where "
                                     "the target has a residue, each template row has a gap, so no template gives "
                                     "the model anything (alignment <in>1zaaB.pir)";
    rows.push_back({"template rows all gaps", "zinc_finger",
                    [](Layout& l) {
                        l.edit("1zaaB.pir", "---PFACDICGRKFARSDERKRHTK-IHLR--*", std::string(32, '-') + "*");
                        l.edit("1zaaB.pir", "NVKVYPCPFCFKEFTRKDNMTAHVKIIHK---*", std::string(32, '-') + "*");
                    },
                    kZinc, qova::kRunFailed, {none_aligned}, ""});
    rows.push_back({"templates facing only target gaps", "zinc_finger",
                    [](Layout& l) {
                        l.edit("1zaaB.pir", "---PFACDICGRKFARSDERKRHTK-IHLR--*", "PFA" + std::string(29, '-') + "*");
                        l.edit("1zaaB.pir", "NVKVYPCPFCFKEFTRKDNMTAHVKIIHK---*", "NVK" + std::string(29, '-') + "*");
                    },
                    kZinc, qova::kRunFailed, {none_aligned}, ""});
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

// The run's names in the output folder (the model repair's tmp.pdb and tmp2.pdb, the
// domain folders 1, 2, ... it makes, the record of what earlier runs left there, every file and
// folder named after the target, and the temporary file each file is written through)
// never take a user's file or folder: one that no earlier run left there is refused
// before anything is written, naming it, and the user's files are as they were. The
// input folder serves as the output folder.
TEST(QovaInputRoutes, UsersFilesUnderTheRunsNames)
{
    auto users_files = [](const std::vector<std::string>& names) {
        return [names](Layout& l) {
            for (const auto& name : names) {
                fs::create_directories(fs::path(l.in + name).parent_path());
                write_file(l.in + name, "the user's own " + name + "\n");
            }
        };
    };
    const auto in_as_out = with(kZinc, 3, "<in>");
    const std::string move = ": move it or choose another output folder";
    const std::string left = "; the folder's record qova.record does not list it as left there by a qova run";
    const std::string made = "; the folder's record qova.record does not list it as made there by a qova run";
    std::vector<Row> rows{
        {"the input folder as the output folder", "zinc_finger", users_files({"notes.txt"}), in_as_out,
         qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB"},
        {"the user's tmp.pdb and tmp2.pdb", "zinc_finger", users_files({"tmp.pdb", "tmp2.pdb"}), in_as_out,
         qova::kRunFailed,
         {"the output folder holds <in>tmp.pdb, and the run writes a file of that name" + left + move},
         ""},
        {"the user's tmp2.pdb", "zinc_finger", users_files({"tmp2.pdb"}), in_as_out, qova::kRunFailed,
         {"the output folder holds <in>tmp2.pdb, and the run writes a file of that name" + left + move},
         ""},
        {"the user's folder 1", "zinc_finger", users_files({"1/d1.pdb"}), in_as_out, qova::kRunFailed,
         {"the output folder holds <in>1/, and the run makes its domain folder 1 there" + made + move},
         ""},
        {"the user's folders 2 and 20240101, beyond the domains of the run", "zinc_finger",
         users_files({"2/notes.txt", "20240101/notes.txt"}), in_as_out, qova::kRunComplete,
         {"the missing sidechain has been built"}, "1zaaB"},
        {"the user's qova.record", "zinc_finger", users_files({"qova.record"}), in_as_out, qova::kRunFailed,
         {"the output folder holds <in>qova.record, which is no record of qova's runs (its line 1 is none of its "
          "lines), and the run writes a file of that name" + move},
         ""},
        {"an empty folder 1", "zinc_finger", [](Layout& l) { fs::create_directory(l.in + "1"); }, in_as_out,
         qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB"},
        {"an empty folder 1zaaB_temp", "zinc_finger", [](Layout& l) { fs::create_directory(l.in + "1zaaB_temp"); },
         in_as_out, qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB"},
    };
    // Each file the run writes or removes, and the temporary file a write goes through:
    // the user's native structure kept as 1zaaB.pdb beside the inputs, a model of their
    // own under the name of one of the run's models, notes of theirs.
    for (const char* name : {"1zaaB.pdb", "1zaaB_complete.pdb", "1zaaB_complete.rebuilt.pdb",
                             "1zaaB_complete_Tupex.pdb", "1zaaB_align.pir", "1zaaB.txt", "1zaaB_tmp.pdb",
                             "1zaaB.pdb.part", "tmp2.pdb.part", "qova.record.part"})
        rows.push_back({std::string("the user's ") + name, "zinc_finger", users_files({name}), in_as_out,
                        qova::kRunFailed,
                        {"the output folder holds <in>" + std::string(name) + ", and the run writes a file of that name" +
                         left + move},
                        ""});
    for (const char* folder : {"1zaaB_temp", "1zaaB_temp_cut", "1zaaB_temp1", "1zaaB_temp2"})
        rows.push_back({std::string("the user's folder ") + folder, "zinc_finger",
                        users_files({folder + std::string("/1zaaC.atm")}), in_as_out, qova::kRunFailed,
                        {"the output folder holds <in>" + std::string(folder) + "/, and the run makes its folder " +
                         folder + " there" + made + move},
                        ""});
    run_rows(rows);
}

namespace {

// The HIV protease case with only the template 1hiiA, or with both, and 1hiiA's atom
// records changed line by line.
std::function<void(Layout&)> hiv_case(bool both_templates, const AtomEdit& edit)
{
    return [both_templates, edit](Layout& l) {
        if (!both_templates) {
            const auto lines = lines_of(l.in + "1hviA.pir");
            std::string text;
            for (std::size_t n = 0; n < lines.size(); ++n)
                if (n < 5 || n >= 10)
                    text += lines[n] + "\n";
            write_file(l.in + "1hviA.pir", text);
        }
        std::vector<std::string> atoms;
        for (const auto& line : lines_of(l.in + "1hiiA.atm"))
            if (line.rfind("ATOM", 0) == 0)
                atoms.push_back(line);
        std::string text;
        for (const auto& line : edit(atoms))
            text += line + "\n";
        write_file(l.in + "1hiiA.atm", text);
    };
}

AtomEdit without_residues(int first, int last)
{
    return [first, last](const std::vector<std::string>& atoms) {
        std::vector<std::string> out;
        for (const auto& line : atoms)
            if (residue_of(line) < first || residue_of(line) > last)
                out.push_back(line);
        return out;
    };
}

// The coverage line of the division report, one "1" or "0" per target residue.
std::function<void(const Layout&)> covered_as(std::string coverage)
{
    return [coverage](const Layout& l) {
        const auto lines = lines_of(l.out + "1hviA.txt");
        EXPECT_NE(std::find(lines.begin(), lines.end(), coverage), lines.end()) << read_file(l.out + "1hviA.txt");
    };
}

std::string coverage_without(std::size_t first, std::size_t last)
{
    std::string coverage(99, '1');
    for (std::size_t residue = first; residue <= last; ++residue)
        coverage[residue - 1] = '0';
    return coverage;
}

}  // namespace

// A template residue without a usable C-alpha (none, one named as calcium, a residue cut
// to its N atom, or a loop the file lacks) covers no target residue: the model builds it
// as a residue no template covers, and holds every target residue in order. A row that
// leaves out the residues of a loop the file lacks is refused, naming the jump.
TEST(QovaInputRoutes, TemplatesWithMissingAtomsAndLoops)
{
    const std::string file = "the template file <in>1hiiA.atm of 1hiiA";
    const std::string no_alpha_50 = "warning: " + file + " has no C-alpha atom (\" CA \" in columns 13-16) for 1 of the "
                                    "99 residues the alignment pairs with the target, first residue 50; the model "
                                    "takes nothing from it there";
    auto alpha_of_50 = [](const std::function<std::optional<std::string>(const std::string&)>& change) {
        return [change](const std::vector<std::string>& atoms) {
            std::vector<std::string> out;
            for (const auto& line : atoms) {
                const auto changed = is_alpha(line) && residue_of(line) == 50 ? change(line) : line;
                if (changed)
                    out.push_back(*changed);
            }
            return out;
        };
    };
    const auto removed = [](const std::string&) { return std::optional<std::string>(); };
    const auto as_calcium = [](const std::string& line) { return std::optional<std::string>(put(line, 13, "CA  ")); };
    const auto residue_99_as_n = [](const std::vector<std::string>& atoms) {
        std::vector<std::string> out;
        for (const auto& line : atoms)
            if (residue_of(line) != 99 || line.substr(12, 4) == " N  ")
                out.push_back(line);
        return out;
    };
    const std::string row = "PQFSLWKRPVVTAYIEGQPVEVLLDTGADDSIVAGIELGNNYSPKIVGGIGGFINTKEYKNVEIEVLNKKVRATIMTGDTPINIFGRNILTALGMSLNL*";
    const std::vector<Row> rows{
        {"one template, a C-alpha line removed", "hiv_protease", hiv_case(false, alpha_of_50(removed)), kHiv,
         qova::kRunComplete, {no_alpha_50, "the missing sidechain has been built"}, "1hviA",
         covered_as(coverage_without(50, 50))},
        {"one template, a C-alpha written as calcium (\"CA  \" from column 13)", "hiv_protease",
         hiv_case(false, alpha_of_50(as_calcium)), kHiv, qova::kRunComplete,
         {no_alpha_50, "the missing sidechain has been built"}, "1hviA", covered_as(coverage_without(50, 50))},
        {"one template, the last residue cut to its N atom", "hiv_protease", hiv_case(false, residue_99_as_n), kHiv,
         qova::kRunComplete,
         {"warning: " + file + " has no C-alpha atom (\" CA \" in columns 13-16) for 1 of the 99 residues the "
                               "alignment pairs with the target, first residue 99; the model takes nothing from it there",
          "the missing sidechain has been built"},
         "1hviA", covered_as(coverage_without(99, 99))},
        // 1az5A has a gap at residues 48 to 51, so no template covers residue 50.
        {"two templates, a C-alpha line of one removed", "hiv_protease", hiv_case(true, alpha_of_50(removed)), kHiv,
         qova::kRunComplete, {no_alpha_50, "the missing sidechain has been built"}, "1hviA",
         covered_as(coverage_without(50, 50))},
        {"two templates, a C-alpha line of one removed where the other covers it", "hiv_protease",
         hiv_case(true, [](const std::vector<std::string>& atoms) {
             std::vector<std::string> out;
             for (const auto& line : atoms)
                 if (!is_alpha(line) || residue_of(line) != 20)
                     out.push_back(line);
             return out;
         }),
         kHiv, qova::kRunComplete,
         {"warning: " + file + " has no C-alpha atom (\" CA \" in columns 13-16) for 1 of the 99 residues the "
                               "alignment pairs with the target, first residue 20; the model takes nothing from it there",
          "the missing sidechain has been built"},
         "1hviA", covered_as(std::string(99, '1'))},
        {"one template lacking a loop, its row holding the loop's residues", "hiv_protease",
         hiv_case(false, without_residues(40, 45)), kHiv, qova::kRunComplete,
         {"warning: the template file <in>1hiiA.atm has no atoms for 6 of the 99 residues the alignment gives "
          "1hiiA, first residue 40; the model takes nothing from it there",
          "the missing sidechain has been built"},
         "1hviA", covered_as(coverage_without(40, 45))},
        {"one template lacking a loop, its row leaving the loop out", "hiv_protease",
         [&](Layout& l) {
             hiv_case(false, without_residues(40, 45))(l);
             l.edit("1hviA.pir", row, row.substr(0, 39) + "------" + row.substr(45));
         },
         kHiv, qova::kRunFailed,
         {"the template 1hiiA does not match its aligned sequence (file <in>1hiiA.atm, from its start residue 1 on): "
          "45 of 87 residues differ, first at residue 46 (file ILE, alignment G), 47 (file VAL, alignment F), 48 "
          "(file GLY, alignment I), 49 (file GLY, alignment N), 50 (file ILE, alignment T) (up to 3 differences, at "
          "least 3 residues apart and at most one in 10 compared residues, are taken for point mutations); the file's "
          "numbering jumps from 39 to 46 (residues 40 to 45 missing), as where a loop is not resolved: residues take "
          "their places along the aligned sequence by their numbers, so the row must hold a residue code for each "
          "missing residue too, which the model then takes nothing from"},
         ""},
    };
    run_rows(rows);
}

namespace {

// The atom records with the residues of the map written as HETATM records of the residue names it gives.
AtomEdit as_hetatm(const std::map<int, std::string>& names)
{
    return [names](const std::vector<std::string>& atoms) {
        std::vector<std::string> out;
        for (const auto& line : atoms) {
            const auto name = names.find(residue_of(line));
            out.push_back(name == names.end() ? line : "HETATM" + line.substr(6, 11) + name->second + line.substr(20));
        }
        return out;
    };
}

// The alignment's five-line records in the order given (0 for the first).
std::function<void(Layout&)> records_in_order(const std::string& aln, const std::vector<std::size_t>& order)
{
    return [aln, order](Layout& l) {
        const auto lines = lines_of(l.in + aln);
        std::string text;
        for (const std::size_t record : order)
            for (std::size_t n = 5 * record; n < 5 * record + 5; ++n)
                text += lines[n] + "\n";
        write_file(l.in + aln, text);
    };
}

// The template file as an mmCIF file of the same atoms.
std::string as_mmcif(const std::vector<std::string>& atoms)
{
    std::string text = "data_1ZAA\n#\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.label_atom_id\n"
                       "_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n"
                       "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n";
    int serial = 0;
    for (const auto& line : atoms) {
        std::string name = line.substr(12, 4);
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        text += "ATOM   " + std::to_string(++serial) + " " + name + " " + line.substr(17, 3) + " A " +
                std::to_string(residue_of(line)) + " " + line.substr(30, 8) + " " + line.substr(38, 8) + " " +
                line.substr(46, 8) + "\n";
    }
    return text;
}

}  // namespace

// Templates and alignments as other programs write them: what is left out is named as
// what the file holds there, and a refusal names the real fault.
TEST(QovaInputRoutes, MessagesNameWhatTheInputsHold)
{
    const std::string file = "the template file <in>1hiiA.atm";
    const std::string not_read = " qova does not read as amino acids (it reads the modified amino acids of its list, "
                                 "such as MSE, SEP and TPO, as their parents)";
    const std::string not_last = "the alignment's last record; the last is 1az5A (line 11) (alignment <in>1hviA.pir)";
    auto records_before = [](int residue, const std::vector<std::string>& records) -> AtomEdit {
        return [residue, records](const std::vector<std::string>& atoms) {
            std::vector<std::string> out;
            for (const auto& line : atoms) {
                if (residue_of(line) == residue && !out.empty() && residue_of(out.back()) != residue)
                    out.insert(out.end(), records.begin(), records.end());
                out.push_back(line);
            }
            return out;
        };
    };
    auto ter_before = [records_before](int residue) { return records_before(residue, {"TER"}); };
    const std::string no_atoms_from_51 = "warning: " + file + " has no atoms for 49 of the 99 residues the alignment "
                                         "gives 1hiiA, first residue 51; the model takes nothing from it there; ";
    const std::string first_model = ", as only the first model of a template file is read (an END or ENDMDL "
                                    "record inside a chain ends it too)";
    // 1az5A's file holding 1hiiA's chain first, then its own after a TER.
    auto second_chain = [](Layout& l) {
        auto atoms = [&l](const char* name) {
            std::string text;
            for (const auto& line : lines_of(l.in + name))
                if (line.rfind("ATOM", 0) == 0)
                    text += line + "\n";
            return text;
        };
        write_file(l.in + "1az5A.atm", atoms("1hiiA.atm") + "TER\n" + atoms("1az5A.atm") + "END\n");
        l.edit("1hviA.pir", "structureX:1az5A:1: :95: :", "structureX:1az5A:1:B:95:B:");
    };
    // 1hiiA's file holding the chain twice, TER between, the first with columns 71-76 as
    // given (a segment id in 73-76, none when blank, or a docking charge), and its
    // structure line naming chain B.
    auto two_chains = [](const std::string& first_columns_71_76) {
        return [first_columns_71_76](Layout& l) {
            std::string first, second;
            for (const auto& line : lines_of(l.in + "1hiiA.atm"))
                if (line.rfind("ATOM", 0) == 0) {
                    first += line.substr(0, 70) + first_columns_71_76 + line.substr(76) + "\n";
                    second += line + "\n";
                }
            write_file(l.in + "1hiiA.atm", first + "TER\n" + second + "END\n");
            l.edit("1hviA.pir", "structureX:1hiiA:1: :99: :", "structureX:1hiiA:1:B:99:B:");
        };
    };
    const std::string longest = "1zaaC" + std::string(95, 'x');
    // Both zinc finger templates 1zaaC's record under one identifier.
    auto one_identifier_twice = [](const std::string& id) {
        return [id](Layout& l) {
            if (id.size() < 5)
                fs::copy_file(l.in + "1zaaC.atm", l.in + id + ".atm");
            l.edit("1zaaB.pir", ">P1;1zaaC", ">P1;" + id);
            l.edit("1zaaB.pir", ">P1;2drpF", ">P1;" + id);
            l.edit("1zaaB.pir", "structureX:2drpF:1: :29:", "structureX:1zaaC:1: :26:");
            l.edit("1zaaB.pir", "NVKVYPCPFCFKEFTRKDNMTAHVKIIHK---*", "---PFACDICGRKFARSDERKRHTK-IHLR--*");
        };
    };
    auto identifiers_written = [](const std::vector<std::string>& expected) {
        return [expected](const Layout& l) {
            std::vector<std::string> written;
            for (const auto& line : lines_of(l.out + "1zaaB_temp/1zaaB.pir"))
                if (line.rfind(">P1;", 0) == 0)
                    written.push_back(line.substr(4));
            EXPECT_EQ(written, expected);
        };
    };
    const std::vector<Row> rows{
        {"a modified residue outside qova's list as HETATM", "hiv_protease", hiv_case(false, as_hetatm({{28, "ABA"}})),
         kHiv, qova::kRunComplete,
         {"warning: " + file + " of 1hiiA: residue 28 (ABA, line 216) is a HETATM residue that qova does not read as "
          "an amino acid (it reads the modified amino acids of its list, such as MSE, SEP and TPO, as their "
          "parents); the model takes nothing from it there",
          "the missing sidechain has been built"},
         "1hviA", covered_as(coverage_without(28, 28))},
        {"three HETATM residues outside qova's list", "hiv_protease",
         hiv_case(false, as_hetatm({{28, "AIB"}, {30, "DAL"}, {40, "UNK"}})), kHiv, qova::kRunComplete,
         {"warning: " + file + " of 1hiiA: 3 residues, 28 (AIB, line 216), 30 (DAL, line 229), 40 (UNK, line 296), "
          "are HETATM residues that" + not_read + "; the model takes nothing from them there"},
         "1hviA"},
        {"a TER inside the chain", "hiv_protease", hiv_case(false, ter_before(51)), kHiv, qova::kRunComplete,
         {"warning: " + file + " has no atoms for 49 of the 99 residues the alignment gives 1hiiA, first residue 51; "
          "the model takes nothing from it there; the file is read up to its line 377, a TER record, as only the "
          "first chain of a template file is read (a TER inside a chain ends it too)"},
         "1hviA", covered_as(coverage_without(51, 99))},
        {"an END inside the chain (two files joined)", "hiv_protease", hiv_case(false, records_before(51, {"END"})),
         kHiv, qova::kRunComplete,
         {no_atoms_from_51 + "the file is read up to its line 377, an END record" + first_model},
         "1hviA", covered_as(coverage_without(51, 99))},
        {"an ENDMDL inside the chain", "hiv_protease", hiv_case(false, records_before(51, {"ENDMDL"})), kHiv,
         qova::kRunComplete, {no_atoms_from_51 + "the file is read up to its line 377, an ENDMDL record" + first_model},
         "1hviA"},
        {"a TER and an END inside the chain (two files joined)", "hiv_protease",
         hiv_case(false, records_before(51, {"TER", "END"})), kHiv, qova::kRunComplete,
         {no_atoms_from_51 + "the file is read up to its line 378, an END record" + first_model}, "1hviA"},
        {"the target's record first", "hiv_protease", records_in_order("1hviA.pir", {2, 0, 1}), kHiv,
         qova::kRunFailed, {"the target's record 1hviA (line 1) must be " + not_last}, ""},
        {"the target's record in the middle", "hiv_protease", records_in_order("1hviA.pir", {0, 2, 1}), kHiv,
         qova::kRunFailed, {"the target's record 1hviA (line 6) must be " + not_last}, ""},
        {"blanks after an identifier and an aligned sequence", "hiv_protease",
         [](Layout& l) {
             l.edit("1hviA.pir", ">P1;1hiiA\n", ">P1;1hiiA \n");
             l.edit("1hviA.pir", "SLNL*\n", "SLNL* \t\n");
         },
         kHiv, qova::kRunComplete, {"the missing sidechain has been built"}, "1hviA"},
        {"the structure line naming the second chain of the file", "hiv_protease", second_chain, kHiv,
         qova::kRunFailed,
         {"the template 1az5A does not match its aligned sequence (file <in>1az5A.atm, from its start residue 1 on): "
          "50 of 95 residues differ, first at residue 4 (file SER, alignment H), 14 (file TYR, alignment H), 34 "
          "(file ALA, alignment T), 40 (file ASN, alignment P), 41 (file ASN, alignment H) (up to 3 differences, at "
          "least 3 residues apart and at most one in 10 compared residues, are taken for point mutations); the "
          "structure line of the template 1az5A (line 8) names chain B, but only the first chain of a template file "
          "is read: <in>1az5A.atm is read up to its line 756, a TER record"},
         ""},
        {"the structure line naming chain B of a file whose first chain is unnamed", "hiv_protease",
         two_chains("      "), kHiv, qova::kRunFailed,
         {"the structure line of the template 1hiiA (line 3) names chain B, but only the first chain of a template "
          "file is read: <in>1hiiA.atm is read up to its line 756, a TER record; the file's first chain is unnamed "
          "(no segment id), so taken for chain A: give chain B as a template file of its own"},
         ""},
        // A docking charge across columns 71-76 is no segment id, as Tupex4 reads it (it was
        // taken for the segment 0.52).
        {"the structure line naming chain B of a file whose first chain has docking charges", "hiv_protease",
         two_chains("-0.520"), kHiv, qova::kRunFailed,
         {"the structure line of the template 1hiiA (line 3) names chain B, but only the first chain of a template "
          "file is read: <in>1hiiA.atm is read up to its line 756, a TER record; the file's first chain is unnamed "
          "(no segment id), so taken for chain A: give chain B as a template file of its own"},
         ""},
        {"the structure line naming chain B, the file's first chain by its segment id", "hiv_protease",
         two_chains("  B   "), kHiv, qova::kRunComplete,
         {"warning: the structure line of the template 1hiiA (line 3) names chain B, but only the first chain of a "
          "template file is read: <in>1hiiA.atm is read up to its line 756, a TER record, and what follows is left "
          "out"},
         "1hviA"},
        {"the longest identifier for two records", "zinc_finger", one_identifier_twice(longest), kZinc,
         qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB",
         identifiers_written({longest, longest.substr(0, 99) + "1", "1zaaB"})},
        {"a four-character identifier for two records", "zinc_finger", one_identifier_twice("1zaa"), kZinc,
         qova::kRunComplete, {"the missing sidechain has been built"}, "1zaaB",
         identifiers_written({"1zaa", "1zaa1", "1zaaB"})},
        {"an mmCIF template", "zinc_finger",
         [](Layout& l) {
             std::vector<std::string> atoms;
             for (const auto& line : lines_of(l.in + "1zaaC.atm"))
                 if (line.rfind("ATOM", 0) == 0)
                     atoms.push_back(line);
             write_file(l.in + "1zaaC.atm", as_mmcif(atoms));
         },
         kZinc, qova::kRunFailed,
         {"the template file <in>1zaaC.atm of 1zaaC cannot be used: it is an mmCIF file (its line 1 begins with "
          "\"data_\"), and template files are PDB files, with atom records in fixed columns: convert it to PDB "
          "format"},
         ""},
    };
    run_rows(rows);
}
