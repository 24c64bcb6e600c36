// Calls that run out of memory: the client gets the program's "Memory ran out" text, as
// the header promises texts, and the workspace it happened in is refused as a whole until
// it is deleted. The memory is bounded by an address-space limit in a child process.
#include "WorkspaceFixture.h"

#include "CaughtErrorText.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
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
