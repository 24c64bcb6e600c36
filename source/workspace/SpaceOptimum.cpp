// Optimisation: the interaction graph is brought up to date and handed to the optimizer,
// whose choice of one rotamer per object is marked optimal; and the listing of the
// disulfide-bonded cysteine rotamer pairs of the solution.
#include "Space.h"

#include "InterfaceCall.h"
#include "ProblemTitle.h"
#include "Residue.h"
#include "StopWatch.h"
#include "Vumi.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// Returns null for a null pointer, for a rotamer that is not a residue's, and for a residue whose
// type code is not 3, so callers need only one null test.
CResidueRotamer const* AsCysteine(TUPEX::IRotamer const* rotamer) {
    auto const* const residueRotamer = dynamic_cast<CResidueRotamer const*>(rotamer);
    return residueRotamer != nullptr && residueRotamer->Type().Code == 3 ? residueRotamer : nullptr;
}

// Expects an upper-case mode, which GetSSBONDs ensures; a letter other than E or O lets every
// rotamer through.
bool PassesMode(CResidueRotamer const* rotamer, char mode) {
    if (mode == 'E') return rotamer->isEnabled();
    if (mode == 'O') return rotamer->isOptimal() != 0;
    return true;
}

}  // namespace

// Callback for the optimizer. It returns 0 when the index is past the last rotamer, -1 for an
// inactive rotamer, whose energy is left unwritten, and 1 otherwise. The object must have been
// stored as a TRotameric pointer, since the cast from void is unchecked.
signed char GetSelfEnergy(void const* object, unsigned short index, float* energy) {
    auto const* const rotameric = static_cast<TRotameric const*>(object);
    if (index >= rotameric->CountRotamers()) return 0;
    TRotamer const* const rotamer = rotameric->rotamers[index];
    if (!rotamer->isActive()) return -1;
    if (energy != nullptr) *energy = static_cast<float>(rotamer->GetSelfEnergy());
    return 1;
}

float CConformationalSpace::DeriveOptimum(char const*, TUPEX::OptConstraints const*) try {
    TUPEX::InterfaceCall const call(this);
    RequireResidues("DeriveOptimum");
    RotamericList objects;
    std::uint32_t const n = GetRotamerics(objects, true);
    for (std::uint32_t k = 0; k < n; ++k) objects[k]->PrepareForOptimization();
    UpdateInteractionGraph();

    // No object count is passed to ReduceCollisions; the extra entry leaves a null pointer after
    // the last object.
    std::vector<void*> list(n + 1, nullptr);
    for (std::uint32_t k = 0; k < n; ++k) list[k] = objects[k];
    // An entry that the search leaves untouched keeps 0xFFFF and reaches FixSolution as -1.
    std::vector<unsigned short> solution(n + 1, 0xFFFF);
    std::string const title = TUPEX::ProblemTitle(name);

    orv::Utilities::StopWatchC watch;
    float const energy = Vumi::ReduceCollisions(list.data(), GetSelfEnergy, GetInteractionTableView<TRotameric>,
                                                solution.data(), title.c_str());
    orv::Utilities::PrintStopWatch(watch, "Combinatorial_Search");

    // Entry k of the solution belongs to objects[k], so the object order must stay the same from
    // the filling of the list to here.
    for (std::uint32_t k = 0; k < n; ++k) objects[k]->FixSolution(static_cast<short>(solution[k]), false);

    std::string const report = TUPEX::LeakReportName(title);
    std::uint32_t const leaks = Vumi::DumpUnfreedMemory(report.c_str(), true, true);
    if (leaks != 0) {
        orv::Color::Scope colour(159);
        orv::get_printf_ptr()("\nWarning: %d items added to %s\n", static_cast<int>(leaks), report.c_str());
    }
    return energy;
} catch (...) {
    TUPEX::CallFailed(this);
}

// Either output array may be null, so a call with two nulls just counts the pairs. No capacity is
// passed: the arrays must have room for every pair found.
unsigned short CConformationalSpace::GetSSBONDs(TUPEX::IRotamer const** first, TUPEX::IRotamer const** second,
                                                char mode) const try {
    mode = static_cast<char>(std::toupper(static_cast<unsigned char>(mode)));
    unsigned short count = 0;
    for (auto const& [id, residue] : rMap)
        for (TRotamer const* const rotamer : residue->rotamers) {
            CResidueRotamer const* const cysteine = AsCysteine(rotamer);
            if (cysteine == nullptr || !PassesMode(cysteine, mode)) continue;
            // The null call only asks for the count, so the limit of 200 is checked before the
            // second call fills the array.
            unsigned short const N = cysteine->GetExternalBonds(nullptr);
            ORV_ASSERT(N < 200, kSpaceUnit, "Static buffer overflow");
            TUPEX::IRotamer* partners[200];
            cysteine->GetExternalBonds(partners);
            for (unsigned short k = 0; k < N; ++k) {
                CResidueRotamer const* const partner = AsCysteine(partners[k]);
                if (partner == nullptr || !PassesMode(partner, mode)) continue;
                // A bond met from both ends is kept only from the lower id: between objects 12 and
                // 40 it is listed once, with 12 in first. Equal ids are dropped too.
                if (id >= partner->owner->ObjectId()) continue;
                if (first != nullptr) first[count] = cysteine;
                if (second != nullptr) second[count] = partner;
                ++count;
            }
        }
    return count;
} catch (...) {
    TUPEX::CallFailed(this);
}
