#include "WorkspaceTestSupport.h"

#include "Substance.h"

#include <cstdio>
#include <cstdlib>

using namespace wstest;
using Chemistry::ResidueType;

namespace {

unsigned RegisteredAtomTypes() {
    unsigned count = 0;
    for (unsigned short serial = 1; serial <= Chemistry::Substance::MaxTypes; ++serial)
        if (Chemistry::Substance::Get(serial)->Serial() != 0) ++count;
    return count;
}

// Every residue type (histidine in both protonation states) at some position of a
// real chain, with both chain ends capped and the N end once a proline and once not.
void BuildFullWorkspaces() {
    for (int nTerminalCode : {int{ResidueType::PRO}, int{ResidueType::SER}}) {
        Structure structure("1CRN.pdb");
        SpacePtr space = MakeSpace();
        std::vector<CResidue*> const residues = AddResidues(*space, structure.protein);
        for (std::size_t i = 0; i < residues.size(); ++i) {
            int const code = i == 0 ? nTerminalCode : static_cast<int>(i % ResidueType::NumberOfTypes);
            residues[i]->CreateDefaultRotamers(TUPEX::ResidueType(static_cast<signed char>(code), 0), -1.0f, -1.0f);
        }
        for (CResidue* residue : residues) residue->DiscloseAtomSets();
    }
}

// The atom-type registry only grows, so the count is taken in a fresh process: the test
// runs itself again as a child that builds the workspaces and reports the count.
TEST(AtomTypeRegistry, FullWorkspaceLeavesRoomForFramesAndWaters) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            BuildFullWorkspaces();
            unsigned const count = RegisteredAtomTypes();
            std::fprintf(stderr, "atom types: %u\n", count);
            // Waters add an oxygen and a hydrogen type; frames need room of their own.
            std::exit(count + 2 < Chemistry::Substance::MaxTypes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "atom types: [0-9]+");
}

}  // namespace
