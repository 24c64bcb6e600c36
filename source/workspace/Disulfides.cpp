// Settling the disulfide bonds of the workspace: every pair of active cysteine rotamers of
// different residues that can bond at all (DisulfideClosure) is scored from its sulfur
// frames, the pair of rotamers of each two residues with the lowest bond energy becomes a
// candidate bond, the optimizer picks the candidates with the lowest energy in which no
// residue takes part twice, and both rotamers of each chosen bond become the only active,
// optimal rotamers of their residues.
#include "Disulfides.h"

#include "CmnDef.h"
#include "DisulfideClosure.h"
#include "Residue.h"
#include "SilentConsole.h"
#include "Space.h"
#include "Vumi.h"

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char kUnit[] = "Disulfides";

// The most pairs of cysteines one group of cysteines within reach of one another may form:
// the optimizer settles them exactly and at once (its work grows steeply beyond), and the
// residues of a real structure, which keep their distance, form far fewer.
constexpr std::size_t kMostPairsInAGroup = 24;
// The most objects the optimizer takes.
constexpr std::size_t kMostBondPairs = 65535;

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
        double selfEnergy;  // the rotamer's, once its residue meets a partner
    };
    std::vector<Sulfur> sulfurs;
    std::size_t residue = 0;
    for (auto const& [id, object] : rMap) {
        for (TRotamer* const rotamer : object->rotamers) {
            CResidueRotamer* const cys = rotamer->AsResidue();
            orv::ChainBuilder frame;
            if (cys == nullptr || !cys->isActive() || !cys->fsc->GetActiveSulfur(frame)) continue;
            sulfurs.push_back({residue, object, cys, frame, 0.0});
        }
        ++residue;
    }

    // The sulfurs of residue k are sulfurs[firsts[k]] up to sulfurs[firsts[k + 1]].
    std::vector<std::size_t> firsts;
    for (std::size_t k = 0; k < sulfurs.size(); ++k)
        if (k == 0 || sulfurs[k].residue != sulfurs[k - 1].residue) firsts.push_back(k);
    firsts.push_back(sulfurs.size());
    std::size_t const residues = firsts.size() - 1;

    // Of the candidates of one pair of residues at most one can be in a solution, and
    // another candidate of the same pair with the lowest energy does as well in its place:
    // the optimizer is given the lowest of each pair (the last of equal ones), so that its
    // problem grows with the pairs of residues that can bond, not with their rotamers.
    std::vector<SSBond> candidates;
    // Groups of cysteines joined by pairs that can bond, with their pairs counted.
    std::vector<std::size_t> group(residues);
    std::vector<std::size_t> pairsInGroup(residues, 0);
    for (std::size_t k = 0; k < residues; ++k) group[k] = k;
    auto const groupOf = [&group](std::size_t k) {
        while (group[k] != k) k = group[k] = group[group[k]];
        return k;
    };
    std::vector<char> energiesKnown(residues, 0);
    auto const knowEnergies = [&](std::size_t k) {
        if (energiesKnown[k] != 0) return;
        for (std::size_t i = firsts[k]; i < firsts[k + 1]; ++i) sulfurs[i].selfEnergy = sulfurs[i].rotamer->GetSelfEnergy();
        energiesKnown[k] = 1;
    };
    for (std::size_t l = 0; l < residues; ++l)
        for (std::size_t e = 0; e < l; ++e) {
            Sulfur const& firstLater = sulfurs[firsts[l]];
            Sulfur const& firstEarlier = sulfurs[firsts[e]];
            if (!CanBond(firstLater.rotamer, firstEarlier.rotamer, firstLater.frame, firstEarlier.frame)) continue;
            knowEnergies(l);
            knowEnergies(e);
            std::optional<SSBond> best;
            for (std::size_t i = firsts[l]; i < firsts[l + 1]; ++i)
                for (std::size_t j = firsts[e]; j < firsts[e + 1]; ++j) {
                    Sulfur const& later = sulfurs[i];
                    Sulfur const& earlier = sulfurs[j];
                    double const mean = (later.selfEnergy + earlier.selfEnergy) * 0.5;
                    double const score = Chemistry::ScoreDisulfideBond(later.frame, earlier.frame, 50.0 - mean);
                    if (!(score > 0)) continue;
                    float const energy = Chemistry::DisulfideBondEnergy(score);
                    if (!best || energy <= best->energy) best = SSBond{later.rotamer, earlier.rotamer, energy};
                }
            if (!best) continue;
            candidates.push_back(*best);
            std::size_t const a = groupOf(l);
            std::size_t const b = groupOf(e);
            if (a != b) {
                group[a] = b;
                pairsInGroup[b] += pairsInGroup[a];
            }
            if (++pairsInGroup[b] > kMostPairsInAGroup)
                ORV_RAISE(kUnit, "The cysteines around " << sulfurs[firsts[l]].owner->IdString() << " form more than "
                                                         << kMostPairsInAGroup << " pairs within a disulfide bond's "
                                                         << "reach of one another: at most " << kMostPairsInAGroup
                                                         << " such pairs can be settled together");
        }
    if (candidates.size() > kMostBondPairs)
        ORV_RAISE(kUnit, candidates.size() << " pairs of cysteines can form a disulfide bond: at most "
                                           << kMostBondPairs << " pairs can be settled");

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
