/*
 * Fills the residue gaps of a C-alpha model read from a file and writes the result back over that
 * file. gen_gaps turns the atom records into one list of atoms, ordered as in the file, and
 * finds_gaps compares the residue numbers with the wanted range. Inner gaps are bridged first,
 * then the gap before the first residue, then the one after the last. Each placed atom joins the
 * list at once, so later placements count clashes with it and start from it. The list is then
 * merged with the original lines, and the merged model is cut down to standard residues and
 * renumbered.
 */
#include "GapFilling.h"

#include "Coordinates.h"
#include "FileSystem.h"
#include "RSampling.h"
#include "ResidueTables.h"
#include "ScratchFiles.h"
#include "TextInput.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace qova {

namespace {

struct ListAtom {
    int residue = 0;
    std::string name;
    Position at;
};

using AtomList = std::vector<ListAtom>;

// Candidates closer than this to a present C-alpha count as clashing with it.
constexpr float kClashDistance = 3.5f;

int clashes_at(const AtomList& atoms, const Position& q)
{
    // Only atoms named "CA" count, and a distance of exactly 3.5 is a clash. Since is_chain_step
    // demands more than 3.5, an accepted candidate never clashes with the C-alpha it steps from.
    int count = 0;
    for (const auto& atom : atoms)
        count += atom.name == "CA" && distance(atom.at, q) <= kClashDistance;
    return count;
}

// The C-alpha of a residue (the first or the last of several); a residue without one
// gives its first or last atom of any name, so that a gap always has a reference.
std::optional<Position> reference_atom(const AtomList& atoms, int residue, bool last)
{
    // The result is empty only when the list has no atom of the residue. The callers dereference
    // it unchecked, which holds because they ask only for residues bordering a gap, and those come
    // from the model itself.
    std::optional<Position> alpha, any;
    for (const auto& atom : atoms) {
        if (atom.residue != residue)
            continue;
        if (!any || last)
            any = atom.at;
        if (atom.name == "CA" && (!alpha || last))
            alpha = atom.at;
    }
    return alpha ? alpha : any;
}

bool is_standard_residue(const std::string& name)
{
    // The match is exact, so a modified residue such as "MSE" fails and renumbered_model drops its
    // atoms.
    static const char* const kNames[] = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLU", "GLN", "GLY", "HIS", "ILE",
                                         "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The fallback after the draws ran out: the candidate whose distance to the previous
// C-alpha is nearest the middle of the chain-step range, fewer clashes first.
struct BestSeen {
    std::optional<Position> at;
    // Starting at the largest values makes the first offer win, so at is set after one call.
    int clashes = std::numeric_limits<int>::max();
    float miss = std::numeric_limits<float>::max();

    void offer(const Position& q, int clash_count, float step)
    {
        const float miss_here = std::abs(step - 4.0f);
        // Clashes outrank step length, and a full tie keeps the earlier candidate. With equal
        // clashes, steps of 4.3 and 3.8 miss 4.0 by about 0.3 and 0.2, so the second is kept.
        if (clash_count < clashes || (clash_count == clashes && miss_here < miss)) {
            at = q;
            clashes = clash_count;
            miss = miss_here;
        }
    }
};

// A point 3.8 from `from` towards `to` (along x when the two coincide).
Position step_towards(const Position& from, const Position& to)
{
    const float d = distance(from, to);
    // Coinciding points give no direction, and the division below would be by zero.
    if (d == 0.0f)
        return {from.x + 3.8f, from.y, from.z};
    const float f = 3.8f / d;
    return {from.x + f * (to.x - from.x), from.y + f * (to.y - from.y), from.z + f * (to.z - from.z)};
}

std::string print_position(const Position& p)
{
    std::ostringstream text;
    text << p.x << " " << p.y << " " << p.z;
    return text.str();
}

Position fill_inner_residue(const AtomList& atoms, Position pA, Position pB, int c, int b,
                                           const std::string& D, const std::string& F, const std::string& R_dir)
{
    const float dAB = distance(pA, pB);
    // With residues c to b still to place there are b - c + 2 steps from pA to pB. For c = 5 and b
    // = 7 that is four steps, so a distance of 12 gives dd = 3.
    const double dd = static_cast<double>(dAB / static_cast<float>(b - c + 2));
    std::cout << "disAB " << dAB << "dd " << dd << '\n'
              << "pA: " << print_position(pA) << '\n'
              << "pB: " << print_position(pB) << '\n';
    const int k = b - c + 1;
    const DistanceWindow window = inner_gap_window(k, dd);
    const std::string script = D + "/" + F + "_MASS.R", samples_file = D + "/" + F + "_samples.txt";
    Position chosen;
    bool found = false;
    BestSeen best_seen;
    for (int round = 0; round < kInnerGapRounds && !found; ++round) {
        // Declared outside the block because the positions must outlive scratch, whose scope
        // covers both the draw and the read.
        std::optional<std::vector<Position>> samples;
        {
            const ScratchFiles scratch({samples_file});
            draw_samples({pA, 6.0f, 6.0f, 6.0f, 900}, R_dir, script, samples_file);
            samples = read_samples(samples_file, gap_sample);
        }
        // An unreadable samples file uses up its round. If no round yields a candidate, the
        // residue ends up 3.8 from pA in the direction of pB.
        if (!samples) {
            std::cout << "cannot open the R.out file\n";
            continue;
        }
        int best = 10000;
        for (const auto& q : *samples) {
            const int n_q = clashes_at(atoms, q);
            const float dA = distance(q, pA), dB = distance(q, pB);
            best_seen.offer(q, n_q + (window.holds(dB) ? 0 : 1), dA);
            // The first candidate one chain step from pA is taken provisionally even if it misses
            // the window towards pB, which also makes this the last round.
            if (!found && is_chain_step(dA)) {
                std::cout << "find a PC\n";
                chosen = q;
                found = true;
            }
            // A candidate that fits both distances replaces the provisional one, and among such
            // candidates fewer clashes win. One without any clash cannot be beaten, so the scan
            // stops there.
            if (n_q < best && is_chain_step(dA) && window.holds(dB)) {
                best = n_q;
                chosen = q;
                found = true;
                if (n_q == 0)
                    break;
            }
        }
    }
    if (found)
        return chosen;
    std::cout << "no drawn position fits residue " << c << " after " << kInnerGapRounds
              << " rounds: the closest candidate is used\n";
    return best_seen.at && is_chain_step(distance(*best_seen.at, pA)) ? *best_seen.at : step_towards(pA, pB);
}

// One residue of an end gap: a random step on the half-integer grid from `from`
// that clashes with no C-alpha.
Position random_step(const AtomList& atoms, const Position& from, int c)
{
    BestSeen best;
    for (int draw = 0; draw < kEndGapDraws; ++draw) {
        Position q;
        for (float* axis : {&q.x, &q.y, &q.z}) {
            // r runs from 0 to 9, so each axis moves by a half-integer between -4.5 and 4.5 and
            // never by zero. Draws of 1, 3 and 4 give offsets of 3.5, 1.5 and 0.5, a step of about
            // 3.84, which is_chain_step accepts.
            const int r = std::rand() % 10;
            const float base = axis == &q.x ? from.x : axis == &q.y ? from.y : from.z;
            *axis = rndup(static_cast<float>(static_cast<double>(base) - (r - 4.5)));
        }
        const int clashes = clashes_at(atoms, q);
        const float step = distance(q, from);
        if (clashes == 0 && is_chain_step(step))
            return q;
        best.offer(q, clashes, step);
    }
    std::cout << "no random step fits residue " << c << " after " << kEndGapDraws
              << " draws: the least clashing one is used\n";
    // at is set here, because every draw that did not return was offered and the first offer is
    // kept.
    return *best.at;
}

std::string new_atom_line(const ListAtom& atom, const std::string& name)
{
    std::ostringstream line;
    // The fixed pieces put "CA" in columns 14-15, the residue name in 18-20 and the residue number
    // in 23-26, where the readers in ModelAtoms look. The residue number also fills the serial
    // field, which renumbered_model replaces.
    line << "ATOM" << std::setw(7) << atom.residue << "  CA  " << name << "  " << std::setw(4) << atom.residue
         << "    " << coordinate_field(atom.at.x) << coordinate_field(atom.at.y) << coordinate_field(atom.at.z)
         << "  1.00  0.00              ";
    return line.str();
}

// The model with the inserted atoms in place, before the final rewrite.
std::vector<std::string> merged_model(const std::vector<std::string>& model, const AtomList& atoms,
                                      const std::vector<std::string>& new_names)
{
    // Walks the model lines and the atom list side by side, which relies on both being in
    // ascending residue order. Original lines are copied unchanged, and list entries with a lower
    // residue number than the current line are the inserted ones. Names are used up in that same
    // order, so new_names must list the gap residues ascending.
    std::vector<std::string> merged;
    std::size_t next = 0, named = 0;
    auto write_new = [&](const ListAtom& atom) {
        merged.push_back(new_atom_line(atom, named < new_names.size() ? new_names[named] : "UNK"));
        ++named;
    };
    for (const auto& line : model) {
        if (!is_atom_record(line))
            continue;
        const int residue = atom_residue(line);
        while (next < atoms.size() && atoms[next].residue < residue)
            write_new(atoms[next++]);
        if (next < atoms.size() && atoms[next].residue == residue) {
            merged.push_back(line);
            ++next;
        }
    }
    // Atoms placed after the last residue of the model have no later line to trigger them.
    while (next < atoms.size())
        write_new(atoms[next++]);
    return merged;
}

}  // namespace

std::vector<std::string> renumbered_model(const std::vector<std::string>& merged)
{
    // Maps residue number and insertion code (columns 23-27) to alternate location and residue
    // name (columns 17-20) of the C-alpha. emplace keeps the first C-alpha when there are several.
    std::map<std::string, std::string> alpha_location;
    for (const auto& line : merged)
        if (is_alpha_carbon(line))
            alpha_location.emplace(columns(line, 23, 27), columns(line, 17, 20));
    std::vector<std::string> out;
    int residue = 0, serial = 0;
    std::string previous_key;
    bool ended = false;
    for (const auto& line : merged) {
        if (!(line.size() >= 5 && is_atom_record(line))) {
            // Any line that begins with "END" stops the copy, so "ENDMDL" does too and only the
            // first of several models is kept.
            if (line.size() >= 3 && starts_with(line, "END")) {
                out.push_back(line);
                ended = true;
                break;
            }
            out.push_back(line);
            continue;
        }
        const std::string key = columns(line, 23, 27);
        const auto at = alpha_location.find(key);
        // A residue without a C-alpha is dropped whole, as are atoms of another alternate location
        // or residue name than the C-alpha's.
        if (at == alpha_location.end() || at->second != columns(line, 17, 20) ||
            !is_standard_residue(columns(line, 18, 20)))
            continue;
        // Counted only after the checks above, so dropped residues leave no hole: kept residues 3,
        // 3 and 7 become 1, 1 and 2.
        if (residue == 0 || key != previous_key)
            ++residue;
        previous_key = key;
        std::ostringstream text;
        // Rebuilds the record by column: the alternate location (17), the chain (21-22) and the
        // insertion code (27) become blanks, and everything from column 28 on is kept.
        text << columns(line, 1, 4) << std::setw(7) << ++serial << columns(line, 12, 16) << ' '
             << columns(line, 18, 20) << "  " << std::setw(4) << residue << ' ' << from_column(line, 28);
        out.push_back(text.str());
    }
    if (!ended)
        out.push_back("END");
    return out;
}

std::vector<std::array<int, 2>> find_gaps(const std::vector<int>& residues, int s, int e)
{
    // s and e count from 0, residue numbers from 1. Residues 3, 4 and 8 with s = 0 and e = 9 give
    // the gaps 1-2, 5-7 and 9-10. Without any residue there is no gap, not one covering the whole
    // range.
    std::vector<std::array<int, 2>> gaps;
    if (residues.empty())
        return gaps;
    if (residues.front() > s + 1)
        gaps.push_back({s + 1, residues.front() - 1});
    for (std::size_t i = 0; i + 1 < residues.size(); ++i)
        if (residues[i] + 1 < residues[i + 1])
            gaps.push_back({residues[i] + 1, residues[i + 1] - 1});
    if (residues.back() < e + 1)
        gaps.push_back({residues.back() + 1, e + 1});
    return gaps;
}

DistanceWindow inner_gap_window(int k, double dd)
{
    // With k = 3 and dd = 3 the window is 6 to 11.4: at least two average steps remain, and at
    // most three steps of 3.8. The fixed limits 3.5 and 4.5 matter for the last residue, which
    // must itself lie a chain step from pB.
    return {std::max(3.5, (k - 1) * dd), std::max({4.5, 3.8 * k, k * dd})};
}

bool is_chain_step(float d)
{
    return 3.5f < d && d < 4.5f;
}

int gen_gap::gen_gaps(std::string D, std::string F, std::string target_sequence, int s, int e,
                      std::string /*app_dir*/, std::string R_dir)
{
    const std::string path = D + "/" + F;
    const auto model = read_lines(path);
    if (!model) {
        std::cout << "cannot open the model file\n";
        return 0;
    }
    AtomList atoms;
    std::vector<int> residues;
    for (const auto& line : *model) {
        if (!is_atom_record(line))
            continue;
        atoms.push_back({atom_residue(line), atom_name(line), atom_position(line)});
        // Consecutive atoms of one residue count once, so find_gaps sees one number per residue.
        if (residues.empty() || residues.back() != atoms.back().residue)
            residues.push_back(atoms.back().residue);
    }
    if (atoms.empty()) {
        std::cout << "the model file has no atom: its gaps cannot be filled\n";
        return 0;
    }
    const auto gaps = find_gaps(residues, s, e);
    // A model without gaps returns before any writing and keeps its own numbering and residues.
    if (gaps.empty())
        return 1;
    for (const auto& [a, b] : gaps)
        std::cout << "s: " << a << ", e: " << b << '\n';

    // Takes an index rather than an iterator, since each insertion may move the atoms in memory.
    auto insert_at = [&atoms](std::size_t index, int residue, const Position& q) {
        atoms.insert(atoms.begin() + static_cast<long>(index), {residue, "CA", q});
    };

    for (const auto& [a, b] : gaps) {
        if (a == s + 1 || b == e + 1)
            continue;
        std::cout << "working s: " << a << ", e: " << b << '\n';
        // The new atoms go in front of the first atom of residue b + 1, and ins advances with each
        // one, which keeps the list ascending for merged_model.
        std::size_t ins = 0;
        while (ins < atoms.size() && atoms[ins].residue != b + 1)
            ++ins;
        Position pA = *reference_atom(atoms, a - 1, true);
        const Position pB = *reference_atom(atoms, b + 1, true);
        for (int c = a; c <= b; ++c) {
            const Position q = fill_inner_residue(atoms, pA, pB, c, b, D, F, R_dir);
            insert_at(ins++, c, q);
            pA = q;
        }
    }
    if (gaps.front()[0] == s + 1) {
        const auto [a, b] = gaps.front();
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        std::cout << "working s: " << a << ", e: " << b << '\n';
        Position pB = *reference_atom(atoms, b + 1, false);
        // Built backwards from the first present residue. Inserting each atom at the front leaves
        // the numbers ascending.
        for (int c = b; c >= a; --c) {
            const Position q = random_step(atoms, pB, c);
            insert_at(0, c, q);
            pB = q;
        }
    }
    // The second condition keeps a lone gap that was already filled from the front from being
    // filled again.
    if (gaps.back()[1] == e + 1 && !(gaps.size() == 1 && gaps.front()[0] == s + 1)) {
        const auto [a, b] = gaps.back();
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        std::cout << "working s: " << a << ", e: " << b << '\n';
        Position pA = *reference_atom(atoms, a - 1, false);
        for (int c = a; c <= b; ++c) {
            const Position q = random_step(atoms, pA, c);
            insert_at(atoms.size(), c, q);
            pA = q;
        }
    }

    // Residue c takes its name from target_sequence[c - 1]. The gaps are ascending, which matches
    // the order in which merged_model writes the new atoms.
    std::vector<std::string> new_names;
    for (const auto& [a, b] : gaps)
        for (int c = a; c <= b; ++c) {
            const auto at = static_cast<std::size_t>(c - 1);
            new_names.push_back(c >= 1 && at < target_sequence.size() ? residue_name_transfer(target_sequence[at])
                                                                       : residue_name_transfer('X'));
        }
    // The rounding reaches the file only for inserted atoms, because merged_model copies the
    // present ones as text.
    for (auto& atom : atoms)
        atom.at = {rndup(atom.at.x), rndup(atom.at.y), rndup(atom.at.z)};

    const auto merged = merged_model(*model, atoms, new_names);
    write_lines(D + "/tmp.pdb", merged);
    write_lines(path, renumbered_model(merged));
    return 1;
}

}  // namespace qova
