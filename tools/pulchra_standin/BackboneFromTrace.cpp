// Rebuilds the backbone (N, CA, C, O, and OXT on the last residue) of a protein
// from its C-alpha trace, keeping every C-alpha where it is.
//
// Usage: pulchra [-options ...] model.pdb  — options are accepted and ignored;
// the result is written beside the model as its name with ".pdb" replaced by
// ".rebuilt.pdb".
//
// Each pair of consecutive C-alpha atoms carries one trans peptide unit
// (C, O of the first residue, N of the second) with ideal bond lengths; its two
// bond angles are opened or closed together so that the unit spans the actual
// C-alpha distance exactly. What the trace leaves open is the rotation of each
// peptide plane about its C-alpha axis: a Viterbi pass over 72 rotations per
// plane picks the combination with the best N-CA-C angles and backbone
// dihedrals (a coarse Ramachandran preference). Where two C-alpha atoms lie too
// far apart (or too close) for one peptide unit, each side keeps ideal geometry
// and the chain stays broken there.
#include "AtomColumns.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }
Vec unit(Vec a)
{
    const double n = norm(a);
    return n > 0 ? (1.0 / n) * a : Vec{1, 0, 0};
}

constexpr double kPi = 3.14159265358979323846;
double radians(double degrees) { return degrees * kPi / 180.0; }
double degrees(double radians) { return radians * 180.0 / kPi; }

// Ideal backbone geometry.
constexpr double kCaC = 1.525, kCN = 1.329, kNCa = 1.458, kCO = 1.231;
constexpr double kCaCN = 116.2, kCNCa = 121.7, kCaCO = 120.5, kNCaC = 111.2;

double angle(Vec a, Vec b, Vec c)
{
    const double cosine = dot(unit(a - b), unit(c - b));
    return degrees(std::acos(std::max(-1.0, std::min(1.0, cosine))));
}

double dihedral(Vec a, Vec b, Vec c, Vec d)
{
    const Vec b1 = b - a, b2 = c - b, b3 = d - c;
    return degrees(std::atan2(norm(b2) * dot(b1, cross(b2, b3)), dot(cross(b1, b2), cross(b2, b3))));
}

// The atom d placed from a, b, c by bond |cd|, angle bcd and dihedral abcd.
Vec place(Vec a, Vec b, Vec c, double bond, double bond_angle, double torsion)
{
    const Vec bc = unit(c - b);
    const Vec n = unit(cross(b - a, bc));
    const Vec m = cross(n, bc);
    const double t = radians(bond_angle), p = radians(torsion);
    const Vec local{-bond * std::cos(t), bond * std::sin(t) * std::cos(p), bond * std::sin(t) * std::sin(p)};
    return c + local.x * bc + local.y * m + local.z * n;
}

// One peptide unit in its own plane: the first C-alpha at the origin, the next on
// the positive x axis, the unit's atoms on the positive-y side (u = 0, v > 0).
struct PeptideUnit {
    std::array<double, 2> c, o, n;  // (along the C-alpha axis, across it)
    double span = 0;                // C-alpha to C-alpha
};

// A planar trans unit whose two bond angles are widened by `opening` degrees.
PeptideUnit peptide_unit(double opening)
{
    using P = std::array<double, 2>;
    auto turn = [](P d, double a) {
        return P{d[0] * std::cos(a) - d[1] * std::sin(a), d[0] * std::sin(a) + d[1] * std::cos(a)};
    };
    const P ca{0, 0}, c{kCaC, 0};
    const P to_n = turn({1, 0}, radians(180 - kCaCN - opening));
    const P n{c[0] + kCN * to_n[0], c[1] + kCN * to_n[1]};
    const P to_ca = turn(to_n, -radians(180 - kCNCa - opening));
    const P ca2{n[0] + kNCa * to_ca[0], n[1] + kNCa * to_ca[1]};
    const P to_o = turn({-1, 0}, radians(kCaCO));  // from C, on the side away from N
    const P o{c[0] + kCO * to_o[0], c[1] + kCO * to_o[1]};
    // Rotate so that the second C-alpha lies on the x axis, then make the unit's side positive.
    const double span = std::hypot(ca2[0] - ca[0], ca2[1] - ca[1]);
    const double a = -std::atan2(ca2[1], ca2[0]);
    PeptideUnit unit{turn(c, a), turn(o, a), turn(n, a), span};
    if (unit.c[1] < 0)
        for (auto* p : {&unit.c, &unit.o, &unit.n})
            (*p)[1] = -(*p)[1];
    return unit;
}

constexpr double kMinOpening = -35.0, kMaxOpening = 45.0;

// The unit that spans `distance` exactly, or nothing when no opening reaches it.
bool fitted_unit(double distance, PeptideUnit& unit)
{
    double low = kMinOpening, high = kMaxOpening;
    if (distance < peptide_unit(low).span || distance > peptide_unit(high).span)
        return false;
    for (int step = 0; step < 60; ++step) {
        const double mid = 0.5 * (low + high);
        (peptide_unit(mid).span < distance ? low : high) = mid;
    }
    unit = peptide_unit(0.5 * (low + high));
    return true;
}

struct Residue {
    std::string name = "GLY", chain = " ", number = "   1", insertion = " ";
    Vec ca, n, c, o, oxt;
};

constexpr int kRotations = 72;

// The peptide atoms between residues i and i + 1 for every plane rotation.
struct PlaneChoices {
    std::array<Vec, kRotations> c, o, n;
};

PlaneChoices plane_choices(Vec ca1, Vec ca2, Vec reference)
{
    const double d = norm(ca2 - ca1);
    const Vec x = unit(ca2 - ca1);
    Vec e1 = reference - dot(reference, x) * x;
    if (norm(e1) < 1e-6)
        e1 = std::abs(x.x) < 0.9 ? cross(x, Vec{1, 0, 0}) : cross(x, Vec{0, 1, 0});
    e1 = unit(e1);
    const Vec e2 = cross(x, e1);
    PeptideUnit unit;
    const bool spans = fitted_unit(d, unit);
    if (!spans)
        unit = peptide_unit(0.0);
    // Across a break the nitrogen keeps its ideal place next to the second C-alpha.
    const double n_along = spans ? unit.n[0] : d - (unit.span - unit.n[0]);
    PlaneChoices choices;
    for (int k = 0; k < kRotations; ++k) {
        const double t = 2 * kPi * k / kRotations;
        const Vec across = std::cos(t) * e1 + std::sin(t) * e2;
        choices.c[k] = ca1 + unit.c[0] * x + unit.c[1] * across;
        choices.o[k] = ca1 + unit.o[0] * x + unit.o[1] * across;
        choices.n[k] = ca1 + n_along * x + unit.n[1] * across;
    }
    return choices;
}

double wrapped(double difference)
{
    while (difference > 180)
        difference -= 360;
    while (difference < -180)
        difference += 360;
    return difference;
}

// A coarse backbone-dihedral preference: helix, sheet, polyproline and left-handed helix.
double ramachandran(double phi, double psi)
{
    struct Basin {
        double phi, psi, width, weight;
    };
    static const Basin kBasins[] = {
        {-63, -42, 15, 1.0}, {-120, 130, 25, 0.6}, {-70, 145, 20, 0.5}, {60, 45, 15, 0.05}};
    double sum = 1e-4;
    for (const auto& b : kBasins) {
        const double dphi = wrapped(phi - b.phi), dpsi = wrapped(psi - b.psi);
        sum += b.weight * std::exp(-(dphi * dphi + dpsi * dpsi) / (2 * b.width * b.width));
    }
    return -std::log(sum);
}

// The cost of residue i between the plane before it (rotation a) and the one after it (b).
double residue_cost(const PlaneChoices& before, int a, const PlaneChoices& after, int b, Vec ca)
{
    const Vec n = before.n[a], c = after.c[b];
    const double bend = angle(n, ca, c) - kNCaC;
    const double phi = dihedral(before.c[a], n, ca, c), psi = dihedral(n, ca, c, after.n[b]);
    return 0.05 * bend * bend + ramachandran(phi, psi);
}

void rebuild(std::vector<Residue>& r)
{
    const std::size_t planes = r.size() - 1;
    std::vector<PlaneChoices> choices;
    for (std::size_t i = 0; i < planes; ++i) {
        const Vec before = i > 0 ? r[i - 1].ca : r[i].ca, after = i + 2 < r.size() ? r[i + 2].ca : r[i + 1].ca;
        choices.push_back(plane_choices(r[i].ca, r[i + 1].ca, (before - r[i].ca) + (after - r[i + 1].ca)));
    }
    // Viterbi: best[i][b] is the lowest cost of planes 0..i with plane i at rotation b.
    std::vector<std::array<double, kRotations>> best(planes);
    std::vector<std::array<int, kRotations>> from(planes);
    best[0].fill(0.0);
    for (std::size_t i = 1; i < planes; ++i) {
        for (int b = 0; b < kRotations; ++b) {
            double lowest = std::numeric_limits<double>::infinity();
            for (int a = 0; a < kRotations; ++a) {
                const double cost = best[i - 1][a] + residue_cost(choices[i - 1], a, choices[i], b, r[i].ca);
                if (cost < lowest) {
                    lowest = cost;
                    from[i][b] = a;
                }
            }
            best[i][b] = lowest;
        }
    }
    std::vector<int> rotation(planes);
    int last = 0;
    for (int b = 1; b < kRotations; ++b)
        if (best[planes - 1][b] < best[planes - 1][last])
            last = b;
    rotation[planes - 1] = last;
    for (std::size_t i = planes - 1; i > 0; --i)
        rotation[i - 1] = from[i][rotation[i]];

    for (std::size_t i = 0; i < planes; ++i) {
        r[i].c = choices[i].c[rotation[i]];
        r[i].o = choices[i].o[rotation[i]];
        r[i + 1].n = choices[i].n[rotation[i]];
    }
    // The first nitrogen and the last carbonyl carbon follow ideal angles and common dihedrals.
    r[0].n = place(r[1].n, r[0].c, r[0].ca, kNCa, kNCaC, 140.0);
    Residue& end = r.back();
    const Residue& previous = r[r.size() - 2];
    end.c = place(previous.c, end.n, end.ca, kCaC, kNCaC, -65.0);
    end.o = place(end.n, end.ca, end.c, kCO, kCaCO, 140.0);
    end.oxt = place(end.n, end.ca, end.c, kCO, kCaCO, -40.0);
}



std::vector<Residue> read_trace(std::ifstream& in)
{
    std::vector<Residue> trace;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 4, "ATOM") != 0 || line.size() < 54 || atom_columns::trimmed(line.substr(12, 4)) != "CA")
            continue;
        Residue r;
        if (!atom_columns::read_coordinate(line, 30, r.ca.x) || !atom_columns::read_coordinate(line, 38, r.ca.y)
            || !atom_columns::read_coordinate(line, 46, r.ca.z))
            continue;
        r.name = line.substr(17, 3);
        r.chain = line.substr(21, 1);
        r.number = line.substr(22, 4);
        r.insertion = line.substr(26, 1);
        trace.push_back(r);
    }
    return trace;
}

void write_atom(std::FILE* out, int& serial, const char* name, const Residue& r, Vec p, char element)
{
    std::fprintf(out, "ATOM  %5d %-4s %3s %1s%4s%1s   %8.3f%8.3f%8.3f  1.00  0.00           %c\n", serial++, name,
                 r.name.c_str(), r.chain.c_str(), r.number.c_str(), r.insertion.c_str(), p.x, p.y, p.z, element);
}

std::string rebuilt_name(const std::string& input)
{
    const std::string suffix = ".pdb";
    if (input.size() >= suffix.size() && input.compare(input.size() - suffix.size(), suffix.size(), suffix) == 0)
        return input.substr(0, input.size() - suffix.size()) + ".rebuilt.pdb";
    return input + ".rebuilt.pdb";
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argv[argc - 1][0] == '-') {
        std::cerr << "usage: pulchra [options] model.pdb\n";
        return 1;
    }
    const std::string input = argv[argc - 1];
    std::ifstream in(input);
    if (!in) {
        std::cerr << "pulchra: cannot read " << input << '\n';
        return 1;
    }
    auto residues = read_trace(in);
    if (residues.size() < 2) {
        std::cerr << "pulchra: " << input << " holds fewer than two C-alpha atoms\n";
        return 1;
    }
    rebuild(residues);

    const std::string output = rebuilt_name(input);
    std::FILE* out = std::fopen(output.c_str(), "w");
    if (!out) {
        std::cerr << "pulchra: cannot write " << output << '\n';
        return 1;
    }
    int serial = 1;
    for (const auto& r : residues) {
        write_atom(out, serial, " N", r, r.n, 'N');
        write_atom(out, serial, " CA", r, r.ca, 'C');
        write_atom(out, serial, " C", r, r.c, 'C');
        write_atom(out, serial, " O", r, r.o, 'O');
    }
    write_atom(out, serial, " OXT", residues.back(), residues.back().oxt, 'O');
    std::fprintf(out, "TER\nEND\n");
    const bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written) {
        std::cerr << "pulchra: cannot write " << output << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}
