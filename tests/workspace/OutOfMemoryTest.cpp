// Calls that run out of memory: the client gets the program's "Memory ran out" text, as
// the header promises texts, and the workspace it happened in is refused as a whole until
// it is deleted. The memory is bounded by an address-space limit in a child process, or
// one chosen allocation of a call fails; a call that fails so leaves no half-added object.
#include "WorkspaceFixture.h"

#include "CaughtErrorText.h"
#include "ChildProcess.h"
#include "FailingAllocation.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

using namespace workspace_test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space the process holds now, in bytes.
rlim_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// How a call ended: "ok", or the error text it raised.
template <typename Call>
std::string Outcome(Call&& call) {
    try {
        std::string const text = CaughtErrorText(call);
        return text.empty() ? "ok" : text;
    } catch (...) {
        return "an exception that is no error text";
    }
}

}  // namespace

TEST(OutOfMemory, AComputationRaisesTheProgramsTextAndTheWorkspaceIsRefusedUntilDeleted) {
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory, so no address-space limit can bound it";
    std::string const report = orv_test::RunInChildProcess([] {
        TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&orv::void_print_func), nullptr);
        Space space = NewSpace("2ISK.pdb");
        std::string const path = wstest::StructurePath("2ISK.pdb");
        space->LoadResidues(path.c_str(), true, nullptr);
        for (TUPEX::IResidue* r = space->TheFirstResidue(); r != nullptr; r = r->Next(true))
            if (r->CountRotamers() > 0) r->CreateDefaultRotamers(r->Rotamer(0)->AcidType(), -1, -1);
        // Room for a little more than what is held: the interaction graph needs far more.
        rlim_t const limit = AddressSpaceInUse() + (16u << 20);
        rlimit const bound{limit, limit};
        if (setrlimit(RLIMIT_AS, &bound) != 0) std::printf("no limit\n");
        std::printf("compute: %s\n", Outcome([&] { space->ComputeInteractionGraph(""); }).c_str());
        std::printf("optimum: %s\n", Outcome([&] { space->DeriveOptimum("", nullptr); }).c_str());
        std::printf("rotamer: %s\n",
                    Outcome([&] { space->TheFirstResidue()->CreateDefaultRotamers(TUPEX::ResidueType(18, 0), -1, -1); })
                        .c_str());
        space.reset();
        std::printf("deleted\n");
    });
    std::string const ranOut = std::string("compute: ") + orv::kMemoryRanOut + "\n";
    std::string const refused = "\n\nError: The workspace \"2ISK.pdb\" ran out of memory in an earlier call and may hold "
                                "half-computed values: it can only be deleted (DeleteConformationalSpace)\n";
    EXPECT_EQ(report, ranOut + "optimum: " + refused + "rotamer: " + refused + "deleted\n");
}

// A call that runs out of memory while it adds an object leaves no trace of it, whichever
// of its allocations fails: the workspace lists what it held, each object alive, and
// deleting the workspace deletes each object once. In a child process, which an object
// left behind deleted (or half linked into its chain) would bring down.
TEST(OutOfMemory, AnObjectWhoseAddingFailsLeavesNoTrace) {
    TUPEX::AtomInfo const atom{1.0, 2.0, 3.0, -0.5f, 8, " O  "};
    struct Case {
        char const* name;
        unsigned char kind;
        std::uint32_t held[2];  // identifiers the workspace holds before the call
        std::uint32_t added;    // 0: the smallest free one
        int position;           // of the added residue, between or beyond those held
    };
    Case const cases[] = {
        {"AddResidue under an identifier that starts a run of its own", TUPEX::RESIDUE, {1, 3}, 5, 5},
        {"AddResidue choosing the smallest free identifier", TUPEX::RESIDUE, {2, 3}, 0, 5},
        {"AddResidue linking two residues into one chain", TUPEX::RESIDUE, {1, 3}, 2, 1},
        {"AddFrameAtoms under an identifier that starts a run of its own", TUPEX::FRAME_ATOMS, {1, 3}, 5, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const report = orv_test::RunInChildProcess([&] {
            TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&orv::void_print_func), nullptr);
            auto const add = [&](CConformationalSpace& space, std::uint32_t id, int position) {
                if (c.kind == TUPEX::RESIDUE)
                    space.AddResidue(wstest::IdealBackbone(position), id);
                else
                    space.AddFrameAtoms(1, &atom, id);
            };
            for (long failing = 0;; ++failing) {
                Space space = NewSpace("registry");
                add(*space, c.held[0], 0);
                add(*space, c.held[1], 2);
                FailAllocation(failing);
                std::string const text = CaughtErrorText([&] { add(*space, c.added, c.position); });
                FailAllocation(-1);
                if (text.empty()) break;
                if (text != orv::kMemoryRanOut) std::printf("allocation %ld: %s\n", failing, text.c_str());
                std::vector<TUPEX::IObject*> objects(space->CountObjects(c.kind));
                space->GetObjects(objects.data(), c.kind);
                bool const asHeld = objects.size() == 2 && objects[0]->ObjectId() == c.held[0] &&
                                    objects[1]->ObjectId() == c.held[1] && objects[0]->ObjectType() == c.kind &&
                                    objects[1]->ObjectType() == c.kind;
                if (!asHeld) std::printf("allocation %ld: %zu objects listed\n", failing, objects.size());
            }
            std::printf("done");
        });
        EXPECT_EQ(report, "done");
    }
}
