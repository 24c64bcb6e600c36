// Settling the disulfide bonds of the workspace: every pair of active cysteine rotamers of
// different residues that can bond at all (DisulfideClosure) is scored from its sulfur
// frames, the optimizer picks the bonds with
// the lowest energy in which no residue takes part twice, and both rotamers of each chosen
// bond become the only active, optimal rotamers of their residues.
#include "Disulfides.h"

#include "CmnDef.h"
#include "DisulfideClosure.h"
#include "Residue.h"
#include "SilentConsole.h"
#include "Space.h"
#include "Vumi.h"

#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr char kUnit[] = "Disulfides";

// Whether the two cysteines can bond at all: some chi1 of each must give their sulfurs a
// bond's geometry. Depends on the residues only, whatever their rotamers.
bool CanBond(CResidueRotamer const* a, CResidueRotamer const* b, orv::ChainBuilder const& sg1,
             orv::ChainBuilder const& sg2) {
    Chemistry::Atom const* const cb1 = a->fsc->FindAtom(Chemistry::AtomId::CB);
    Chemistry::Atom const* const cb2 = b->fsc->FindAtom(Chemistry::AtomId::CB);
    if (cb1 == nullptr || cb2 == nullptr) return false;
    Chemistry::CysteineSulfur const first{a->OwnerResidue()->AtomPosition(Chemistry::AtomId::CA), cb1->position,
                                          sg1.Origin()};
    Chemistry::CysteineSulfur const second{b->OwnerResidue()->AtomPosition(Chemistry::AtomId::CA), cb2->position,
                                           sg2.Origin()};
    return Chemistry::DisulfideClosable(first, second);
}

TRotameric const* OwnerOf(TRotamer const* rotamer) { return rotamer->owner; }

// Fixes the rotamer as its residue's solution, bonded to the partner.
void FixBonded(CResidueRotamer* rotamer, CResidueRotamer* partner) {
    rotamer->bonded.insert(partner);
    rotamer->FixSolution(true);
    rotamer->owner->InitializeBoundingBox();
}

}  // namespace

signed char GetDisulfideBondEnergy(void const* bond, unsigned short state, float* energy) {
    if (state > 1) return 0;
    if (energy == nullptr) return 1;
    *energy = state == 0 ? 0.0f : static_cast<SSBond const*>(bond)->energy;
    return 1;
}

float ss_bond_collision(void const*, unsigned short sa, unsigned short sb) {
    return sa != 0 && sb != 0 ? 10000.0f : 0.0f;
}

orv::Graphs::PairEnergyFn CheckForDisulfideBondsCollision(void const* a, void const* b, void const**) {
    if (a == b) return nullptr;
    auto const* const x = static_cast<SSBond const*>(a);
    auto const* const y = static_cast<SSBond const*>(b);
    TRotameric const* const x1 = OwnerOf(x->first);
    TRotameric const* const x2 = OwnerOf(x->second);
    TRotameric const* const y1 = OwnerOf(y->first);
    TRotameric const* const y2 = OwnerOf(y->second);
    if (x1 == y1 || x1 == y2 || x2 == y1 || x2 == y2) return ss_bond_collision;
    return nullptr;
}

void CConformationalSpace::ResolveDisulfideBonds() {
    // The active cysteine rotamers with their sulfur frames, in residue order and then
    // rotamer order; each residue's number in that order tells earlier from later.
    struct Sulfur {
        std::size_t residue;
        TRotameric const* owner;
        CResidueRotamer* rotamer;
        orv::ChainBuilder frame;
    };
    std::vector<Sulfur> sulfurs;
    std::size_t residue = 0;
    for (auto const& [id, object] : rMap) {
        for (TRotamer* const rotamer : object->rotamers) {
            CResidueRotamer* const cys = rotamer->AsResidue();
            orv::ChainBuilder frame;
            if (cys == nullptr || !cys->isActive() || !cys->fsc->GetActiveSulfur(frame)) continue;
            sulfurs.push_back({residue, object, cys, frame});
        }
        ++residue;
    }

    std::vector<SSBond> candidates;
    std::map<std::pair<TRotameric const*, TRotameric const*>, bool> bondable;
    for (Sulfur const& later : sulfurs)
        for (Sulfur const& earlier : sulfurs) {
            if (earlier.residue >= later.residue) break;
            CResidueRotamer* const r1 = later.rotamer;
            CResidueRotamer* const r2 = earlier.rotamer;
            auto const pair = std::make_pair(later.owner, earlier.owner);
            auto known = bondable.find(pair);
            if (known == bondable.end()) known = bondable.emplace(pair, CanBond(r1, r2, later.frame, earlier.frame)).first;
            if (!known->second) continue;
            double const mean = (r1->GetSelfEnergy() + r2->GetSelfEnergy()) * 0.5;
            double const score = Chemistry::ScoreDisulfideBond(later.frame, earlier.frame, 50.0 - mean);
            if (!(score > 0)) continue;
            candidates.push_back({r1, r2, Chemistry::DisulfideBondEnergy(score)});
        }

    std::vector<void*> list;
    for (SSBond& candidate : candidates) list.push_back(&candidate);
    list.push_back(nullptr);
    std::vector<unsigned short> solution(list.size(), 0);
    {
        SilentConsole silence;
        Vumi::ReduceCollisions(list.data(), GetDisulfideBondEnergy, CheckForDisulfideBondsCollision, solution.data(),
                               nullptr);
    }

    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (solution[k] == 0) continue;
        SSBond const* const ss = &candidates[k];
        ORV_ASSERT_AS(ss->first->isOptimal() == 0, "ss->first->is.optimal == 0", kUnit, "Rotamer has been already fixed");
        ORV_ASSERT_AS(ss->second->isOptimal() == 0, "ss->second->is.optimal == 0", kUnit,
                      "Rotamer has been already fixed");
        CResidueRotamer* const first = ss->first->AsResidue();
        CResidueRotamer* const second = ss->second->AsResidue();
        FixBonded(first, second);
        FixBonded(second, first);
    }
}
