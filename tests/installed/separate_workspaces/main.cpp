// Workspaces of one process must not change each other's results. The program solves a
// structure with two parameter files that differ only in the hydrogen-bond criterion,
// first each alone, then with both workspaces alive at once (also through a saved and
// restored workspace), then on 8 threads with a workspace each. Every energy must equal
// the one of its parameter file alone; afterwards the print function installed at the
// start must still receive the library's messages, and the working folder, empty at the
// start, must still be empty.
// Usage: separate_workspaces <parameter file> <input PDB file> <empty scratch folder>
#include "ClientSupport.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace installed_client;

namespace {

std::atomic<unsigned long> messages{0};

int Counting(char const*, ...) {
    ++messages;
    return 0;
}

// Residues with fitted and library rotamers.
void Load(TUPEX::IConformationalSpace& space, std::string const& input) {
    space.LoadResidues(input.c_str(), true, nullptr);
    std::vector<TUPEX::IObject*> objects(space.GetObjects(static_cast<TUPEX::IObject**>(nullptr), TUPEX::RESIDUE));
    space.GetObjects(objects.data(), TUPEX::RESIDUE);
    for (TUPEX::IObject* object : objects) {
        TUPEX::IResidue* const residue = space.Residue(object->ObjectId());
        if (residue->CountRotamers() > 0)
            residue->CreateDefaultRotamers(residue->Rotamer(0)->AcidType(), -1.0f, -1.0f);
    }
}

float Solve(TUPEX::IConformationalSpace& space) {
    space.ComputeInteractionGraph("");
    return space.DeriveOptimum("", nullptr);
}

float SolveAlone(std::string const& parameters, std::string const& input) {
    Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "alone"));
    Load(*w.space, input);
    return Solve(*w.space);
}

// The parameter file with the hydrogen-bond criterion changed (the last value of a key
// wins) and the library named by its absolute path, so that it serves from any folder.
std::string WriteSecondFile(fs::path const& first, fs::path const& folder) {
    std::ifstream in(first);
    std::stringstream text;
    text << in.rdbuf();
    fs::path const library = fs::absolute(first).parent_path() / "bbDepRotLib.bin";
    if (fs::exists(library)) text << "\n[RotLib]\nFilePath = " << library.string() << "\n";
    text << "\n[HydrogenBonds]\nOptDistance = 3.0\nOptDistVar = 1.2\nMax_H_angle = 60\n";
    fs::path const second = folder / "wide_hydrogen_bonds.ini";
    std::ofstream(second) << text.str();
    return second.string();
}

int failures = 0;

void Expect(bool ok, char const* what, float got, float expected) {
    std::printf("%-52s %10.4f  expected %10.4f  %s\n", what, got, expected, ok ? "ok" : "FAILED");
    if (!ok) ++failures;
}

void ExpectEnergy(char const* what, float got, float expected) { Expect(got == expected, what, got, expected); }

int Run(std::string const& first, std::string const& input, fs::path const& scratch) {
    fs::path const work = scratch / "work";
    fs::create_directories(work);
    std::string const second = WriteSecondFile(first, scratch);
    fs::current_path(work);

    float const eA = SolveAlone(first, input);
    float const eB = SolveAlone(second, input);
    Expect(eA != eB, "the two parameter files give different energies", eA, eB);

    {
        Workspace const a(TUPEX::CreateConformationalSpace(first.c_str(), "A"));
        Workspace const b(TUPEX::CreateConformationalSpace(second.c_str(), "B"));
        Load(*a.space, input);
        Load(*b.space, input);
        a.space->ComputeInteractionGraph("");
        b.space->ComputeInteractionGraph("");
        ExpectEnergy("A solved while B exists", a.space->DeriveOptimum("", nullptr), eA);
        ExpectEnergy("B solved while A exists", b.space->DeriveOptimum("", nullptr), eB);

        std::string const saved = (scratch / "A.workspace").string();
        if (!a.space->SaveWorkspace(saved.c_str())) {
            std::printf("The workspace of A could not be saved\n");
            return 1;
        }
        Workspace const c(TUPEX::CreateConformationalSpace(second.c_str(), "C"));
        Workspace const restored(TUPEX::RestoreWorkspace(saved.c_str()));
        Load(*c.space, input);
        ExpectEnergy("B solved after A's workspace was restored", Solve(*c.space), eB);
        ExpectEnergy("the restored A solved after B", restored.space->DeriveOptimum("", nullptr), eA);
    }

    constexpr int kThreads = 8;
    std::vector<float> energies(kThreads, 0.0f);
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                energies[t] = SolveAlone(t % 2 == 0 ? first : second, input);
            } catch (char const* text) {
                errors[t] = text;
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        std::string const what = "thread " + std::to_string(t) + (t % 2 == 0 ? " (A)" : " (B)");
        if (!errors[t].empty()) std::printf("%s: %s\n", what.c_str(), errors[t].c_str());
        ExpectEnergy(what.c_str(), energies[t], t % 2 == 0 ? eA : eB);
    }

    unsigned long const before = messages.load();
    { Workspace const probe(TUPEX::CreateConformationalSpace(first.c_str(), "probe")); }
    bool const heard = messages.load() > before;
    std::printf("%-52s %s\n", "the print function still receives messages", heard ? "ok" : "FAILED");
    if (!heard) ++failures;

    std::vector<std::string> left;
    for (fs::directory_entry const& entry : fs::directory_iterator(work)) left.push_back(entry.path().filename());
    std::printf("%-52s %s\n", "no file in the working folder", left.empty() ? "ok" : "FAILED");
    for (std::string const& name : left) std::printf("    %s\n", name.c_str());
    if (!left.empty()) ++failures;
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s <parameter file> <input PDB file> <empty scratch folder>\n", argv[0]);
        return 2;
    }
    TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&Counting), nullptr);
    try {
        return Run(fs::absolute(argv[1]).string(), fs::absolute(argv[2]).string(), fs::absolute(argv[3]));
    } catch (char const* text) {
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
}
