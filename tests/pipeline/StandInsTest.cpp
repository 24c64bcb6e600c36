// The two small programs qova runs in place of its outside energy and backbone
// tools: the C-alpha energy ranks a native trace above distorted ones, and the
// backbone builder puts N, C and O close to where a crystal structure has them.
#include "ModelAtoms.h"
#include "OutsidePrograms.h"
#include "Protein.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

using namespace qova_test;

namespace {

// Starts two programs as child processes on C-alpha traces taken from one crystal structure and
// judges them by exit status, captured output and the PDB files they leave. atoms_of and only
// reduce a file to the atoms of one name, write_trace turns such a list back into a CA-only file,
// and run starts the program on it. Rebuilt models are read with the same helpers, so they can be
// compared with the native atoms directly. Every test has its own ScratchDir, which holds inputs,
// captures and results together.
const std::string kNative = std::string(TUPEX_SHARED_DIR) + "/data/modelling/elastase/reference/native.pdb";

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs a program with its standard output and error captured.
ProgramRun run(const ScratchDir& dir, std::vector<std::string> argv)
{
    // exec makes the shell replace itself with the program, so no shell process stays between
    // run_program and the program whose status is tested.
    std::string command = "exec";
    // Single quotes keep blanks and "$" in a path literal. An argument must not hold a single
    // quote itself, since that would end the quoting.
    for (const auto& arg : argv)
        command += " '" + arg + "'";
    // The shell empties stderr.txt at every start, so a second run in the same folder does not see
    // the messages of the first.
    command += " 2>'" + dir / "stderr.txt" + "'";
    ProgramRun r;
    r.status = qova::run_program({"/bin/sh", "-c", command}, {"", dir / "stdout.txt", false});
    r.out = read_file(dir / "stdout.txt");
    r.err = read_file(dir / "stderr.txt");
    return r;
}

struct Atom {
    std::string name, residue_name;
    int residue = 0;
    qova::Position at;
};

// Takes lines long enough to reach the end of the z coordinate (column 54) and, of alternate
// locations, those marked blank or A. An atom listed as A and B therefore appears once.
std::vector<Atom> atoms_of(const std::string& file)
{
    std::vector<Atom> atoms;
    for (const auto& line : lines_of(file))
        if (qova::is_atom_record(line) && line.size() >= 54 && (line[16] == ' ' || line[16] == 'A')) {
            // " CA " becomes "CA". A name of blanks only ends up empty: the first erase clears it,
            // and in the second npos + 1 wraps round to 0.
            std::string name = line.substr(12, 4);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            atoms.push_back({name, line.substr(17, 3), qova::atom_residue(line), qova::atom_position(line)});
        }
    return atoms;
}

std::vector<Atom> only(const std::vector<Atom>& atoms, const std::string& name)
{
    std::vector<Atom> kept;
    for (const auto& a : atoms)
        if (a.name == name)
            kept.push_back(a);
    return kept;
}

void write_trace(const std::string& path, const std::vector<Atom>& trace)
{
    std::string text;
    int serial = 1;
    for (const auto& a : trace)
        text += atom_line(serial++, "CA", a.residue_name, a.residue, a.at.x, a.at.y, a.at.z) + "\n";
    write_file(path, text);
}

// Output without "=" gives NAN, which fails both EXPECT_LT and EXPECT_EQ, so a missing energy
// cannot pass as a low one.
double energy_of(const std::string& output)
{
    const auto equals = output.find('=');
    return equals == std::string::npos ? NAN : std::atof(output.c_str() + equals + 1);
}

}  // namespace

TEST(CalphaEnergy, NativeTraceScoresBelowNoisyAndExtendedOnes)
{
    ScratchDir dir;
    const auto native = only(atoms_of(kNative), "CA");
    ASSERT_GT(native.size(), 200u);
    auto noisy = native, extended = native;
    std::mt19937 draw(7);
    std::normal_distribution<float> noise(0.0f, 1.5f);
    for (std::size_t i = 0; i < native.size(); ++i) {
        noisy[i].at = {native[i].at.x + noise(draw), native[i].at.y + noise(draw), native[i].at.z + noise(draw)};
        // A flat zigzag: neighbours lie sqrt(3.3² + 1.9²) = 3.81 apart, the usual C-alpha spacing,
        // so the trace is unfolded but its steps stay realistic.
        extended[i].at = {3.3f * static_cast<float>(i), i % 2 ? 1.9f : 0.0f, 0.0f};
    }
    std::map<std::string, double> energies;
    for (const auto& [name, trace] : {std::pair{"native", native}, {"noisy", noisy}, {"extended", extended}}) {
        write_trace(dir / name + ".pdb", trace);
        const ProgramRun r = run(dir, {CALRW_EXECUTABLE, dir / name + ".pdb"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.out.rfind("calRW energy = ", 0), 0u) << r.out;
        // The first newline must be the last character. For empty output both sides would be npos,
        // so it is the prefix check above that catches that case.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        energies[name] = energy_of(r.out);
    }
    EXPECT_LT(energies["native"], energies["noisy"]);
    EXPECT_LT(energies["native"], energies["extended"]);
    // The same model scores the same from another folder.
    const ProgramRun again = run(dir, {CALRW_EXECUTABLE, dir / "native.pdb"});
    EXPECT_EQ(energy_of(again.out), energies["native"]);
}

TEST(CalphaEnergy, UnreadableModelsFailOnStandardError)
{
    ScratchDir dir;
    write_file(dir / "no_ca.pdb", atom_line(1, "N", "GLY", 1, 0, 0, 0) + "\nHETATM    2  CA  GLY     2\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{CALRW_EXECUTABLE, dir / "missing.pdb"}, {CALRW_EXECUTABLE, dir / "no_ca.pdb"},
          {CALRW_EXECUTABLE}}) {
        const ProgramRun r = run(dir, args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_NE(r.err, "") << args.back();
    }
}

namespace {

// Pairs atoms by residue number and does not superpose, so both lists must share one coordinate
// frame. A model residue that the native lacks makes at() throw, and an empty model gives NaN,
// which fails the limit.
double rmsd(const std::vector<Atom>& model, const std::vector<Atom>& native)
{
    std::map<int, qova::Position> reference;
    for (const auto& a : native)
        reference[a.residue] = a.at;
    double sum = 0;
    for (const auto& a : model) {
        const double d = qova::distance(a.at, reference.at(a.residue));
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(model.size()));
}

Chemistry::pdbData::ResidueID position(int number)
{
    return Chemistry::pdbData::ResidueID(' ', number, ' ');
}

}  // namespace

TEST(BackboneBuilder, RebuildsANativeTraceCloseToTheCrystal)
{
    ScratchDir dir;
    const auto native = atoms_of(kNative);
    const auto trace = only(native, "CA");
    write_trace(dir / "trace.pdb", trace);
    const ProgramRun r = run(dir, {PULCHRA_EXECUTABLE, "-g", "-c", "-e", "-q", "-v", dir / "trace.pdb"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rebuilt = atoms_of(dir / "trace.rebuilt.pdb");
    // N, CA, C and O for each residue plus one closing OXT; the loops below index these lists,
    // hence the ASSERT.
    ASSERT_EQ(rebuilt.size(), 4 * trace.size() + 1);
    EXPECT_EQ(rebuilt.back().name, "OXT");
    EXPECT_EQ(only(rebuilt, "OXT").size(), 1u);

    const auto alphas = only(rebuilt, "CA");
    for (std::size_t i = 0; i < trace.size(); ++i) {
        EXPECT_EQ(alphas[i].residue, trace[i].residue);
        EXPECT_EQ(alphas[i].residue_name, trace[i].residue_name);
        // Exactly 0, without tolerance: the builder may add atoms but must not move the C-alphas
        // it was given.
        EXPECT_EQ(qova::distance(alphas[i].at, trace[i].at), 0.0f) << trace[i].residue;
    }
    for (const char* name : {"N", "C", "O"})
        EXPECT_LT(rmsd(only(rebuilt, name), only(native, name)), 1.0) << name;

    // Ideal bond lengths within the residues and across every peptide bond.
    const struct {
        const char *from, *to;
        double length;
        int next;  // 1: the second atom belongs to the next residue
    } bonds[] = {{"N", "CA", 1.458, 0}, {"CA", "C", 1.525, 0}, {"C", "O", 1.231, 0}, {"C", "N", 1.329, 1}};
    for (const auto& bond : bonds) {
        const auto from = only(rebuilt, bond.from), to = only(rebuilt, bond.to);
        // With next = 1 the loop stops one residue early, because the last C has no following N:
        // 30 residues have 29 peptide bonds.
        for (std::size_t i = 0; i + static_cast<std::size_t>(bond.next) < from.size(); ++i)
            EXPECT_NEAR(qova::distance(from[i].at, to[i + static_cast<std::size_t>(bond.next)].at), bond.length, 0.02)
                << bond.from << "-" << bond.to << " of residue " << from[i].residue;
    }

    // Tupex4's reader takes every residue and links them into one chain.
    Chemistry::Protein protein((dir / "trace.rebuilt.pdb").c_str());
    EXPECT_EQ(protein.Residues->All.size(), trace.size());
    EXPECT_EQ(protein.Residues->NTerms.size(), 1u);
    EXPECT_NE(protein.FindResidue(position(trace.back().residue)), nullptr);
}

TEST(BackboneBuilder, BridgesAChainBreak)
{
    ScratchDir dir;
    auto trace = only(atoms_of(kNative), "CA");
    trace.resize(30);
    // The whole second half moves by the same amount, so distances inside each half stay native
    // and only the step between indices 14 and 15 changes.
    for (std::size_t i = 15; i < trace.size(); ++i)
        trace[i].at.x += 8.0f;  // residues 15 and 16 now lie far apart
    write_trace(dir / "broken.pdb", trace);
    const ProgramRun r = run(dir, {PULCHRA_EXECUTABLE, dir / "broken.pdb"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rebuilt = atoms_of(dir / "broken.rebuilt.pdb");
    EXPECT_EQ(rebuilt.size(), 4 * trace.size() + 1);
    Chemistry::Protein protein((dir / "broken.rebuilt.pdb").c_str());
    EXPECT_EQ(protein.Residues->All.size(), trace.size());
    // The builder still writes one model, 4 * 30 + 1 = 121 atoms, but the reader sees the wide
    // step as the start of a second chain.
    EXPECT_EQ(protein.Residues->NTerms.size(), 2u);
}

TEST(BackboneBuilder, RefusesUnreadableOrTooShortTraces)
{
    ScratchDir dir;
    write_file(dir / "one.pdb", atom_line(1, "CA", "GLY", 1, 0, 0, 0) + "\n");
    for (const std::string name : {"missing", "one"}) {
        const ProgramRun r = run(dir, {PULCHRA_EXECUTABLE, "-q", dir / name + ".pdb"});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err, "") << name;
        // A refused trace must not leave a result file that a later step could take for a model.
        EXPECT_FALSE(exists(dir / name + ".rebuilt.pdb")) << name;
    }
}
