// Misuse of the programming interface, as a new user might try it from the header alone:
// every row calls the library wrongly and checks the documented answer (a result, or an
// error text naming the cause) instead of a crash, a hang or a wrong result given as
// success. Rows that fork or lower the descriptor limit run in a child process.
// No row may see an internal check's text (a fault of the library, not of the client), in
// a text thrown or printed.
// Usage: interface_misuse <parameter file> <input PDB file> <empty scratch folder>
#include "ClientSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace installed_client;

namespace {

// Every error text the rows have caught.
std::string caught;

// The error text a call throws; empty when it throws none.
std::string ErrorOf(std::function<void()> const& call) {
    try {
        // A text the library throws is a plain char pointer, and that is the one type caught here;
        // an exception of another type passes through to the caller.
        call();
    } catch (char const* text) {
        // Kept as well as returned, because a row compares the returned text and drops it, while
        // main searches everything caught during the row for an internal check's text.
        caught += text;
        return text;
    }
    // Empty stands for "did not throw", so a row that looks for part of a message in the result
    // also fails when the library accepts the misuse.
    return {};
}

bool ShowsInternalCheck(std::string const& text) {
    return text.find("Assertion of") != std::string::npos || text.find("Internal inconsistency") != std::string::npos;
}

bool Contains(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

// A whole prediction: residues with fitted and library rotamers, graph and optimum.
float Predict(std::string const& parameters, std::string const& input) {
    // The holder deletes the workspace on each way out, also when a call below throws, so the rows
    // can repeat predictions without piling up workspaces.
    Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "predict"));
    w.space->LoadResidues(input.c_str(), true, nullptr);
    // Called with a null array, GetObjects serves to give the number of residues, which sizes the
    // vector; the second call then fills it. Both calls must ask for the same kind of object.
    std::vector<TUPEX::IObject*> objects(w.space->GetObjects(static_cast<TUPEX::IObject**>(nullptr), TUPEX::RESIDUE));
    w.space->GetObjects(objects.data(), TUPEX::RESIDUE);
    for (TUPEX::IObject* object : objects) {
        TUPEX::IResidue* const residue = w.space->Residue(object->ObjectId());
        // Rotamer(0) supplies the amino acid type, so a residue that got no fitted rotamer from
        // the file has to be skipped. The library rotamers are added before the graph is computed,
        // so that it covers them too.
        if (residue->CountRotamers() > 0)
            residue->CreateDefaultRotamers(residue->Rotamer(0)->AcidType(), -1.0f, -1.0f);
    }
    w.space->ComputeInteractionGraph("");
    return w.space->DeriveOptimum("", nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s <parameter file> <input PDB file> <empty scratch folder>\n", argv[0]);
        return 2;
    }
    std::string const parameters = argv[1];
    std::string const input = argv[2];
    fs::path const scratch = argv[3];
    // Installed before the first workspace exists, so that messages from every later call land in
    // `printed`, where the rows look for them.
    TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&Collect), nullptr);
    // The yardstick for later rows: the same input must give exactly this energy after a misuse,
    // in a forked child or under a descriptor limit. The comparison is by ==, without a tolerance,
    // so a prediction has to be repeatable to the last bit.
    float const reference = Predict(parameters, input);

    // `check` returns true when the library gave the documented answer; the two texts serve the
    // report alone. The checks capture main's locals by reference, so they must run while those
    // are alive.
    struct Row {
        char const* call;
        char const* misuse;
        std::function<bool()> check;
    };
    std::vector<Row> const rows = {
        {"DeleteConformationalSpace", "the same workspace deleted twice",
         [&] {
             // A raw pointer instead of the Workspace holder, whose destructor would add a third
             // deletion.
             TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(parameters.c_str(), "twice");
             TUPEX::DeleteConformationalSpace(space);
             TUPEX::DeleteConformationalSpace(space);
             // A double deletion may do its damage later, so the row passes only if a complete
             // prediction afterwards still gives the reference energy.
             return Predict(parameters, input) == reference;
         }},
        {"DeleteConformationalSpace", "a pointer that is no workspace of the library",
         [&] {
             long long foreign[64] = {};
             TUPEX::DeleteConformationalSpace(reinterpret_cast<TUPEX::IConformationalSpace*>(foreign));
             // The first and last elements are sampled to see that the library did not write into
             // memory it does not own.
             return foreign[0] == 0 && foreign[63] == 0;
         }},
        {"AddResidue", "backbone coordinates NaN or infinite",
         [&] {
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "coordinates"));
             TUPEX::BackboneCoords backbone{{0, 0, 0}, {1.46, 0, 0}, {2.0, 1.4, 0}, {1.5, 2.5, 0}};
             backbone.CA[1] = NAN;
             std::string const nan = ErrorOf([&] { w.space->AddResidue(backbone, 0); });
             // Finite again before the oxygen is spoiled, so that one atom is wrong at a time and
             // the second message has to name O, not CA.
             backbone.CA[1] = 0;
             backbone.O[2] = INFINITY;
             std::string const inf = ErrorOf([&] { w.space->AddResidue(backbone, 0); });
             // Besides naming the atom, a refused call must leave nothing behind: the workspace
             // still counts no residue after both attempts.
             return Contains(nan, "backbone atom CA") && Contains(inf, "backbone atom O") &&
                    w.space->CountObjects(TUPEX::RESIDUE) == 0;
         }},
        {"LoadResidues", "a file that does not exist",
         [&] {
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "missing"));
             std::string const missing = (scratch / "missing.pdb").string();
             return Contains(ErrorOf([&] { w.space->LoadResidues(missing.c_str(), true, nullptr); }),
                             "Unable to open file \"" + missing + "\" (No such file or directory)");
         }},
        {"LoadResidues, ComputeInteractionGraph", "a residue that is PRO in one alternate location, SER in others",
         [&] {
             // The stream is a temporary, destroyed at the end of this statement, so the file is
             // flushed and closed before LoadResidues opens it. N has no alternate location and is
             // shared; from CA on, A is PRO and B is SER, both with occupancy 0.33 at CA.
             std::ofstream(scratch / "altloc.pdb")
                 << "ATOM      1  N   PRO A  22       4.915  12.683  -3.102  1.00  1.83           N\n"
                    "ATOM      2  CA APRO A  22       6.042  13.429  -2.601  0.33  1.82           C\n"
                    "ATOM      3  C  APRO A  22       6.387  13.122  -1.160  0.33  1.66           C\n"
                    "ATOM      4  O  APRO A  22       5.480  13.006  -0.345  0.33  2.09           O\n"
                    "ATOM      5  CB APRO A  22       5.655  14.896  -2.744  0.33  2.86           C\n"
                    "ATOM      6  CG APRO A  22       4.661  14.854  -4.058  0.57  2.66           C\n"
                    "ATOM      7  CD APRO A  22       3.957  13.505  -3.910  0.57  2.27           C\n"
                    "ATOM      8  CA BSER A  22       6.034  13.399  -2.687  0.33  1.55           C\n"
                    "ATOM      9  C  BSER A  22       6.367  13.062  -1.223  0.33  2.92           C\n"
                    "ATOM     10  O  BSER A  22       5.412  13.050  -0.345  0.33  1.87           O\n"
                    "ATOM     11  CB BSER A  22       5.409  14.835  -2.876  0.33  2.60           C\n"
                    "ATOM     12  OG BSER A  22       4.760  15.243  -1.635  0.21  2.11           O\n";
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "altloc"));
             // The two alternates share chain and number and must count as one residue, not two.
             bool const loaded = w.space->LoadResidues((scratch / "altloc.pdb").c_str(), true, nullptr) == 1;
             TUPEX::IResidue* const residue = w.space->TheFirstResidue();
             // Starts false when there is no residue or no rotamer; otherwise the loop below would
             // have nothing to check and the row would pass for the wrong reason.
             bool same_type = residue != nullptr && residue->CountRotamers() > 0;
             for (unsigned short k = 0; same_type && k < residue->CountRotamers(); ++k)
                 same_type = residue->Rotamer(k)->AcidType().Code == 12;  // PRO
             return loaded && same_type && ErrorOf([&] { w.space->ComputeInteractionGraph(""); }).empty();
         }},
        {"ComputeInteractionGraph, DeriveOptimum", "on a workspace without residues",
         [&] {
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "empty"));
             // Both calls are made on the same empty workspace, so DeriveOptimum must refuse by
             // itself even though no graph was computed before it.
             return Contains(ErrorOf([&] { w.space->ComputeInteractionGraph(""); }), "holds no residue") &&
                    Contains(ErrorOf([&] { w.space->DeriveOptimum("", nullptr); }), "holds no residue");
         }},
        {"LoadResidues", "a file of hetero groups only",
         [&] {
             std::ofstream(scratch / "water.pdb")
                 << "HETATM    1  O   HOH W   1      50.000  50.000  50.000  1.00  0.00           O\n";
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "water"));
             // Drops what creating the workspace may have printed, so the text looked for below
             // comes from LoadResidues. This misuse is answered by a count of 0 and a message, not
             // by a thrown text.
             printed.clear();
             return w.space->LoadResidues((scratch / "water.pdb").c_str(), true, nullptr) == 0 &&
                    Contains(printed, "holds no ATOM record of an amino acid");
         }},
        {"CreateRotamer", "probability NaN, infinite, negative or 0",
         [&] {
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "values"));
             // Loaded with false here, where Predict passes true: the row ends by requiring 0
             // rotamers, so the residue has to start without any.
             w.space->LoadResidues(input.c_str(), false, nullptr);
             TUPEX::IResidue* const residue = w.space->TheFirstResidue();
             // Zero is the boundary case: it is finite but not positive, and must be refused like
             // the others. The first value accepted, or refused with another text, fails the row.
             for (double const p : {std::nan(""), HUGE_VAL, -HUGE_VAL, -1.0, 0.0})
                 if (!Contains(ErrorOf([&] { residue->CreateRotamer(p, TUPEX::ResidueType(18, 0), nullptr, nullptr, 0); }),
                               "is not a positive finite number"))
                     return false;
             return residue->CountRotamers() == 0;
         }},
        {"CreateDefaultRotamers", "cut-off NaN, top probability NaN or infinite",
         [&] {
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "values"));
             w.space->LoadResidues(input.c_str(), false, nullptr);
             TUPEX::IResidue* const residue = w.space->TheFirstResidue();
             TUPEX::ResidueType const leu(10, 0);
             // The other argument is -1 each time, a value Predict passes for both without an
             // error, so the bad value alone can cause the refusal and the message must name the
             // right argument.
             return Contains(ErrorOf([&] { residue->CreateDefaultRotamers(leu, NAN, -1); }), "the cut-off") &&
                    Contains(ErrorOf([&] { residue->CreateDefaultRotamers(leu, -1, NAN); }), "the top probability") &&
                    Contains(ErrorOf([&] { residue->CreateDefaultRotamers(leu, -1, INFINITY); }),
                             "the top probability") &&
                    residue->CountRotamers() == 0;
         }},
        {"CreateRotamer", "one residue given more rotamers than a count holds",
         [&] {
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "many"));
             w.space->LoadResidues(input.c_str(), false, nullptr);
             TUPEX::IResidue* const residue = w.space->TheFirstResidue();
             std::string error;
             // Calls k = 0 to 32766 fill the residue to 32767, the largest signed 16-bit number,
             // and the call with k = 32767 must throw, which ends the loop. The bound of 70001
             // lies beyond 65536, so a 16-bit count that wrapped round unnoticed would still end
             // the loop, and fail the row.
             for (int k = 0; k < 70001 && error.empty(); ++k)
                 error = ErrorOf([&] { residue->CreateRotamer(0.5, TUPEX::ResidueType(18, 0), nullptr, nullptr, 0); });
             return Contains(error, "an object holds at most 32767") && residue->CountRotamers() == 32767;
         }},
        {"ResetRotamerLibrary", "a library cut short",
         [&] {
             Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "library"));
             // The rotamer library is expected in the same folder as the parameter file given on
             // the command line.
             fs::path const library = fs::path(parameters).parent_path() / "bbDepRotLib.bin";
             std::ifstream whole(library, std::ios::binary);
             std::string const bytes{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
             std::ofstream(scratch / "cut.bin", std::ios::binary) << bytes.substr(0, 500000);
             printed.clear();
             // The size is tested first: were the library missing or no longer than 500000 bytes,
             // the copy would not be cut short and the row would prove nothing.
             return bytes.size() > 500000 && !w.space->ResetRotamerLibrary((scratch / "cut.bin").c_str(), false) &&
                    Contains(printed, "holds 500000 bytes where its header describes");
         }},
        {"CreateConformationalSpace", "a parameter file that does not exist, run where no library lies",
         [&] {
             fs::path const missing = scratch / "missing.ini";
             std::string const error = ErrorOf([&] {
                 // Should creation succeed after all, the workspace is deleted at once; the error
                 // text then stays empty.
                 TUPEX::DeleteConformationalSpace(TUPEX::CreateConformationalSpace(missing.c_str(), "x"));
             });
             // With a bbDepRotLib.bin in the working directory the situation this row describes
             // does not arise, so it passes whatever the call answered.
             return fs::exists("bbDepRotLib.bin") ||
                    Contains(error, "was not read (No such file or directory)");
         }},
        {"fork", "fork() five times while another thread computes; each child predicts",
         [&] {
             // fork copies only the calling thread, so a lock that `busy` holds at that moment
             // stays locked in the child with nobody to release it. A child stuck on one is ended
             // by InChild's alarm after 120 seconds.
             std::atomic<bool> stop{false};
             std::thread busy([&] {
                 while (!stop) Predict(parameters, input);
             });
             bool ok = true;
             for (int k = 0; k < 5 && ok; ++k) {
                 // The pause lets the other thread get into its work, so the forks fall at
                 // different points of its predictions.
                 std::this_thread::sleep_for(std::chrono::milliseconds(30));
                 ok = InChild(120, [&] { return Predict(parameters, input) == reference; });
             }
             // `busy` reads the flag between predictions, so join waits for the current one to
             // finish. It must be joined on the way out, as destroying a joinable std::thread
             // terminates the program.
             stop = true;
             busy.join();
             return ok;
         }},
        {"CreateConformationalSpace", "40 workspaces with a limit of 24 open files; then the client's own fopen",
         [&] {
             return InChild(120, [&] {
                 // Both the soft and the hard limit are lowered, and an unprivileged process
                 // cannot raise a hard limit again; in the child this leaves the later work of the
                 // parent alone.
                 rlimit const limit{24, 24};
                 if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
                 // Workspace can be neither copied nor moved, hence the pointers. All 40 stay
                 // alive until the end of the row, so if each kept even one file open, the limit
                 // of 24 would be passed.
                 std::vector<std::unique_ptr<Workspace>> held;
                 for (int k = 0; k < 40; ++k)
                     held.push_back(std::make_unique<Workspace>(TUPEX::CreateConformationalSpace(parameters.c_str(), "n")));
                 std::FILE* const own = std::fopen(input.c_str(), "r");
                 bool const opened = own != nullptr;
                 if (own != nullptr) std::fclose(own);
                 return opened && Predict(parameters, input) == reference;
             });
         }},
    };

    int failed = 0;
    for (Row const& row : rows) {
        bool ok = false;
        std::string error;
        // Each row starts with empty records, so a text left by one row cannot satisfy or fail the
        // next.
        printed.clear();
        caught.clear();
        try {
            ok = row.check();
        } catch (char const* text) {
            error = text;
        }
        // This overrules the row's own verdict: even a row that got its expected answer fails if
        // such a text was caught, printed or thrown out of it.
        if (ShowsInternalCheck(caught + printed + error)) {
            ok = false;
            std::printf("  an internal check's text was seen:\n%s%s%s\n", caught.c_str(), printed.c_str(), error.c_str());
        }
        std::printf("%-40s %-75s %s\n", row.call, row.misuse, ok ? "ok" : "FAILED");
        if (!error.empty()) std::printf("  %s\n", error.c_str());
        if (!ok) ++failed;
    }
    // size() is unsigned, so it is cast before the signed subtraction.
    std::printf("%d passed, %d failed\n", static_cast<int>(rows.size()) - failed, failed);
    return failed == 0 ? 0 : 1;
}
