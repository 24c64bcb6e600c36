#include "ModelRepair.h"

#include "AtomCells.h"
#include "Coordinates.h"
#include "FileSystem.h"
#include "ScratchFiles.h"
#include "TextInput.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <unordered_map>

namespace qova {

namespace {

constexpr int kMaxCycles = 1000;
constexpr double kBondedTarget = 4.495;   // a break is closed to this distance
constexpr double kClashTarget = 3.505;    // a clash is opened to this distance

float separation(const point3& a, const point3& b)
{
    return distance({a.x, a.y, a.z}, {b.x, b.y, b.z});
}

// Moves b by `step` along the line from a to b (towards a for a negative step).
void move_along(const point3& a, point3& b, double step)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    double sx, sy, sz;
    if (dx != 0.0f) {
        const float ry = std::fabs(dy / dx), rz = std::fabs(dz / dx);
        const double norm = std::sqrt(1.0 + double(ry) * ry + double(rz) * rz);
        sx = 1.0 / norm;
        sy = ry / norm;
        sz = rz / norm;
        sx = dx < 0 ? -sx : sx;
        sy = dy < 0 ? -sy : sy;
        sz = dz < 0 ? -sz : sz;
    } else {
        // Same x: move along the unit vector between the atoms, along +x when they coincide.
        const double d = std::sqrt(double(dy) * dy + double(dz) * dz);
        sx = d == 0.0 ? 1.0 : 0.0;
        sy = d == 0.0 ? 0.0 : dy / d;
        sz = d == 0.0 ? 0.0 : dz / d;
    }
    b.x = static_cast<float>(b.x + step * sx);
    b.y = static_cast<float>(b.y + step * sy);
    b.z = static_cast<float>(b.z + step * sz);
}

Position position(const point3& p)
{
    return {p.x, p.y, p.z};
}

// The atoms of each residue number, in list order.
std::unordered_map<std::int64_t, std::vector<std::size_t>> atoms_of_residues(const std::vector<point3>& atoms)
{
    std::unordered_map<std::int64_t, std::vector<std::size_t>> residues;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        residues[atoms[i].res].push_back(i);
    return residues;
}

}  // namespace

bool model_passes(const std::vector<point3>& atoms)
{
    // The verdict does not depend on the order the pairs are met in, so the close pairs
    // are found through their cells and the breaks among the atoms of the residue before;
    // counting stops as soon as the verdict is certain.
    std::vector<Position> at;
    at.reserve(atoms.size());
    for (const point3& atom : atoms)
        at.push_back(position(atom));
    const AtomCells cells(at);
    int clashes = 0;
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        found.clear();
        cells.near(position(atoms[i]), found);
        for (const std::size_t j : found) {
            if (j <= i)
                continue;
            const float d = separation(atoms[i], atoms[j]);
            if (d < 1.9 || (d < 3.5f && ++clashes >= 16))
                return false;
        }
    }
    // Fewer than 16 pairs lie closer than 3.5, so few atoms of a residue lie near those of
    // the one before, and all others are breaks: the search below meets few pairs.
    const auto residues = atoms_of_residues(atoms);
    int breaks = 0;
    for (std::size_t j = 0; j < atoms.size(); ++j) {
        const auto before = residues.find(static_cast<std::int64_t>(atoms[j].res) - 1);
        if (before == residues.end())
            continue;
        for (const std::size_t i : before->second) {
            if (i >= j)
                break;
            const float d = separation(atoms[i], atoms[j]);
            if (d > 4.5f && (++breaks > 2 || d > 6.0f))
                return false;
        }
    }
    return true;
}

void repair_pass(std::vector<point3>& atoms, const std::vector<std::string>& names)
{
    std::vector<point3*> alpha;
    std::vector<point3> alpha_atoms;  // for the residue look-up only: numbers never change
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (names[i] == "CA") {
            alpha.push_back(&atoms[i]);
            alpha_atoms.push_back(atoms[i]);
        }
    // Within a's turn only the b atoms move, each tested against a alone, so a's turn
    // depends on which atoms it meets and not on their order: those closer than 3.5
    // (found through the cells, kept up to date as atoms move) and those of the next residue.
    std::vector<Position> at;
    at.reserve(alpha.size());
    for (const point3* atom : alpha)
        at.push_back(position(*atom));
    AtomCells cells(at);
    const auto residues = atoms_of_residues(alpha_atoms);
    std::vector<std::size_t> found;
    std::vector<std::size_t> met(alpha.size(), alpha.size());  // the last a's turn each b was met in
    for (std::size_t ia = 0; ia < alpha.size(); ++ia) {
        const point3& a = *alpha[ia];
        found.clear();
        cells.near(position(a), found);
        const auto next = residues.find(static_cast<std::int64_t>(a.res) + 1);
        if (next != residues.end())
            found.insert(found.end(), next->second.begin(), next->second.end());
        for (const std::size_t ib : found) {
            if (ib <= ia || met[ib] == ia)
                continue;
            met[ib] = ia;
            point3& b = *alpha[ib];
            const float d = separation(a, b);
            if (d < 3.5f)
                move_along(a, b, kClashTarget - d);
            else if (b.res == a.res + 1 && d > 4.5f)
                move_along(a, b, -(d - kBondedTarget));
            else
                continue;
            cells.place(ib, position(b));
        }
    }
}

float check_domain::rndup(float x)
{
    return qova::rndup(x);
}

RepairAtoms read_repair_atoms(const std::vector<std::string>& lines)
{
    RepairAtoms read;
    for (const auto& line : lines) {
        if (!is_atom_record(line))
            continue;
        const Position p = atom_position(line);
        read.atoms.push_back({p.x, p.y, p.z, atom_residue(line)});
        read.names.push_back(atom_name(line));
    }
    return read;
}

std::vector<std::string> rewritten_model(const std::vector<std::string>& lines, const std::vector<point3>& atoms)
{
    std::vector<std::string> rewritten;
    std::size_t at = 0;
    for (const auto& line : lines) {
        if (!is_atom_record(line) || at >= atoms.size())
            continue;
        const point3& a = atoms[at++];
        rewritten.push_back(pad_right(line, 30).substr(0, 30) + coordinate_fields({a.x, a.y, a.z}) +
                            from_column(line, 55));
    }
    return rewritten;
}

int check_domain::check_domains(std::string dir, std::string file)
{
    const std::string model = dir + "/" + file;
    const auto lines = read_lines(model);
    if (!lines) {
        std::cout << "cannot open the model file\n";
        return 0;
    }
    RepairAtoms read = read_repair_atoms(*lines);
    for (int cycle = 1; cycle <= kMaxCycles; ++cycle) {
        if (model_passes(read.atoms))
            break;
        repair_pass(read.atoms, read.names);
    }

    const std::string scratch = dir + "/tmp.pdb";
    // Written before it is registered: a file of the user's there stops the run at the
    // write and stays. Gone with the run should a signal end it before it replaces the model.
    write_lines(scratch, rewritten_model(*lines, read.atoms));
    const ScratchFiles unreplaced({scratch});
    copy_file(model, dir + "/tmp2.pdb");
    move_file(scratch, model);
    return 1;
}

}  // namespace qova
