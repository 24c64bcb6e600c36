/*
 * Runs the modelling of a target domain by domain, with divide_domain as the entry. First divide
 * fills the shared tables with regions, template ids and aligned texts; gen_domain then builds
 * d1.pdb, d2.pdb and so on, each in its domain's numbered folder; checking and gap generation
 * afterwards work on those files. A domain with a single template takes over its backbone, while
 * several templates go through scoring, weighting, dropping and the consensus. Each DomainJob
 * points into the shared tables, so a template dropped while building a domain is gone for the
 * later steps too.
 */
#include "Annealing.h"
#include "Consensus.h"
#include "DomainDivision.h"
#include "DomainJob.h"
#include "FileSystem.h"
#include "GapFilling.h"
#include "ModelAtoms.h"
#include "ModelRepair.h"
#include "Tables.h"
#include "TemplateWeighting.h"
#include "TextInput.h"
#include "TmScoreOutput.h"
#include "TmScoreRun.h"

#include <iostream>
#include <set>

namespace qova {

namespace {

const std::string kStars(42, '*');

bool residue_in(const std::string& line, const std::set<int>& residues)
{
    return residues.count(atom_residue(line)) > 0;
}

// A line shorter than five characters does not count as an atom line, so the copying filters let
// it through and the backbone filter leaves it out.
bool long_atom_record(const std::string& line)
{
    return line.size() >= 5 && is_atom_record(line);
}

// Names are compared as two characters, so the one-letter names carry a blank and "C " does not
// match "CB".
bool is_backbone(const std::string& line)
{
    const std::string name = atom_name(line);
    return name == "CA" || name == "C " || name == "N " || name == "O ";
}

// The domain model of a single template: its backbone over the domain, as it is.
bool build_from_single_template(const DomainJob& job, const std::string& temp1_dir)
{
    const std::string& id = job.ids->front();
    std::cout << "single template: " << id << '\n';
    const auto lines = read_lines(temp1_dir + id + ".atm");
    if (!lines) {
        std::cout << "cannot open the template structure\n";
        return false;
    }
    std::vector<std::string> model;
    for (const auto& line : *lines) {
        const int residue = atom_residue(line);
        // The region is counted from 0 with both ends included, residue numbers from 1: s = 0 and
        // e = 99 take residues 1 to 100.
        if (long_atom_record(line) && is_backbone(line) && residue >= job.s + 1 && residue <= job.e + 1)
            model.push_back(line);
    }
    write_lines(job.folder + "/d" + std::to_string(job.number) + ".pdb", model);
    return true;
}

// Copies each template's atoms of the domain (other lines as they are) to the domain's template folder.
bool copy_domain_templates(const DomainJob& job, const std::string& temp1_dir)
{
    for (const auto& id : *job.ids) {
        const auto lines = read_lines(temp1_dir + id + ".atm");
        if (!lines) {
            std::cout << "cannot open the template structure\n";
            return false;
        }
        std::vector<std::string> copy;
        for (const auto& line : *lines) {
            const int residue = atom_residue(line);
            if (long_atom_record(line) && (residue < job.s + 1 || residue > job.e + 1))
                continue;
            copy.push_back(line);
        }
        // Scoring and superposing read this trimmed copy, so the template in temp1_dir stays as it
        // is.
        write_lines(job.templates_folder() + "/" + id + ".atm", copy);
    }
    std::cout << "Copying templates is done\n";
    std::cout << "# of templates: " << job.ids->size() << '\n' << "# of residues: " << job.length() << '\n';
    return true;
}

// The template's lines, keeping only the ATOM lines of the given residues; false
// (after a message) when the template cannot be read.
bool restricted_text(const std::string& from, const std::set<int>& residues, std::string& text)
{
    const auto lines = read_lines(from);
    if (!lines) {
        std::cout << "cannot open the structure\n";
        return false;
    }
    for (const auto& line : *lines)
        if (!long_atom_record(line) || residue_in(line, residues))
            text += line + '\n';
    return true;
}

// Scores two templates on the residues both provide, so that neither is judged by parts the other
// lacks. One TMscore run serves both directions, and the value is stored on both sides of the
// table.
bool score_pair(const DomainJob& job, std::size_t a, std::size_t b, TmTable& tm)
{
    const auto& ids = *job.ids;
    const auto& aligned = *job.aligned;
    if (ids[a] == ids[b]) {
        tm.rows[a][b] = 1.0f;
        return true;
    }
    std::set<int> common;
    // Collects residue numbers, not positions: with s = 20, position 4 of the aligned texts is
    // residue 25. The texts are checked for length because they may end before the domain does.
    for (std::size_t p = 0; p < job.length(); ++p)
        if (p < aligned[a].size() && p < aligned[b].size() && aligned[a][p] != '-' && aligned[b][p] != '-')
            common.insert(job.s + static_cast<int>(p) + 1);
    // Without a common residue there is nothing to superpose, so the score is 0 and no program is
    // started.
    if (common.empty()) {
        tm.rows[a][b] = tm.rows[b][a] = 0.0f;
        return true;
    }
    std::string first, second;
    if (!restricted_text(job.templates_folder() + "/" + ids[a] + ".atm", common, first) ||
        !restricted_text(job.templates_folder() + "/" + ids[b] + ".atm", common, second))
        return false;
    const TmScoreRun run = run_tmscore(job.tmscore(), job.folder + "/", first, second, false, true);
    tm.rows[a][b] = tm.rows[b][a] = read_tm_score(run.report);
    return true;
}

bool fill_tm_table(const DomainJob& job, TmTable& tm)
{
    const std::size_t n = job.ids->size();
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b)
            if (!score_pair(job, a, b, tm))
                return false;
        // Row a can be finished here: the loop has just handled the pairs after a, and the pairs
        // before it were handled in the earlier rows.
        tm.finish_row(a, *job.ids);
    }
    return true;
}

// Yields pairs of template index and weight, sorted from highest to lowest. The consensus relies
// on this order: its first entry is the best template.
WeightList weigh_templates(const DomainJob& job, const TmTable& tm)
{
    std::cout << "calculate template weight\n";
    // The aligned texts cover just the domain, so the target is cut to the same stretch before the
    // two are compared.
    const std::string target = job.target_sequence.substr(static_cast<std::size_t>(job.s), job.length());
    WeightList weights;
    for (std::size_t t = 0; t < job.ids->size(); ++t) {
        const auto at = tables().evalue.find((*job.ids)[t]);
        // A template without an entry in the table is weighed with an e-value of 0, not with the
        // default that divide uses.
        const double evalue = at == tables().evalue.end() ? 0.0 : at->second;
        weights.emplace_back(static_cast<int>(t),
                             template_weight(tm.row_sum(t), job.ids->size(), (*job.aligned)[t], target, evalue));
    }
    exchange_sort_descending(weights);
    return weights;
}

// Templates are named by index in the ids, the aligned texts, the score table and the weights, so
// a removal has to reach all four or the indices drift apart.
void drop_inconsistent_templates(const DomainJob& job, TmTable& tm, WeightList& weights)
{
    std::cout << kStars << '\n' << "   removing some unconsistent templates   \n" << kStars << '\n';
    const std::vector<bool> kept = choose_templates(tm, weights, *job.aligned);
    // Going from the last index down keeps the indices still to be visited valid: if 1 and 3 go, 3
    // is erased first and 1 still means the same template.
    for (std::size_t i = kept.size(); i-- > 0;) {
        if (kept[i])
            continue;
        // The job is const, but its pointers lead to the shared tables, so this erases the
        // template there.
        job.ids->erase(job.ids->begin() + static_cast<long>(i));
        job.aligned->erase(job.aligned->begin() + static_cast<long>(i));
        tm.remove(i);
        remove_from_weights(weights, static_cast<int>(i));
    }
    std::cout << kStars << '\n' << "  After removing unconsistent templates   \n" << kStars << '\n';
    const std::size_t n = tm.size();
    for (std::size_t a = 0; a < n; ++a) {
        // Clears what was computed with the dropped templates before the row is finished again. A
        // partner is stored as an id, and choose_reference could not match one that has been
        // removed.
        tm.rows[a][n + 1] = 0.0f;
        tm.partners[a].clear();
        tm.finish_row(a, *job.ids);
    }
}

bool build_from_templates(const DomainJob& job, const std::string& temp1_dir)
{
    make_dir(job.templates_folder());
    make_dir(job.superposed_folder());
    if (!copy_domain_templates(job, temp1_dir))
        return false;
    TmTable tm(job.ids->size());
    if (!fill_tm_table(job, tm))
        return false;
    WeightList weights = weigh_templates(job, tm);
    drop_inconsistent_templates(job, tm, weights);

    // Created after the dropping because its rows are sized by the number of templates, and the
    // indices in `weights` must fit them.
    ConsensusTable table(job.length(), job.ids->size());
    if (!build_consensus(job, tm, weights, table))
        return false;
    // Uses the counts and deviations of the last averaging in build_consensus.
    const auto unfixed = unfixed_positions(table);
    std::cout << "the number of unfixed residues: " << unfixed.size() << '\n';
    if (!unfixed.empty())
        refine_unfixed(job, table, unfixed);
    // Has to come after the refinement, as the working copy is gone from its old name afterwards.
    move_file(job.model("_complete_unfixed3.pdb"), job.folder + "/d" + std::to_string(job.number) + ".pdb");
    return true;
}

}  // namespace

// Returns 1 when each domain was built and 0 at the first that fails; domains built before it keep
// their files and later ones are not started.
int divide_domains::gen_domain(std::string output_dir, std::string targetID, std::string temp1_dir,
                               std::string /*alignment*/, std::string app_dir, std::string R_dir,
                               std::string target_sequence, int iterations, std::string variance)
{
    ModelTables& t = tables();
    // Every domain folder is taken before the first domain is built: one the run may not
    // write into stops it before any domain's work is done.
    for (std::size_t k = 0; k < t.temps.size(); ++k)
        make_dir(output_dir + std::to_string(k + 1));
    for (std::size_t k = 0; k < t.temps.size(); ++k) {
        DomainJob job;
        job.number = static_cast<int>(k) + 1;
        job.s = t.domain_regions[k][0];
        job.e = t.domain_regions[k][1];
        // The number is appended directly, so output_dir has to end with its separator: "out/"
        // gives "out/1". The same holds for temp1_dir and the template ids.
        job.folder = output_dir + std::to_string(job.number);
        job.app_dir = app_dir;
        job.targetID = targetID;
        job.target_sequence = target_sequence;
        job.R_dir = R_dir;
        job.iterations = iterations;
        job.variance = variance;
        // Pointers, not copies: the templates dropped for this domain disappear from the tables as
        // well.
        job.ids = &t.temps[k];
        job.aligned = &t.aligned_seq[k];
        // A single id here is a real template, since divide has already attached or dropped the
        // gap domains that carry one empty id.
        const bool built = job.ids->size() == 1 ? build_from_single_template(job, temp1_dir)
                                                : build_from_templates(job, temp1_dir);
        if (!built)
            return 0;
    }
    return 1;
}

// Returns the number of domains, or 0 when the alignment cannot be read or a domain cannot be
// built. Failed checks and failed gap generation are reported but do not change the result.
int divide_domains::divide_domain(std::string output_dir, std::string targetID, std::string temp1_dir,
                                  std::string alignment, std::string app_dir, std::string R_dir, int iterations,
                                  std::string variance)
{
    std::cout << "before divide\n";
    if (divide(output_dir, targetID, temp1_dir, alignment) != 0)
        std::cout << "dividing domains has been finished\n";
    std::cout << "after divide\n";

    const auto lines = read_lines(alignment);
    if (!lines) {
        std::cout << "cannot open the alignment file\n";
        return 0;
    }
    std::string target_sequence;
    // The alignment comes in records of five lines with the sequence on the fourth. Each sequence
    // replaces the one before, so the last record's, the target's, remains.
    for (std::size_t n = 1; n <= lines->size(); ++n)
        if (n % 5 == 4)
            target_sequence = (*lines)[n - 1];
    // The trailing stars are not residues and would lengthen the target.
    while (!target_sequence.empty() && target_sequence.back() == '*')
        target_sequence.pop_back();

    std::cout << "before generate domains\n";
    const int generated = gen_domain(output_dir, targetID, temp1_dir, alignment, app_dir, R_dir, target_sequence,
                                     iterations, variance);
    if (generated != 0)
        std::cout << "generating domain structures has been finished\n";
    std::cout << "after generate domains\n";
    // A domain that could not be built leaves the model incomplete: the run ends here.
    if (generated == 0)
        return 0;

    ModelTables& t = tables();
    std::cout << "before checking domains\n";
    for (std::size_t k = 0; k < t.temps.size(); ++k) {
        const std::string number = std::to_string(k + 1);
        const int checked = check_domain().check_domains(output_dir + number, "d" + number + ".pdb");
        std::cout << (checked != 0 ? "checking domains is done\n" : "checking domains failed!\n");
    }
    std::cout << "after checking domains\n";

    std::cout << "before generating small gaps\n";
    for (std::size_t k = 0; k < t.temps.size(); ++k) {
        // The first test guards the index in the second.
        if (t.temps[k].empty() || t.temps[k][0].empty())
            continue;
        const std::string number = std::to_string(k + 1);
        // Takes the region counted from 0 together with the whole target sequence, not the
        // domain's part of it.
        const int filled = gen_gap().gen_gaps(output_dir + number, "d" + number + ".pdb", target_sequence,
                                              t.domain_regions[k][0], t.domain_regions[k][1], app_dir, R_dir);
        std::cout << (filled > 0 ? "generating small gaps is done\n" : "generating small gaps failed!\n");
    }
    std::cout << "after generating small gaps\n";
    return static_cast<int>(t.domain_regions.size());
}

}  // namespace qova
