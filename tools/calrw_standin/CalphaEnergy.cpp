// calRW: a C-alpha level energy of a protein model, lower for more native-like
// traces. Reads the C-alpha atoms of a PDB file (ATOM lines, atom name CA) and
// prints "calRW energy = <value>". The energy sums four terms:
//  - virtual bonds: consecutive C-alpha atoms want to lie 3.8 A apart;
//  - virtual angles: the angle at each inner C-alpha should lie within 80-150 degrees;
//  - repulsion: C-alpha atoms three or more residues apart closer than 4 A;
//  - contacts: residues three or more apart within 8 A attract, hydrophobic
//    pairs most, so compact folds with a buried core score lowest.
// The result depends only on the file's content.
#include "AtomColumns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Residue {
    double x = 0, y = 0, z = 0;
    bool hydrophobic = false;
};

bool is_hydrophobic(const std::string& name)
{
    static const char* const kNames[] = {"ALA", "VAL", "LEU", "ILE", "MET", "PHE", "TRP", "CYS", "TYR", "PRO"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
}



std::vector<Residue> read_alpha_carbons(std::ifstream& in)
{
    std::vector<Residue> residues;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 4, "ATOM") != 0 || line.size() < 54 || atom_columns::trimmed(line.substr(12, 4)) != "CA")
            continue;
        Residue r;
        if (!atom_columns::read_coordinate(line, 30, r.x) || !atom_columns::read_coordinate(line, 38, r.y)
            || !atom_columns::read_coordinate(line, 46, r.z))
            continue;
        r.hydrophobic = is_hydrophobic(line.substr(17, 3));
        residues.push_back(r);
    }
    return residues;
}

double distance(const Residue& a, const Residue& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double angle_degrees(const Residue& a, const Residue& b, const Residue& c)
{
    const double ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z;
    const double vx = c.x - b.x, vy = c.y - b.y, vz = c.z - b.z;
    const double nu = std::sqrt(ux * ux + uy * uy + uz * uz), nv = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (nu == 0 || nv == 0)
        return 0;
    const double cosine = std::clamp((ux * vx + uy * vy + uz * vz) / (nu * nv), -1.0, 1.0);
    return std::acos(cosine) * 180.0 / M_PI;
}

// Full contact strength up to 6.5 A, fading to nothing at 8 A.
double contact_weight(double d)
{
    if (d <= 6.5)
        return 1.0;
    if (d >= 8.0)
        return 0.0;
    return (8.0 - d) / 1.5;
}

double contact_strength(const Residue& a, const Residue& b)
{
    if (a.hydrophobic && b.hydrophobic)
        return 1.0;
    if (a.hydrophobic != b.hydrophobic)
        return 0.3;
    return 0.5;
}

double energy(const std::vector<Residue>& r)
{
    double total = 0;
    for (std::size_t i = 0; i + 1 < r.size(); ++i) {
        const double d = distance(r[i], r[i + 1]) - 3.8;
        total += 10.0 * d * d;
    }
    for (std::size_t i = 1; i + 1 < r.size(); ++i) {
        const double theta = angle_degrees(r[i - 1], r[i], r[i + 1]);
        const double outside = theta < 80.0 ? 80.0 - theta : theta > 150.0 ? theta - 150.0 : 0.0;
        total += 0.01 * outside * outside;
    }
    for (std::size_t i = 0; i < r.size(); ++i) {
        for (std::size_t j = i + 3; j < r.size(); ++j) {
            const double d = distance(r[i], r[j]);
            if (d < 4.0)
                total += 10.0 * (4.0 - d) * (4.0 - d);
            total -= contact_strength(r[i], r[j]) * contact_weight(d);
        }
    }
    return total;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: calRW model.pdb\n";
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "calRW: cannot read " << argv[1] << '\n';
        return 1;
    }
    const auto residues = read_alpha_carbons(in);
    if (residues.empty()) {
        std::cerr << "calRW: no C-alpha atom in " << argv[1] << '\n';
        return 1;
    }
    std::printf("calRW energy = %.4f\n", energy(residues));
    return 0;
}
