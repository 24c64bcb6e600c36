/*
 * Splits the target into domains according to which templates cover which positions. The method
 * divide reads the alignment into records and marks the covered positions, Divider walks the
 * target once and opens and closes domains, and then neighbours sharing a template are merged and
 * uncovered stretches are attached. Regions, template ids and aligned texts live in three parallel
 * lists of the shared tables, so an index names the same domain in each once the walk has ended.
 * Entries are appended without clearing, so divide needs those tables empty.
 */
#include "DomainDivision.h"

#include "Coordinates.h"
#include "FileSystem.h"
#include "Identifiers.h"
#include "ResidueTables.h"
#include "Tables.h"
#include "TextInput.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace qova {

namespace {

// Used where a record's comment line yields no e-value.
constexpr double kDefaultEvalue = 0.001;
constexpr int kLongestInnerGap = 14;  // longer uncovered runs become gap domains

// An uncovered stretch is stored as a domain with one empty id, which gives it a place in the
// three parallel lists until it is attached.
bool is_gap_domain(const std::vector<std::string>& domain_temps)
{
    return domain_temps.size() == 1 && domain_temps[0].empty();
}

struct AlignmentRecords {
    std::vector<std::string> ids;        // in file order, the target's last
    std::vector<std::string> sequences;  // without trailing "*"
};

std::string without_trailing_stars(std::string text)
{
    while (!text.empty() && text.back() == '*')
        text.pop_back();
    return text;
}

// Builds the domains of the tables from the coverage of the templates.
class Divider {
public:
    // The last record is the target, so one id fewer counts as templates. The records must not be
    // empty, or the subtraction wraps round.
    Divider(const AlignmentRecords& records, ModelTables& t)
        : records_(records), t_(t), templates_(records.ids.size() - 1), length_(t.target_seq.size()) {}

    // Both steps return a position beyond k, so the walk ends.
    void run()
    {
        std::size_t k = 0;
        while (k < length_) {
            if (!t_.covered[k])
                k = pass_uncovered(k);
            else
                k = take_covered(k);
        }
    }

private:
    // A sequence that ends before position k counts as having a gap there.
    bool has_residue(std::size_t tmpl, std::size_t k) const
    {
        const std::string& seq = records_.sequences[tmpl];
        return k < seq.size() && seq[k] != '-';
    }

    std::vector<std::string> templates_at(std::size_t k) const
    {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < templates_; ++i)
            if (has_residue(i, k))
                ids.push_back(records_.ids[i]);
        return ids;
    }

    // The id must be one of the records, so callers must not pass the empty id of a gap domain.
    const std::string& sequence_of(const std::string& id) const
    {
        const auto at = std::find(records_.ids.begin(), records_.ids.end(), id);
        return records_.sequences[static_cast<std::size_t>(at - records_.ids.begin())];
    }

    bool open_domain_is_real() const { return !t_.temps.empty() && !is_gap_domain(t_.temps.back()); }

    // Adds the region from start_ to e, both included, and the aligned texts. The ids were stored
    // when the domain was opened, so until this call the list of ids is one entry longer than the
    // other two. Texts are padded with gaps to the full length of the region.
    void close_open_domain(long long e)
    {
        std::vector<std::string> texts;
        for (const auto& id : t_.temps.back()) {
            const std::string& seq = sequence_of(id);
            std::string text;
            for (long long i = start_; i <= e; ++i)
                text += static_cast<std::size_t>(i) < seq.size() ? seq[static_cast<std::size_t>(i)] : '-';
            texts.push_back(text);
        }
        t_.domain_regions.push_back({static_cast<int>(start_), static_cast<int>(e)});
        t_.aligned_seq.push_back(texts);
    }

    // A run of up to 14 positions inside the target leaves the open domain as it is. With 15
    // uncovered positions 50 to 64, the domain closes at 49, a gap domain takes 50 to 64 and the
    // next start is 65. A short run at the end of the target stays in the open domain.
    std::size_t pass_uncovered(std::size_t k)
    {
        std::size_t j = k + 1;
        while (j < length_ && !t_.covered[j])
            ++j;
        const bool long_run = j - k > kLongestInnerGap;
        if (long_run || j == length_) {
            // The domain stops before a long run, but takes in a short run that reaches the end.
            const std::size_t e = long_run ? k : j;
            if (open_domain_is_real())
                close_open_domain(static_cast<long long>(e) - 1);
        }
        if (long_run) {
            t_.domain_regions.push_back({static_cast<int>(k), static_cast<int>(j) - 1});
            t_.temps.push_back({std::string()});
            t_.aligned_seq.push_back({std::string()});
            start_ = static_cast<long long>(j);
        }
        return j;
    }

    // A position belongs to the open domain when it shares a template with it. The open list grows
    // as templates join, so A, then A with B, then B alone stay one domain.
    std::size_t take_covered(std::size_t k)
    {
        const auto here = templates_at(k);
        if (t_.temps.empty()) {
            t_.temps.push_back(here);
        } else {
            auto& open = t_.temps.back();
            const bool shares = std::any_of(here.begin(), here.end(), [&](const std::string& id) {
                return std::find(open.begin(), open.end(), id) != open.end();
            });
            if (shares) {
                for (const auto& id : here)
                    if (std::find(open.begin(), open.end(), id) == open.end())
                        open.push_back(id);
            } else {
                // A gap domain was given its region and text when it was added, so closing it
                // again would put the lists out of step.
                if (!is_gap_domain(open))
                    close_open_domain(static_cast<long long>(k) - 1);
                start_ = static_cast<long long>(k);
                t_.temps.push_back(here);
            }
        }
        // Nothing follows the last position, so the domain is closed here; its list was opened or
        // extended just above and is not a gap domain.
        if (k == length_ - 1)
            close_open_domain(static_cast<long long>(length_) - 1);
        return k + 1;
    }

    const AlignmentRecords& records_;
    ModelTables& t_;
    std::size_t templates_;
    std::size_t length_;
    long long start_ = 0;
};

int region_length(const std::array<int, 2>& region)
{
    return region[1] - region[0] + 1;
}

void remove_domain(ModelTables& t, std::size_t d)
{
    t.domain_regions.erase(t.domain_regions.begin() + static_cast<long>(d));
    t.temps.erase(t.temps.begin() + static_cast<long>(d));
    t.aligned_seq.erase(t.aligned_seq.begin() + static_cast<long>(d));
}

// Appends domain d to p, where p is d - 1, or d - 2 with a gap domain between them. With lengths
// of 40, 20 for the gap and 30, each text ends up 90 long: a shared template gets its two parts
// joined by 20 gaps, one known only to p gets 50 gaps behind, and one known only to d gets 60 in
// front.
void merge_domain_into(ModelTables& t, std::size_t d, std::size_t p)
{
    // The lengths are taken before the region of p is extended, or lp would include the added
    // part.
    const int lp = region_length(t.domain_regions[p]);
    const int ld = region_length(t.domain_regions[d]);
    const int lg = p + 2 == d ? region_length(t.domain_regions[d - 1]) : 0;
    t.domain_regions[p][1] = t.domain_regions[d][1];

    const auto& d_ids = t.temps[d];
    auto& p_ids = t.temps[p];
    auto& p_texts = t.aligned_seq[p];
    const std::size_t p_count = p_ids.size();
    for (std::size_t i = 0; i < p_count; ++i) {
        const auto at = std::find(d_ids.begin(), d_ids.end(), p_ids[i]);
        if (at != d_ids.end())
            p_texts[i] += std::string(static_cast<std::size_t>(lg), '-') +
                          t.aligned_seq[d][static_cast<std::size_t>(at - d_ids.begin())];
        else
            p_texts[i] += std::string(static_cast<std::size_t>(lg + ld), '-');
    }
    for (std::size_t i = 0; i < d_ids.size(); ++i) {
        if (std::find(p_ids.begin(), p_ids.end(), d_ids[i]) != p_ids.end())
            continue;
        p_ids.push_back(d_ids[i]);
        p_texts.push_back(std::string(static_cast<std::size_t>(lp + lg), '-') + t.aligned_seq[d][i]);
    }
    // The later index goes first so that d - 1 is still right; p lies before both and keeps its
    // place.
    remove_domain(t, d);
    if (p + 2 == d)
        remove_domain(t, d - 1);
}

bool share_a_template(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return std::any_of(a.begin(), a.end(),
                       [&](const std::string& id) { return std::find(b.begin(), b.end(), id) != b.end(); });
}

// Joins domains that share a template across at most one gap domain, from the last one back.
void merge_across_gaps(ModelTables& t)
{
    // Without domains the index starts at 0, as subtracting one would wrap round.
    std::size_t d = t.temps.size() > 0 ? t.temps.size() - 1 : 0;
    while (d >= 1) {
        if (is_gap_domain(t.temps[d])) {
            --d;
            continue;
        }
        std::size_t p;
        // Direct neighbours can share a template too: after A alone and then B alone, a position
        // with both adds A to the second domain.
        if (!is_gap_domain(t.temps[d - 1]))
            p = d - 1;
        else if (d >= 2 && !is_gap_domain(t.temps[d - 2]))
            p = d - 2;
        else {
            --d;
            continue;
        }
        if (share_a_template(t.temps[p], t.temps[d])) {
            merge_domain_into(t, d, p);
            // The merged domain is tried again against those before it, since it may now share a
            // template with them.
            d = p;
        } else {
            --d;
        }
    }
}

// Attaches every gap domain to the domain before it (after it at the start).
// A gap domain without any neighbour is dropped: such a target has no domain to model.
void attach_gap_domains(ModelTables& t)
{
    // Going backwards keeps the lower indices valid while domains are removed.
    for (std::size_t d = t.temps.size(); d-- > 0;) {
        if (!is_gap_domain(t.temps[d]))
            continue;
        const int lg = region_length(t.domain_regions[d]);
        const std::string dashes(static_cast<std::size_t>(lg), '-');
        // For a region 0-39 followed by a gap 40-59, the region becomes 0-59 and each text gains
        // 20 gaps, so texts and region keep the same length.
        if (d > 0) {
            t.domain_regions[d - 1][1] = t.domain_regions[d][1];
            for (auto& text : t.aligned_seq[d - 1])
                text += dashes;
        } else if (t.temps.size() > 1) {
            t.domain_regions[1][0] = t.domain_regions[0][0];
            for (auto& text : t.aligned_seq[1])
                text = dashes + text;
        }
        remove_domain(t, d);
    }
}

// The regions are written as stored, counted from 0 with both ends included.
void write_domains(std::ostringstream& out, const ModelTables& t)
{
    for (std::size_t d = 0; d < t.domain_regions.size(); ++d) {
        out << t.domain_regions[d][0] << '-' << t.domain_regions[d][1] << '\n';
        for (std::size_t i = 0; i < t.temps[d].size(); ++i)
            out << t.temps[d][i] << ' ' << t.aligned_seq[d][i] << '\n';
        out << '\n';
    }
    out << '\n';
}

}  // namespace

// Returns the text after the third tab that follows the equals sign: in "(original info = a, b, c,
// 1e-5" with tabs for the commas and no blanks after them, that is "1e-5". Nothing is returned
// when a landmark is missing.
std::optional<std::string> comment_evalue_field(const std::string& comment)
{
    static const std::string marker = "(original info";
    constexpr auto none = std::string::npos;
    std::size_t p = 0;
    // In such a comment the first marker is skipped and the second one is used.
    if (starts_with(comment, "C;template")) {
        p = comment.find(marker);
        if (p == none)
            return std::nullopt;
    }
    p = comment.find(marker, p + 1);
    if (p == none)
        return std::nullopt;
    p = comment.find('=', p);
    if (p == none)
        return std::nullopt;
    p = comment.find('\t', p + 2);
    // The test for none matters: adding 1 to it would wrap to 0 and restart the search at the
    // beginning of the line.
    for (int step = 0; step < 2 && p != none; ++step)
        p = comment.find('\t', p + 1);
    if (p == none)
        return std::nullopt;
    // The field may be the last on the line; it then runs to the end.
    const std::size_t end = comment.find('\t', p + 1);
    return comment.substr(p + 1, end == none ? none : end - p - 1);
}

double comment_evalue(const std::string& comment)
{
    const auto field = comment_evalue_field(comment);
    return field ? leading_double(*field) : kDefaultEvalue;
}

int divide_domains::blosum_matrix_element(int i, int j)
{
    // The qualified name reaches the free function; without it the member would call itself.
    return qova::blosum_matrix_element(i, j);
}

int divide_domains::residuepairs_comparison_score(char a, char b)
{
    return qova::residuepairs_comparison_score(a, b);
}

float divide_domains::rndup(float x)
{
    return qova::rndup(x);
}

// Returns 0 when the alignment cannot be read or an id is refused, both before any domain is made,
// and 1 otherwise.
int divide_domains::divide(std::string output_dir, std::string targetID, std::string /*temp1_dir*/,
                           std::string alignment)
{
    const auto lines = read_lines(alignment);
    if (!lines) {
        std::cout << "cannot open the alignment file\n";
        return 0;
    }
    std::size_t id_lines = 0;
    for (std::size_t n = 1; n <= lines->size(); ++n)
        id_lines += n % 5 == 2;
    // The signed type lets a file without id lines print -1 instead of a huge number.
    std::cout << "No. of templates: " << static_cast<long long>(id_lines) - 1 << '\n';

    ModelTables& t = tables();
    AlignmentRecords records;
    double current_evalue = kDefaultEvalue;
    for (std::size_t n = 1; n <= lines->size(); ++n) {
        const std::string& line = (*lines)[n - 1];
        if (n % 5 == 1) {
            // The comment comes before the id in a record, so its e-value is held until the next
            // line.
            current_evalue = starts_with(line, "C;query_length") ? kDefaultEvalue : comment_evalue(line);
        } else if (n % 5 == 2) {
            const std::string id = from_column(line, 5);
            // Ids later become parts of file names such as those of the templates, so a refused
            // one ends the division.
            if (refuse_unsafe_identifier(id))
                return 0;
            records.ids.push_back(id);
            if (id != targetID) {
                t.evalue[id] = current_evalue;
                std::cout << "evalue " << id << ": " << current_evalue << '\n';
            }
        } else if (n % 5 == 4) {
            records.sequences.push_back(without_trailing_stars(line));
            // Overwritten by each record, so the last sequence, the target's, stays.
            t.target_seq = records.sequences.back();
        }
    }
    // A record cut short at the end of the file has no sequence line.
    records.ids.resize(records.sequences.size());
    const std::size_t length = t.target_seq.size();
    std::cout << "No. of residues: " << length << '\n';
    std::cout << "get template sequences\n";

    const std::size_t templates = records.ids.empty() ? 0 : records.ids.size() - 1;
    // The target's own record is left out; it would make its residues count as covered.
    for (std::size_t k = 0; k < length; ++k) {
        bool any = false;
        for (std::size_t i = 0; i < templates && !any; ++i)
            any = k < records.sequences[i].size() && records.sequences[i][k] != '-';
        t.covered.push_back(any);
    }
    std::cout << "get covered status\n";

    // Divider subtracts one from the number of ids and so needs at least one record.
    if (!records.ids.empty())
        Divider(records, t).run();

    std::ostringstream out;
    for (std::size_t i = 0; i < templates; ++i)
        out << records.ids[i] << '\n' << records.sequences[i] << '\n';
    out << '\n';
    for (std::size_t k = 0; k < length; ++k)
        out << (t.covered[k] ? '1' : '0');
    out << "\n\n";

    merge_across_gaps(t);
    // Afterwards no gap domain is left, and if any domain remains, the regions together span the
    // whole target.
    attach_gap_domains(t);
    write_domains(out, t);
    write_text(output_dir + "/" + targetID + ".txt", out.str());
    return 1;
}

}  // namespace qova
