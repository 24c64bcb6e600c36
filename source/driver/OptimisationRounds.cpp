/*
 * Alternates a search for the optimum with a refinement that replaces each residue's rotamers by
 * ones derived from its optimal rotamer. The refinement finds that rotamer by its isOptimal mark,
 * so a search has to come first. The rotamers it creates are what the next search chooses from.
 */
#include "OptimisationRounds.h"

#include "CmnDef.h"
#include "StopWatch.h"

#include <vector>

namespace Tupex4 {

void RefineAroundOptimum(TUPEX::IResidue* residue) {
    int optimal = -1;
    for (int i = residue->CountRotamers() - 1; i >= 0; --i) {
        if (residue->Rotamer(static_cast<unsigned short>(i))->isOptimal()) {
            optimal = i;
            break;
        }
    }
    if (optimal < 0) return;
    // Counting down keeps the indices still to visit valid while rotamers are erased; the optimal
    // one ends up at index 0.
    for (int i = residue->CountRotamers() - 1; i >= 0; --i)
        if (i != optimal) residue->Rotamer(static_cast<unsigned short>(i))->Erase();
    TUPEX::IRotamer* best = residue->Rotamer(0);
    float chi[5];  // the angles and the undefined mark after the last
    float variance[5];
    // Without angles there is nothing to vary, so the optimal rotamer stays as the only one.
    if (best->GetAngles(chi, variance) == 0) return;
    TUPEX::ResRotInfo base{};
    TUPEX::SetRotInfo(&base, 1.0, best->AcidType(), chi, variance, best->Class());
    best->Erase();
    std::vector<TUPEX::ResRotInfo> derived(5000);
    unsigned short const count = DeriveSubrotamers(derived.data(), base, 100, SubrotThresholds::Refinement::lo,
                                                   SubrotThresholds::Refinement::hi);
    for (unsigned short k = 0; k < count; ++k) {
        TUPEX::ResRotInfo const& record = derived[k];
        residue->CreateRotamer(1.0 * record.probability, record.type, record.chi, nullptr, record.rotamerClass);
    }
}

void RunOptimisationRounds(TUPEX::IConformationalSpace* space, Chemistry::Protein const& protein, int rounds) {
    int R = rounds;
    while (R-- != 0) {
        {
            orv::Utilities::StopWatchC watch;
            orv::get_printf_ptr()(" \n");
            space->DeriveOptimum(nullptr, nullptr);
            orv::Utilities::PrintStopWatch(watch, "Deriving_Optimum");
        }
        // R is already lowered here: with 3 rounds it reads 2, 1, 0, so the last search is not
        // followed by a refinement.
        if (R == 0) break;
        orv::Utilities::StopWatchC watch;
        for (Chemistry::Residue* residue : protein.Residues->All)
            if (TUPEX::IResidue* target = space->Residue(residue->pdbPos.HashCode())) RefineAroundOptimum(target);
        orv::Utilities::PrintStopWatch(watch, "Generating_Subrotamers");
    }
}

}  // namespace Tupex4
