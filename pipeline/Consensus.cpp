/*
 * Turns the templates of a domain into one C-alpha model, with build_consensus running the passes
 * in a fixed order. The first passes hand data on through the files of the superposed folder:
 * superpose writes them, mask_templates rewrites some of them without the covered residues, and
 * read_superposed loads what is left into the ConsensusTable. The later passes work on that table:
 * average_positions runs before drop_outliers and again after it, so that the written model and
 * the deviations rest on the templates that remain. Masking also changes the aligned texts that
 * the job points to.
 */
#include "Consensus.h"

#include "Coordinates.h"
#include "FileSystem.h"
#include "ModelAtoms.h"
#include "ResidueTables.h"
#include "TmScoreOutput.h"
#include "TmScoreRun.h"
#include "TextInput.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace qova {

namespace {

// A position counts when both texts hold a letter there; positions beyond the end of the shorter
// text do not count. For "AC-D" and "A-GD" the result is 2, from positions 0 and 3.
std::size_t shared_positions(const std::string& a, const std::string& b)
{
    std::size_t count = 0;
    for (std::size_t p = 0; p < a.size() && p < b.size(); ++p)
        count += a[p] != '-' && b[p] != '-';
    return count;
}

std::size_t residues_of(const std::string& aligned)
{
    std::size_t count = 0;
    for (const char c : aligned)
        count += c != '-';
    return count;
}

// The message for an unreadable file is printed here, so the callers just return false.
std::optional<std::string> text_of(const std::string& path)
{
    std::string text;
    if (!read_whole(path, text)) {
        std::cout << "cannot open the structure\n";
        return std::nullopt;
    }
    return text;
}

// Writes the superposed atoms of a TMscore run as the template's superposed structure.
bool write_superposed(const DomainJob& job, const std::string& id, const TmScoreRun& run)
{
    // Stopping here keeps an atomless file from being written and then used as the reference of a
    // later template.
    if (run.superposition.empty()) {
        std::cout << "cannot open the temp file\n";
        return false;
    }
    write_lines(job.superposed_folder() + "/" + id + ".atm", superposed_atoms(run.superposition));
    return true;
}

// Template i stays in its own frame: it is superposed onto itself.
bool keep_own_frame(const DomainJob& job, const std::string& id)
{
    const auto own = text_of(job.templates_folder() + "/" + id + ".atm");
    return own && write_superposed(job, id, run_tmscore(job.tmscore(), job.folder + "/", *own, *own, true, false));
}

// Places every template in the frame of the centre, each onto a placed reference.
bool superpose(const DomainJob& job, const TmTable& tm)
{
    const auto& ids = *job.ids;
    const auto& aligned = *job.aligned;
    const std::size_t n = ids.size();
    const std::size_t centre = choose_centre(tm);
    std::cout << "The center: " << ids[centre] << '\n';
    // Holds the templates that already have a file in the superposed folder whenever
    // choose_reference is asked. The centre's file is an unchanged copy, so its frame becomes the
    // common one.
    std::set<std::size_t> placed{centre};
    copy_file(job.templates_folder() + "/" + ids[centre] + ".atm",
              job.superposed_folder() + "/" + ids[centre] + ".atm");

    while (placed.size() < n) {
        bool placed_any = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (placed.count(i))
                continue;
            // A template without a reference is passed over for now; it may find one in a later
            // scan, once a template it overlaps has been placed.
            const auto reference = choose_reference(i, placed, tm, ids, aligned);
            if (!reference)
                continue;
            placed.insert(i);
            placed_any = true;
            const std::string& id = ids[i];
            const auto moving = text_of(job.templates_folder() + "/" + id + ".atm");
            const auto fixed = text_of(job.superposed_folder() + "/" + ids[*reference] + ".atm");
            if (!moving || !fixed)
                return false;
            const TmScoreRun run = run_tmscore(job.tmscore(), job.folder + "/", *moving, *fixed, true, true);
            // This can happen although a reference was chosen, because choose_reference takes a
            // best partner without counting shared positions. The template then counts as placed
            // in its own frame and the scan goes on.
            if (reports_no_common_residues(run.report)) {
                if (!keep_own_frame(job, id))
                    return false;
                continue;
            }
            if (!write_superposed(job, id, run))
                return false;
            std::cout << id << " has been superimposed\n";
            break;  // a new scan from the first template
        }
        if (placed_any)
            continue;
        // No unplaced template shares a position with a placed one: each stays in its own frame.
        for (std::size_t i = 0; i < n; ++i) {
            if (placed.count(i))
                continue;
            std::cout << ids[i] << " has no reference template and keeps its own frame\n";
            // Marking the leftovers as placed is what ends the outer loop.
            placed.insert(i);
            if (!keep_own_frame(job, ids[i]))
                return false;
        }
    }
    std::cout << "Superimposing templates is done\n";
    return true;
}

bool mask_templates(const DomainJob& job, const TmTable& tm, const WeightList& order)
{
    auto& aligned = *job.aligned;
    const auto best = static_cast<std::size_t>(order[0].first);
    for (std::size_t r = 1; r < order.size(); ++r) {
        const auto t = static_cast<std::size_t>(order[r].first);
        if (!(tm.score(t, best) < 0.75f))
            continue;
        const auto masked = mask_covered_positions(aligned, order, r);
        std::vector<bool> hidden(job.length(), false);
        for (const auto p : masked)
            hidden[p] = true;
        const std::string file = job.superposed_folder() + "/" + (*job.ids)[t] + ".atm";
        const auto lines = read_lines(file);
        if (!lines) {
            std::cout << "cannot open the structure\n";
            return false;
        }
        std::vector<std::string> kept;
        for (const auto& line : *lines) {
            // Residue numbers count from 1 along the target, while job.s is a start counted from
            // 0. With s = 100, residue 101 is position 0 and residue 100 gives -1; the signed type
            // keeps such a value negative instead of wrapping round.
            const long long p = static_cast<long long>(atom_residue(line)) - job.s - 1;
            const bool inside = p >= 0 && p < static_cast<long long>(job.length());
            // Lines that are not atom records and atoms outside the domain are kept. `inside` is
            // tested before `hidden` is indexed.
            if (line.size() >= 5 && is_atom_record(line) && inside && hidden[static_cast<std::size_t>(p)])
                continue;
            kept.push_back(line);
        }
        write_lines(file, kept);
    }
    return true;
}

bool read_superposed(const DomainJob& job, ConsensusTable& table)
{
    for (std::size_t t = 0; t < job.ids->size(); ++t) {
        const auto lines = read_lines(job.superposed_folder() + "/" + (*job.ids)[t] + ".atm");
        if (!lines) {
            std::cout << "cannot open the template structure\n";
            return false;
        }
        for (const auto& line : *lines) {
            if (!is_alpha_carbon(line))
                continue;
            const long long p = static_cast<long long>(atom_residue(line)) - job.s - 1;
            if (p < 0 || p >= static_cast<long long>(job.length()))
                continue;  // outside the domain
            const Position at = atom_position(line);
            // If a residue has several C-alpha lines, the last one in the file stands.
            table.rows[static_cast<std::size_t>(p)][t] = {at.x, at.y, at.z, 1.0f, 0.0f};
        }
    }
    return true;
}

// Runs after masking, so the counts are the residues each template still provides. The list is
// printed in template order and once more after sorting.
void list_coverage(const std::vector<std::string>& ids, const std::vector<std::string>& aligned)
{
    std::vector<std::pair<std::string, std::size_t>> coverage;
    for (std::size_t t = 0; t < ids.size(); ++t)
        coverage.emplace_back(ids[t], residues_of(aligned[t]));
    for (const auto& [id, count] : coverage)
        std::cout << id << ": " << count << '\n';
    exchange_sort_descending(coverage);
    for (const auto& [id, count] : coverage)
        std::cout << id << ": " << count << '\n';
}

// Writes fixed columns: with a residue name of three letters, the residue number ends in column 26
// and the coordinates begin in column 31.
void write_model(const DomainJob& job, const ConsensusTable& table)
{
    std::ostringstream out;
    const std::size_t n = table.templates();
    for (std::size_t p = 0; p < table.rows.size(); ++p) {
        // A position without a present template gets no atom, so the residue numbers of the model
        // can jump.
        if (table.counts[p] <= 0)
            continue;
        const long long number = job.s + static_cast<long long>(p) + 1;
        const std::size_t at = static_cast<std::size_t>(job.s) + p;
        const char letter = at < job.target_sequence.size() ? job.target_sequence[at] : 'X';
        const point1& c = table.rows[p][n];
        out << "ATOM" << std::setw(7) << number << "  CA  " << residue_name_transfer(letter) << "  " << std::setw(4)
            << number << "    " << coordinate_fields({c.x, c.y, c.z}) << "  1.00  0.00              \n";
    }
    write_text(job.model("_complete_unfixed1.pdb"), out.str());
    // This second file is the one build_from_templates later moves into place as the domain's
    // model.
    copy_file(job.model("_complete_unfixed1.pdb"), job.model("_complete_unfixed3.pdb"));
}

}  // namespace

// Starting at 0 and comparing with >= means that a table whose row sums are all 0 still yields a
// centre, the last template.
std::size_t choose_centre(const TmTable& tm)
{
    std::size_t centre = 0;
    float best = 0.0f;
    for (std::size_t t = 0; t < tm.size(); ++t)
        if (tm.row_sum(t) >= best) {
            centre = t;
            best = tm.row_sum(t);
        }
    return centre;
}

// The partner is returned as soon as it is met, even when another placed template shares more
// positions. The set is walked in ascending index order and the comparison is strict, so the
// lowest index wins among equal counts. Because `most` starts at 0, a template sharing no position
// gets no reference, which superpose treats as "not yet".
std::optional<std::size_t> choose_reference(std::size_t i, const std::set<std::size_t>& placed, const TmTable& tm,
                                            const std::vector<std::string>& ids,
                                            const std::vector<std::string>& aligned)
{
    std::optional<std::size_t> reference;
    std::size_t most = 0;
    for (const std::size_t p : placed) {
        if (tm.partners[i] == ids[p])
            return p;
        const std::size_t shared = shared_positions(aligned[i], aligned[p]);
        if (shared > most) {
            most = shared;
            reference = p;
        }
    }
    return reference;
}

// The better texts may have been masked themselves, which loses no coverage: a letter leaves a
// text only where a still better template holds one, so the first template to cover a position
// keeps it. With "AC--" ahead of "-CD-", position 1 is masked and "--D-" remains.
std::vector<std::size_t> mask_covered_positions(std::vector<std::string>& aligned, const WeightList& order,
                                                std::size_t rank)
{
    const auto t = static_cast<std::size_t>(order[rank].first);
    std::vector<std::size_t> masked;
    for (std::size_t p = 0; p < aligned[t].size(); ++p) {
        if (aligned[t][p] == '-')
            continue;
        for (std::size_t r = 0; r < rank; ++r) {
            const std::string& better = aligned[static_cast<std::size_t>(order[r].first)];
            if (p < better.size() && better[p] != '-') {
                masked.push_back(p);
                break;
            }
        }
    }
    for (const auto p : masked)
        aligned[t][p] = '-';
    return masked;
}

// For x values 0 with weight 3 and 4 with weight 1, the consensus is 4 / 4 = 1, the distances are
// 1 and 3, and the deviation is 2: the position is weighted, the deviation is a plain mean. A
// position with no present template keeps its earlier consensus and deviation.
void average_positions(ConsensusTable& table, const std::vector<float>& weights)
{
    const std::size_t n = table.templates();
    for (std::size_t p = 0; p < table.rows.size(); ++p) {
        auto& row = table.rows[p];
        int count = 0;
        for (std::size_t t = 0; t < n; ++t)
            count += row[t].status == 1.0f;
        table.counts[p] = count;
        if (count <= 0)
            continue;
        float sx = 0, sy = 0, sz = 0, sw = 0;
        for (std::size_t t = 0; t < n; ++t) {
            if (row[t].status != 1.0f)
                continue;
            sx += weights[t] * row[t].x;
            sy += weights[t] * row[t].y;
            sz += weights[t] * row[t].z;
            sw += weights[t];
        }
        row[n].x = sx / sw;
        row[n].y = sy / sw;
        row[n].z = sz / sw;
        float total = 0;
        for (std::size_t t = 0; t < n; ++t) {
            if (row[t].status != 1.0f)
                continue;
            row[t].distance = distance({row[t].x, row[t].y, row[t].z}, {row[n].x, row[n].y, row[n].z});
            total += row[t].distance;
        }
        table.deviations[p] = total / static_cast<float>(count);
    }
    std::cout << "Calculating distance is done\n";
}

// Measures against the best present template, not against the mean, which outliers would pull
// towards themselves. `order` must run from best to worst, as the first present entry is taken.
// That template is not dropped, so at least one remains.
void drop_outliers(ConsensusTable& table, const WeightList& order)
{
    for (std::size_t p = 0; p < table.rows.size(); ++p) {
        if (table.counts[p] <= 1)
            continue;
        auto& row = table.rows[p];
        std::size_t best = 0;
        for (const auto& entry : order)
            if (row[static_cast<std::size_t>(entry.first)].status == 1.0f) {
                best = static_cast<std::size_t>(entry.first);
                break;
            }
        const Position anchor{row[best].x, row[best].y, row[best].z};
        // Fixed before the loop because the count falls as templates are dropped. Of two templates
        // the weaker one goes whatever its distance, so the position takes the better one's
        // coordinates unblended.
        const bool pair_only = table.counts[p] == 2;
        for (std::size_t t = 0; t < table.templates(); ++t) {
            if (t == best || row[t].status != 1.0f)
                continue;
            if (pair_only || distance({row[t].x, row[t].y, row[t].z}, anchor) > 1.0f) {
                // Any status other than 1 takes the record out of average_positions; its
                // coordinates stay in the table.
                row[t].status = -1.0f;
                --table.counts[p];
            }
        }
    }
}

// After drop_outliers a position that began with two templates has one, so a position listed then
// began with at least three. The float nearest to 0.3 lies slightly above the double 0.3 and
// therefore passes.
std::vector<std::size_t> unfixed_positions(const ConsensusTable& table)
{
    std::vector<std::size_t> unfixed;
    for (std::size_t p = 0; p < table.rows.size(); ++p)
        if (table.counts[p] >= 2 && static_cast<double>(table.deviations[p]) >= 0.3)
            unfixed.push_back(p);
    return unfixed;
}

bool build_consensus(const DomainJob& job, const TmTable& tm, const WeightList& order, ConsensusTable& table)
{
    // The order matters: masking rewrites the files superpose has written, and the table is read
    // from the masked files.
    if (!superpose(job, tm) || !mask_templates(job, tm, order) || !read_superposed(job, table))
        return false;
    // Turns the ranked list into weights by template index: entries (2, 0.5) and (0, 0.3) set
    // weights[2] and weights[0].
    std::vector<float> weights(job.ids->size(), 0.0f);
    for (const auto& [t, w] : order)
        weights[static_cast<std::size_t>(t)] = static_cast<float>(w);
    // Sets the counts that drop_outliers reads; with their initial 0 it would skip every position.
    average_positions(table, weights);
    list_coverage(*job.ids, *job.aligned);
    drop_outliers(table, order);
    // Recomputes the consensus, counts and deviations without the dropped records, for write_model
    // and unfixed_positions.
    average_positions(table, weights);
    std::cout << "Combining templates is done\n";
    write_model(job, table);
    return true;
}

}  // namespace qova
