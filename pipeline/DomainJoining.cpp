/*
 * Builds one complete model by appending domain after domain to a growing file, moving a domain
 * only when its own coordinates do not already fit. combine_domain drives the loop: the complete
 * file is the fixed input of each join and is then replaced by the result. Within a join, contact
 * counts decide how far to go: leave the domain alone, shift it to a free grid point, or also turn
 * it. Shifting and turning act on parsed positions, while the text of the records is kept aside
 * and merged with the final positions on output. PointRotation holds its matrix and vectors as
 * members, so the matrix has to be set up before a point is multiplied.
 */
#include "DomainJoining.h"

#include "Coordinates.h"
#include "FileSystem.h"
#include "TextInput.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

namespace qova {

namespace {

constexpr float kSevere = 2.0f;
constexpr float kClash = 3.5f;
// The bond must be strictly above 3.5 while clashes count up to and including 3.5, so the C-alpha
// that the next domain is bonded to never counts as a clash with the atom placed beside it.
constexpr float kBondMin = 3.5f;
constexpr float kBondMax = 4.5f;

// Decides whether a domain may stay where its file puts it. Up to five clashes are tolerated, but
// no pair at 2.0 or closer: a bond of 3.8 with 5 clashes passes, the same bond with 6 does not.
bool placed_well(float bond, const ContactCounts& c)
{
    return bond < kBondMax && bond > kBondMin && c.severe == 0 && c.clashes <= 5;
}

// The position of model two's first C-alpha: the first point of a 0.1 grid
// around pA that lies 3.5 to 4.5 from pA with no C-alpha of model one within 3.5.
Position grid_position(const Position& pa, const FixedAlphas& fixed)
{
    Position pc;
    std::vector<std::size_t> near;
    // x varies slowest and z fastest, so the first hit has the lowest x that works. An axis has
    // about 89 steps, which is why the cheap bond test comes before the neighbour lookup.
    for (float x = pa.x - 4.4f; x <= pa.x + 4.4f; x += 0.1f) {
        for (float y = pa.y - 4.4f; y <= pa.y + 4.4f; y += 0.1f) {
            for (float z = pa.z - 4.4f; z <= pa.z + 4.4f; z += 0.1f) {
                // The point is rounded before it is measured, so the tests apply to exactly the
                // position that is returned.
                pc = {rndup(x), rndup(y), rndup(z)};
                const float bond = distance(pa, pc);
                if (!(bond > kBondMin && bond < kBondMax))
                    continue;
                near.clear();
                fixed.cells.near(pc, near);
                bool free = true;
                for (const std::size_t a : near)
                    if (distance(fixed.at[a], pc) <= kClash) {
                        free = false;
                        break;
                    }
                if (free)
                    return pc;
            }
        }
    }
    // Reached when no grid point qualifies: the result is then the last point tried, at the upper
    // corner of the grid, and not one that met the bond test.
    return pc;
}

// Exact comparison is enough here: the ratios come from multiples of 0.25, and equal ratios divide
// to the same float, as 0.25/0.25 and 0.5/0.5 both give 1.
bool contains(const std::vector<float>& list, float value)
{
    for (const float v : list)
        if (v == value)
            return true;
    return false;
}

// Turns model two about its first atom to remove its clashes with model one,
// keeping the best candidate found.
void rotation_search(std::vector<ModelAtom>& two, const FixedAlphas& fixed, ContactCounts best)
{
    // Every candidate starts from this copy, so rotations do not add up and rounding errors do not
    // accumulate. The list must not be empty, which the caller ensures by having found a C-alpha
    // in it.
    const std::vector<ModelAtom> translated = two;
    const Position pivot = translated[0].position;
    PointRotation rotation;
    std::vector<float> v_over_u;
    // Steps of 0.25 are exact in binary, so the comparisons with 0 and the end value 1 are
    // reliable.
    for (float u = 0.0f; u <= 1.0f; u += 0.25f) {
        std::cout << "u: " << u << '\n';
        std::vector<float> w_over_v;
        for (float v = -1.0f; v <= 1.0f; v += 0.25f) {
            // 100 stands for a division by zero; real ratios here stay within -4 and 4, so it
            // cannot collide with one. A ratio seen before is skipped: u 0.5 with v 0.5 gives 1,
            // already recorded for u 0.25 with v 0.25. With u at 0, only the first v, -1, is used.
            const float vu = u == 0.0f ? 100.0f : v / u;
            if (contains(v_over_u, vu))
                continue;
            v_over_u.push_back(vu);
            for (float w = -1.0f; w <= 1.0f; w += 0.25f) {
                if (u == 0.0f && v == 0.0f && w == 0.0f)
                    continue;
                // These ratios are remembered across all v of one u, so a w/v met under an earlier
                // v is passed over as well.
                const float wv = v == 0.0f ? 100.0f : w / v;
                if (contains(w_over_v, wv))
                    continue;
                w_over_v.push_back(wv);
                // Eleven angles are tried; 0 and 360 are left out because they would give back the
                // translated model.
                for (int angle = 30; angle <= 330; angle += 30) {
                    std::vector<ModelAtom> candidate = translated;
                    rotation.setUpRotationMatrix(static_cast<float>(angle), u, v, w);
                    // Starts at 1 because atom 0 is the pivot and stays put. When that atom is the
                    // first C-alpha, the bond length set by the shift survives each rotation.
                    for (std::size_t i = 1; i < candidate.size(); ++i) {
                        Position& p = candidate[i].position;
                        rotation.inputMatrix[0] = p.x - pivot.x;
                        rotation.inputMatrix[1] = p.y - pivot.y;
                        rotation.inputMatrix[2] = p.z - pivot.z;
                        rotation.inputMatrix[3] = 1.0f;
                        rotation.multiplyMatrix();
                        p = {rotation.outputMatrix[0] + pivot.x, rotation.outputMatrix[1] + pivot.y,
                             rotation.outputMatrix[2] + pivot.z};
                    }
                    const ContactCounts c = count_contacts(fixed, candidate);
                    // The first clash-free candidate ends the search, since no later one could
                    // have fewer clashes.
                    if (c.clashes == 0) {
                        two = candidate;
                        std::cout << "Accept!!!!!!\n" << "clash: " << 0 << '\n';
                        return;
                    }
                    // Fewer clashes may not be bought with more severe ones: from 1 severe and 8
                    // clashes, a candidate with 1 and 6 is taken, one with 2 and 4 is not. If none
                    // is taken, the model keeps its translated position.
                    if (c.severe <= best.severe && c.clashes < best.clashes) {
                        two = candidate;
                        best = c;
                        std::cout << "Accept!!!!!!\n" << "clash: " << c.clashes << '\n';
                    }
                }
            }
        }
    }
}

}  // namespace

// The angle is in degrees. Dividing by n, the squared length of the axis, means the axis need not
// be a unit vector, but it must not be zero. For 90 degrees about (0, 0, 1) the point (1, 0, 0)
// goes to (0, 1, 0), apart from rounding.
void PointRotation::setUpRotationMatrix(float angle, float u, float v, float w)
{
    const float theta = static_cast<float>(angle * 3.141592653589793 / 180.0);
    const float n = u * u + v * v + w * w;
    const float root = std::sqrt(n);
    const float c = std::cos(theta), s = std::sin(theta);
    rotationMatrix[0][0] = (u * u + (v * v + w * w) * c) / n;
    rotationMatrix[0][1] = (u * v * (1 - c) - w * root * s) / n;
    rotationMatrix[0][2] = (u * w * (1 - c) + v * root * s) / n;
    rotationMatrix[1][0] = (u * v * (1 - c) + w * root * s) / n;
    rotationMatrix[1][1] = (v * v + (u * u + w * w) * c) / n;
    rotationMatrix[1][2] = (v * w * (1 - c) - u * root * s) / n;
    rotationMatrix[2][0] = (u * w * (1 - c) - v * root * s) / n;
    rotationMatrix[2][1] = (v * w * (1 - c) + u * root * s) / n;
    rotationMatrix[2][2] = (w * w + (u * u + v * v) * c) / n;
    for (int i = 0; i < 3; ++i) {
        rotationMatrix[i][3] = 0.0f;
        rotationMatrix[3][i] = 0.0f;
    }
    rotationMatrix[3][3] = 1.0f;
}

// The matrix has no translation part, so callers subtract the pivot before the call and add it
// back afterwards.
void PointRotation::multiplyMatrix()
{
    for (int i = 0; i < 4; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
            sum += rotationMatrix[i][k] * inputMatrix[k];
        outputMatrix[i] = sum;
    }
}

// Only the fixed atoms near each moving C-alpha can count, so they are found through the cells.
ContactCounts count_contacts(const FixedAlphas& fixed, const std::vector<ModelAtom>& moving)
{
    ContactCounts c;
    std::vector<std::size_t> near;
    for (const auto& b : moving) {
        if (b.name != "CA")
            continue;
        near.clear();
        fixed.cells.near(b.position, near);
        for (const std::size_t a : near) {
            const float d = distance(fixed.at[a], b.position);
            // A severe pair counts in both totals: one at 1.8 raises both, one at 3.0 only the
            // clashes. Hence clashes is never below severe.
            c.severe += d <= kSevere;
            c.clashes += d <= kClash;
        }
    }
    return c;
}

float combine2models::rndup(float x)
{
    return qova::rndup(x);
}

// Returns 0 on success too. When an input cannot be read nothing is written, so a missing output
// file is the sign of failure.
int combine2models::combine2model(std::string /*output_dir*/, std::string /*targetID*/, std::string model_one,
                                  std::string model_two, std::string output, std::string /*R_dir*/)
{
    const auto one = read_lines(model_one);
    if (!one) {
        std::cout << "cannot open the model one\n";
        return 0;
    }
    const auto two_lines = read_lines(model_two);
    if (!two_lines) {
        std::cout << "cannot open the model two\n";
        return 0;
    }
    std::optional<Position> pa;
    std::vector<Position> fixed_cas;
    for (const auto& line : *one)
        if (is_alpha_carbon(line)) {
            // Overwritten by each C-alpha, so it ends as the last one of model one, where the next
            // domain is attached.
            pa = atom_position(line);
            fixed_cas.push_back(*pa);
        }
    std::optional<Position> pb;
    int first_serial = 0, first_residue = 0;
    std::vector<ModelAtom> two;
    std::vector<const std::string*> two_records;
    for (const auto& line : *two_lines) {
        if (!is_atom_record(line))
            continue;
        if (two.empty()) {
            first_serial = atom_serial(line);
            first_residue = atom_residue(line);
        }
        if (!pb && atom_name(line) == "CA")
            pb = atom_position(line);
        two.push_back({atom_position(line), atom_name(line)});
        // Kept in step with the parsed atoms, index for index. The pointers refer to the lines
        // read above, which must stay unchanged until the output is built.
        two_records.push_back(&line);
    }

    // A model without C-alpha atoms cannot be placed; it is appended where it is.
    if (pa && pb) {
        const FixedAlphas fixed(std::move(fixed_cas));
        const ContactCounts before = count_contacts(fixed, two);
        if (!placed_well(distance(*pb, *pa), before)) {
            const Position pc = grid_position(*pa, fixed);
            std::cout << "pC.x: " << pc.x << '\n' << "pC.y: " << pc.y << '\n' << "pC.z: " << pc.z << '\n';
            // Adds one common vector to every atom, so the domain's shape is kept. pb is a copy,
            // so it does not change when the first C-alpha itself is moved.
            for (auto& atom : two) {
                atom.position.x += pc.x - pb->x;
                atom.position.y += pc.y - pb->y;
                atom.position.z += pc.z - pb->z;
            }
            const ContactCounts moved = count_contacts(fixed, two);
            // Stricter than the test of the original place: once the domain has been moved, a
            // single clash starts the search.
            if (moved.clashes > 0)
                rotation_search(two, fixed, moved);
        }
    }

    std::ostringstream out;
    int last_serial = 0, last_residue = 0;
    // Only atom records are carried over; closing records such as TER or END would otherwise end
    // up in the middle of the joined model.
    for (const auto& line : *one) {
        if (!is_atom_record(line))
            continue;
        out << line << '\n';
        last_serial = atom_serial(line);
        last_residue = atom_residue(line);
    }
    for (std::size_t i = 0; i < two.size(); ++i) {
        const std::string& line = *two_records[i];
        // Numbers are shifted, not counted anew, so gaps survive: after residue 40, residues 5 and
        // 7 become 41 and 43. The cast makes the whole sum long long, so it cannot overflow int.
        const long long serial = static_cast<long long>(atom_serial(line)) + last_serial - first_serial + 1;
        const long long residue = static_cast<long long>(atom_residue(line)) + last_residue - first_residue + 1;
        // Rebuilds the fixed PDB columns: serial in 5 to 11, residue number in 23 to 26, a blank
        // in 27 in place of any insertion code. The layout holds as long as the serial fits seven
        // characters and the residue number four.
        out << columns(line, 1, 4) << std::setw(7) << serial << columns(pad_right(line, 30), 12, 22) << std::setw(4)
            << residue << ' ' << columns(pad_right(line, 30), 28, 30) << coordinate_fields(two[i].position)
            << from_column(line, 55) << '\n';
    }
    write_text(output, out.str());
    return 0;
}

// output_dir is joined to names as it is, so it must end with a separator. With n of 1 the
// complete model is just a copy of the first domain. After a failure at domain k, the complete
// file still holds the domains before it.
int combine_domains::combine_domain(std::string output_dir, std::string targetID, std::string complete,
                                    std::string R_dir, int n)
{
    if (!copy_file(output_dir + "1/d1.pdb", complete))
        return 0;
    for (int k = 2; k <= n; ++k) {
        const std::string domain = output_dir + std::to_string(k) + "/d" + std::to_string(k) + ".pdb";
        const std::string joined = output_dir + targetID + "_tmp.pdb";
        // A leftover from an earlier join must go first; otherwise, if this join wrote nothing,
        // the old file would be moved into place and pass for its result.
        remove_file(joined);
        combine2models().combine2model(output_dir, targetID, complete, domain, joined, R_dir);
        if (!move_file(joined, complete))
            return 0;
        std::cout << "domain " << k << " has been combined.\n";
    }
    return 1;
}

}  // namespace qova
