#include "FlexibleSCEnergy.h"

#include "PerThread.h"
#include "ShapesContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <span>
#include <unordered_map>

namespace Chemistry {

namespace {

using Tetrahedral = orv::kDOPs::Geometry::Tetrahedral;

// Holds one reference on a side chain's conformation chunk and gives it back on every path.
class ChunkHold {
public:
    explicit ChunkHold(FlexibleSideChain const* sideChain) : sideChain_(sideChain) { sideChain_->ConfChunk_Compute(1); }
    ~ChunkHold() { sideChain_->ConfChunk_Release(false); }
    ChunkHold(ChunkHold const&) = delete;
    ChunkHold& operator=(ChunkHold const&) = delete;

private:
    FlexibleSideChain const* sideChain_;
};

void CheckTemperature(double RT) {
    ORV_ASSERT_AS(RT > 0.0, "RT > 0.0", kFlexibleSCUnit, "Invalid FRM temperature");
}

// One profile byte: fine steps near zero, square-root steps further out, clamped at 127.
signed char ProfileByte(double energy) {
    float const f = static_cast<float>(energy);
    if (f > 71.0f) return 127;
    if (f > 9.0f) return static_cast<signed char>(std::trunc(static_cast<float>(15.0f * std::sqrt(f))));
    if (f >= -9.0f) return static_cast<signed char>(std::trunc(5.0 * static_cast<double>(f)));
    if (f >= -71.0f) return static_cast<signed char>(-std::trunc(static_cast<float>(15.0f * std::sqrt(-f))));
    return -127;
}

// All that the atom-pair terms of two side chains' levels are resolved from: each atom's
// kind and type, level by level (the enumerated side chain's levels first), the calculator
// and the hydrogen-bond criterion, which sets the reach of a bond. The rotamers of one
// residue share their atoms' kinds and types, so consecutive rotamer pairs of two residues
// resolve the same terms, which are then kept instead of resolved again.
struct TermsSource {
    struct PartyKey {
        Substance const* type;
        AtomPairTerm::Party::Kind kind;
        bool hydrogenElement;
        bool operator==(PartyKey const&) const = default;
    };

    void Describe(ConformationWalk const& enumerated, ConformationWalk const& partner,
                  Atom::PwEnergyCalculator const* calc, HBondCriterion const& criterion) {
        parties.clear();
        levelSizes.clear();
        for (ConformationWalk const* walk : {&enumerated, &partner})
            for (std::size_t level = 0; level < walk->Levels().size(); ++level) {
                AtomPairTerm::Party const* const levelParties = walk->LevelParties(level);
                std::size_t const count = walk->LevelAtomCount(level);
                for (std::size_t i = 0; i < count; ++i) {
                    AtomPairTerm::Party const& party = levelParties[i];
                    parties.push_back(PartyKey{party.atom->type, party.kind, party.hydrogenElement});
                }
                levelSizes.push_back(count);
            }
        enumeratedLevels = enumerated.Levels().size();
        calculator = calc;
        detect = criterion.detect;
        oxygenReach = criterion.dc[2];
        hydrogenReach = criterion.dc[3];
    }

    // Whether Describe would give exactly what this holds, worked out without a copy.
    bool Matches(ConformationWalk const& enumerated, ConformationWalk const& partner,
                 Atom::PwEnergyCalculator const* calc, HBondCriterion const& criterion) const {
        if (calculator != calc || detect != criterion.detect || oxygenReach != criterion.dc[2] ||
            hydrogenReach != criterion.dc[3] || enumeratedLevels != enumerated.Levels().size())
            return false;
        std::size_t party = 0;
        std::size_t levelSize = 0;
        for (ConformationWalk const* walk : {&enumerated, &partner})
            for (std::size_t level = 0; level < walk->Levels().size(); ++level) {
                AtomPairTerm::Party const* const levelParties = walk->LevelParties(level);
                std::size_t const count = walk->LevelAtomCount(level);
                if (levelSize == levelSizes.size() || levelSizes[levelSize++] != count) return false;
                if (parties.size() - party < count) return false;
                for (std::size_t i = 0; i < count; ++i) {
                    AtomPairTerm::Party const& p = levelParties[i];
                    if (!(parties[party++] == PartyKey{p.atom->type, p.kind, p.hydrogenElement})) return false;
                }
            }
        return levelSize == levelSizes.size() && party == parties.size();
    }

    std::vector<PartyKey> parties;
    std::vector<std::size_t> levelSizes;
    std::size_t enumeratedLevels = 0;
    Atom::PwEnergyCalculator const* calculator = nullptr;
    bool detect = false;
    float oxygenReach = 0.0f;
    float hydrogenReach = 0.0f;
};

// What the side-chain pair energy reuses from call to call, so that it allocates only
// while the lists grow: the side chains' walks, the step totals and the level pairings. The
// pairs of two residues meet the same few dozen side chains again and again, so the walks
// of the side chains met last are kept, the one unused longest giving way to a new one
// (half as many walks cost 9 % more work in reloads; twice as many, 8 MB more per large
// structure with eight threads, for a quarter of a percent less work).
struct PairScratch {
    static constexpr std::size_t kWalks = 64;

    // The side chain's free self energy at the temperature, worked out again only when the
    // self energies or the temperature changed since it was last asked for.
    double FreeSelfEnergyOf(FlexibleSideChain const* sideChain, double RT) {
        Slot& slot = SlotOf(sideChain);
        if (slot.selfEnergiesVersion != sideChain->SelfEnergiesVersion() || slot.selfRT != RT) {
            slot.freeSelfEnergy = sideChain->GetSelfEnergy(RT);
            slot.selfEnergiesVersion = sideChain->SelfEnergiesVersion();
            slot.selfRT = RT;
        }
        return slot.freeSelfEnergy;
    }

    // The side chain's walk; a second call for another side chain leaves the first walk in place.
    ConformationWalk& WalkOf(FlexibleSideChain const* sideChain) {
        Slot& slot = SlotOf(sideChain);
        if (!slot.walk.IsOf(sideChain)) slot.walk.Load(sideChain);
        return slot.walk;
    }

    struct Slot {
        ConformationWalk walk;
        FlexibleSideChain const* owner = nullptr;
        std::uint64_t selfEnergiesVersion = 0;  // none: versions start at 1
        double selfRT = 0.0;
        double freeSelfEnergy = 0.0;
    };

    // The side chain's slot, now the newest; a slot given to it anew holds another side
    // chain's walk and free self energy, which its chunk generation and self-energy version
    // tell apart.
    Slot& SlotOf(FlexibleSideChain const* sideChain) {
        auto const found = slotOf.find(sideChain);
        if (found != slotOf.end()) {
            std::list<Slot>::iterator const slot = found->second;
            slots.splice(slots.begin(), slots, slot);  // now the newest
            return *slot;
        }
        if (slots.size() < kWalks) {
            slots.emplace_front();
        } else {
            slotOf.erase(slots.back().owner);
            slots.splice(slots.begin(), slots, std::prev(slots.end()));
        }
        Slot& slot = slots.front();
        slot.owner = sideChain;
        slotOf.emplace(sideChain, slots.begin());
        return slot;
    }
    std::list<Slot> slots;  // the newest first
    std::unordered_map<FlexibleSideChain const*, std::list<Slot>::iterator> slotOf;
    PairwiseEnergyCalculator::Scratch room;
    std::vector<LevelPairing> pairings;
    // What the terms in the pairings were resolved from.
    TermsSource resolvedFrom;
};

PairScratch& ThreadPairScratch() {
    static orv::PerThread<PairScratch> scratch;
    return scratch.Get();
}

// One pairing per level of the enumerated side chain with every level of the partner; both
// walks get their atom copies when a pair of overlapping levels has a term that reads them.
void PreparePairings(ConformationWalk& enumerated, ConformationWalk& partner, PairScratch& scratch,
                     Atom::PwEnergyCalculator const* calc) {
    std::vector<FlexibleSideChain::Level*> const& partnerLevels = partner.Levels();
    HBondCriterion const& criterion = CurrentHBondCriterion();
    bool const detect = criterion.detect;
    if (!scratch.resolvedFrom.Matches(enumerated, partner, calc, criterion)) {
        scratch.resolvedFrom.Describe(enumerated, partner, calc, criterion);
        for (LevelPairing& pairing : scratch.pairings)
            for (LevelPairing::WithPartnerLevel& with : pairing.partnerLevels) with.resolved = false;
    }
    std::size_t used = 0;
    bool readsAtoms = false;
    // Both side chains' chunks are held: their level boxes are there.
    FlexibleSideChain::Box const* const partnerBoxes =
        partnerLevels.empty() ? nullptr : partnerLevels.front()->owner->LevelBoxes();
    for (std::size_t levelIndex = 0; levelIndex < enumerated.Levels().size(); ++levelIndex) {
        FlexibleSideChain::Level* const level = enumerated.Levels()[levelIndex];
        if (scratch.pairings.size() == used) scratch.pairings.emplace_back();
        LevelPairing& pairing = scratch.pairings[used++];
        pairing.level = level;
        AtomPairTerm::Party const* const mine = enumerated.LevelParties(levelIndex);
        std::size_t const mineCount = enumerated.LevelAtomCount(levelIndex);
        pairing.partnerLevels.resize(partnerLevels.size());
        FlexibleSideChain::Box const& levelBox = level->BoundingBox();
        for (std::size_t k = 0; k < partnerLevels.size(); ++k) {
            LevelPairing::WithPartnerLevel& with = pairing.partnerLevels[k];
            with.overlap = level->GetAtomsNumber() > 0 && partnerLevels[k]->GetAtomsNumber() > 0 &&
                           orv::kDOPs::Overlap(partnerBoxes[k], levelBox);
            if (!with.overlap) continue;
            if (with.resolved) {
                readsAtoms = readsAtoms || with.readsAtoms;
                continue;
            }
            with.resolved = true;
            with.readsAtoms = false;
            with.terms.clear();
            with.pairs.clear();
            with.firstPairs.clear();
            AtomPairTerm::Party const* const theirs = partner.LevelParties(k);
            std::size_t const theirCount = partner.LevelAtomCount(k);
            for (std::size_t a = 0; a < theirCount; ++a) {
                with.firstPairs.push_back(static_cast<std::uint16_t>(with.pairs.size()));
                for (std::size_t b = 0; b < mineCount; ++b) {
                    AtomPairTerm const term = AtomPairTerm::Resolve(theirs[a], mine[b], calc, detect);
                    if (term.SquaredReach() < 0.0) continue;
                    with.terms.push_back(term);
                    with.readsAtoms = with.readsAtoms || term.Table() == nullptr;
                    with.pairs.push_back(
                        LevelPairing::Pair{term.Table(), std::sqrt(term.SquaredReach()), static_cast<std::uint8_t>(b)});
                }
            }
            with.firstPairs.push_back(static_cast<std::uint16_t>(with.pairs.size()));
            readsAtoms = readsAtoms || with.readsAtoms;
        }
    }
    if (readsAtoms) {
        enumerated.MakeAtomCopies();
        partner.MakeAtomCopies();
    }
}

// Whether two points lie farther apart than the distance.
bool Apart(Atom::Vector const& a, Atom::Vector const& b, double distance) {
    Atom::Vector const d = a - b;
    return Dot(d, d) > distance * distance;
}
bool Apart(double x, double y, double z, Atom::Vector const& b, double distance) {
    double const dx = x - b[0];
    double const dy = y - b[1];
    double const dz = z - b[2];
    return dx * dx + dy * dy + dz * dz > distance * distance;
}

// Gaps up to this between a level's box and an atom's shape count as touching when the atoms
// a level meets are chosen: it covers rounding and the slight widening of a hydrogen bond's
// reach beyond the two interaction radii.
constexpr double kNearMargin = 0.01;

// Profiles are at most this long: eight levels, two deviations each, plus the main conformation.
constexpr std::size_t kMaxProfileLength = 17;

}  // namespace

void IAtomDOPsClashHandler::HandleClash(Shape const* mine, Shape const* theirs) {
    HandleAtomsClash(FlexibleSideChain::FromAtomDOP->GetAtom(mine), FlexibleSideChain::FromAtomDOP->GetAtom(theirs));
}

void PairwiseEnergy::HandleAtomsClash(Atom const* a, Atom const* b) {
    if (a->type != nullptr && b->type != nullptr) sum += calculator->ComputeAtomAtomEnergy(a, b);
}

void MultivariantEnergy::Calculate(FlexibleSideChain const* sideChain, Hierarchy* hierarchy,
                                   Atom::PwEnergyCalculator const* calc) {
    using Box = FlexibleSideChain::Box;
    using Shape = Hierarchy::Shape;
    std::int16_t const count = sideChain->GetNumberOfConformations();
    reset_capacity(static_cast<std::uint32_t>(count), nullptr);
    FlexibleSideChain::Level* const first = sideChain->FirstLevel();
    if (hierarchy == nullptr || first == nullptr) {
        for (std::int16_t i = 0; i < count; ++i) push_back(0.0);
        return;
    }
    calculator_ = calc;
    ChunkHold const hold(sideChain);
    // Every pair of a level's atom and a hierarchy atom counts once the level's box and the
    // tree's root box overlap, level atom first, the level's atoms in registration order and
    // the hierarchy's in the order of its tree's shape list. A pair gives exactly zero unless
    // its atoms lie within their interaction radii, whose spheres the level box and the atom's
    // shape enclose: so only the hierarchy atoms whose shapes touch the level's box are met,
    // still in the order of the shape list, and the sums come out as over every atom.
    // (Another calculator, or a level atom of a kind whose energies only it knows, may
    // score a pair at any distance: then every hierarchy atom is met.)
    auto* const theirs = hierarchy->GetBVHRoot();
    struct LevelLists {
        std::vector<Shape const*> nearShapes;
        std::vector<AtomPairTerm::Party> theirParties;
        std::vector<AtomPairTerm::Party> levelParties;
        std::vector<std::vector<AtomPair>> pairsByLevel;
    };
    static orv::PerThread<LevelLists> lists;
    LevelLists& mine = lists.Get();
    std::vector<Shape const*>& nearShapes = mine.nearShapes;
    std::vector<AtomPairTerm::Party>& theirParties = mine.theirParties;
    std::vector<AtomPairTerm::Party>& levelParties = mine.levelParties;
    nearShapes.clear();
    theirParties.clear();
    bool anyDistance = calc != Atom::PwEnergyCalculator::Default;
    if (theirs != nullptr) {
        Box levels = *Box::Empty;
        for (FlexibleSideChain::Level* level = first; level != nullptr; level = level->next) {
            if (level->GetAtomsNumber() > 0) levels << level->BoundingBox();
            for (Atom const* atom : *level)
                anyDistance = anyDistance || AtomPairTerm::Party::Of(*atom).kind == AtomPairTerm::Party::Kind::Other;
        }
        if (anyDistance)
            nearShapes.assign(theirs->shapesBegin, theirs->shapesEnd);
        else
            theirs->CollectInListOrder(levels, kNearMargin, nearShapes);
        for (Shape const* shape : nearShapes)
            theirParties.push_back(AtomPairTerm::Party::Of(*FlexibleSideChain::FromAtomDOP->GetAtom(shape)));
    }
    std::vector<std::vector<AtomPair>>& pairsByLevel = mine.pairsByLevel;
    levelPairs_ = &pairsByLevel;
    std::size_t levelIndex = 0;
    bool const detect = CurrentHBondCriterion().detect;
    for (FlexibleSideChain::Level* level = first; level != nullptr; level = level->next, ++levelIndex) {
        if (pairsByLevel.size() == levelIndex) pairsByLevel.emplace_back();
        std::vector<AtomPair>& pairs = pairsByLevel[levelIndex];
        pairs.clear();
        if (level->GetAtomsNumber() == 0 || theirs == nullptr) continue;
        Box const& levelBox = level->BoundingBox();
        if (!orv::kDOPs::Overlap(levelBox, theirs->box)) continue;
        levelParties.clear();
        for (std::size_t k = 0; k < nearShapes.size(); ++k)
            if (anyDistance || orv::kDOPs::Overlap(static_cast<Box const&>(*nearShapes[k]), levelBox, kNearMargin))
                levelParties.push_back(theirParties[k]);
        for (Atom const* atom : *level) {
            AtomPairTerm::Party const ours = AtomPairTerm::Party::Of(*atom);
            for (AtomPairTerm::Party const& other : levelParties) {
                AtomPairTerm const term = AtomPairTerm::Resolve(ours, other, calc, detect);
                if (term.SquaredReach() >= 0.0) pairs.push_back(AtomPair{ours.atom, other.atom, term});
            }
        }
    }
    char* const chunk = const_cast<char*>(sideChain->ConfChunk());
    orv::Memory::MStream reader(chunk, chunk);
    Continue(first, 0, reader, 0.0, 1);
}

void MultivariantEnergy::Continue(FlexibleSideChain::Level* level, std::size_t levelIndex,
                                  orv::Memory::MStream& reader, double energySoFar, std::uint8_t budget) {
    for (int s = level->sampleCount - 1; s >= 0; --s) {
        std::uint8_t const penalty = level->Penalty(static_cast<std::int16_t>(s));
        if (penalty > budget) continue;
        level->LoadConformation(reader);
        double const energy = energySoFar + LevelEnergy(levelIndex);
        if (level->next != nullptr)
            Continue(level->next, levelIndex + 1, reader, energy, static_cast<std::uint8_t>(budget - penalty));
        else
            push_back(energy);
    }
}

double MultivariantEnergy::LevelEnergy(std::size_t levelIndex) const {
    // Pairs out of reach add exactly +0, which leaves the sum as it is.
    double sum = 0.0;
    for (AtomPair const& pair : (*levelPairs_)[levelIndex]) {
        Atom::Vector const d = pair.mine->position - pair.theirs->position;
        double const squaredDistance = Dot(d, d);
        if (pair.term.Reaches(squaredDistance))
            sum += pair.term.Energy(*pair.mine, *pair.theirs, squaredDistance, calculator_);
    }
    return sum;
}

void PairwiseEnergyCalculator::Run(ConformationWalk const& enumerated, double const* partnerSelfEnergies) {
    std::size_t const count = partnerWalk->ConformationCount();
    room->pathEnergies.resize(enumerated.Levels().size() * count);
    // The path energies: a row per slot of the partner, a column per slot of the enumerated
    // side chain. Each level of the enumerated side chain fills its own columns.
    std::size_t const stride = enumerated.SlotCount();
    room->levelEnergies.resize(partnerWalk->SlotCount() * stride);
    // A level outside the partner's box meets none of its atoms in any conformation: every
    // atom pair the clash search would report lies inside both boxes. A partner without
    // levels has no atoms that could meet.
    room->meetsPartner.assign(enumerated.Levels().size(), 0);
    if (!partnerWalk->Steps().empty())
        for (std::size_t level = 0; level < enumerated.Levels().size(); ++level) {
            LevelPairing const& pairing = (*pairings)[level];
            if (!orv::kDOPs::Overlap(partnerBox, pairing.level->BoundingBox())) continue;
            // A level none of whose atom pairs comes within reach gives exactly what a level
            // outside the box gives: +0 with every partner conformation.
            if (!LevelEnergies(pairing, enumerated, level)) continue;
            room->meetsPartner[level] = 1;
            PathTotals(enumerated, level);
        }
    std::uint32_t const* const completeSlots = partnerWalk->CompleteSlots();
    double const* const totals = room->levelEnergies.data();
    // The walk visits the steps depth first, so the energies of a step's parent are those
    // last written for the level above.
    for (ConformationWalk::Step const& step : enumerated.Steps()) {
        double* const energies = room->pathEnergies.data() + step.level * count;
        double const* const inherited = step.level == 0 ? partnerSelfEnergies : energies - count;
        if (room->meetsPartner[step.level] != 0)
            for (std::size_t j = 0; j < count; ++j)
                energies[j] = totals[completeSlots[j] * stride + step.slot] + inherited[j];
        else
            for (std::size_t j = 0; j < count; ++j) energies[j] = 0.0 + inherited[j];
        if (!step.complete) continue;
        ScaledExpSum const local = ScaledExpSum::Of(energies, count, minusInverseRT);
        accumulated.Merge(local.maximum + minusInverseRT * *selfEnergyCursor, local.sum);
        ++selfEnergyCursor;
    }
}

bool PairwiseEnergyCalculator::LevelEnergies(LevelPairing const& pairing, ConformationWalk const& enumerated,
                                             std::size_t mineLevel) const {
    std::size_t const stride = enumerated.SlotCount();
    std::size_t const mineCount = enumerated.LevelStepCount(mineLevel);
    std::size_t const mineSlots = enumerated.LevelSlotCount(mineLevel);
    std::uint32_t const* const mineSteps = enumerated.LevelSteps(mineLevel);
    Atom const* const* const partnerAtoms = partnerWalk->Atoms();
    Atom const* const* const mineAtoms = enumerated.Atoms();
    std::vector<std::uint32_t>& near = room->nearSteps;
    // The level's columns are cleared once a pair comes within reach.
    bool cleared = false;
    auto const clear = [&] {
        double* const columns = room->levelEnergies.data() + enumerated.LevelFirstSlot(mineLevel);
        for (std::size_t row = 0; row < partnerWalk->SlotCount(); ++row)
            std::fill(columns + row * stride, columns + row * stride + mineSlots, 0.0);
        cleared = true;
    };
    // Every atom pair of the two levels when their boxes overlap, summed from zero in the
    // order of the clash search, pair after pair over all the steps of both levels at once.
    // Pairs out of reach add exactly +0, which leaves a sum as it is (a sum that starts at +0
    // never becomes -0).
    for (std::size_t k = 0; k < pairing.partnerLevels.size(); ++k) {
        LevelPairing::WithPartnerLevel const& with = pairing.partnerLevels[k];
        if (!with.overlap) continue;
        std::size_t const count = partnerWalk->LevelStepCount(k);
        near.resize(count);
        double* const block = room->levelEnergies.data() + partnerWalk->LevelFirstSlot(k) * stride +
                              enumerated.LevelFirstSlot(mineLevel);
        std::uint32_t const* const partnerSteps = partnerWalk->LevelSteps(k);
        AtomPairTerm const* const terms = with.terms.data();
        LevelPairing::Pair const* const pairs = with.pairs.data();
        std::uint16_t const* const firstPairs = with.firstPairs.data();
        for (std::size_t a = 0; a + 1 < with.firstPairs.size(); ++a) {
            double const* const px = partnerWalk->LevelCoordinates(k, a, 0);
            double const* const py = partnerWalk->LevelCoordinates(k, a, 1);
            double const* const pz = partnerWalk->LevelCoordinates(k, a, 2);
            AtomsSphere const& theirRange = partnerWalk->AtomRange(k, a);
            for (std::size_t p = firstPairs[a]; p < firstPairs[a + 1]; ++p) {
                std::size_t const b = pairs[p].atom;
                double const* const x = enumerated.LevelCoordinates(mineLevel, b, 0);
                double const* const y = enumerated.LevelCoordinates(mineLevel, b, 1);
                double const* const z = enumerated.LevelCoordinates(mineLevel, b, 2);
                // Only the partner's steps whose atom comes within reach of the places this
                // level's atom takes can give anything but zero. The margin, far above the
                // rounding of the distances involved, keeps the answer on the safe side.
                constexpr double kMargin = 1e-6;
                AtomsSphere const& ourRange = enumerated.AtomRange(mineLevel, b);
                double const limit = ourRange.radius + pairs[p].reach + kMargin;
                if (Apart(ourRange.center, theirRange.center, theirRange.radius + limit)) continue;
                std::size_t nearCount = 0;
                for (std::size_t s = 0; s < count; ++s) {
                    near[nearCount] = static_cast<std::uint32_t>(s);
                    nearCount += Apart(px[s], py[s], pz[s], ourRange.center, limit) ? 0 : 1;
                }
                if (nearCount == 0) continue;
                if (!cleared) clear();
                // The squared distance is summed over the axes of (ours - theirs), which
                // gives the same bits as (theirs - ours): a negated difference is exact.
                if (pairs[p].table != nullptr) {
                    pairs[p].table->AddEnergies(x, y, z, mineSlots, px, py, pz, near.data(), nearCount, block, stride);
                    continue;
                }
                for (std::uint32_t const s : std::span(near.data(), nearCount)) {
                    Atom const& theirs = *partnerAtoms[partnerWalk->Steps()[partnerSteps[s]].firstAtom + a];
                    for (std::size_t i = 0; i < mineCount; ++i) {
                        double const dx = px[s] - x[i];
                        double const dy = py[s] - y[i];
                        double const dz = pz[s] - z[i];
                        double const squaredDistance = dx * dx + dy * dy + dz * dz;
                        if (!terms[p].Reaches(squaredDistance)) continue;
                        Atom const& ours = *mineAtoms[enumerated.Steps()[mineSteps[i]].firstAtom + b];
                        block[s * stride + i] += terms[p].Energy(theirs, ours, squaredDistance, calculator);
                    }
                }
            }
        }
    }
    return cleared;
}

void PairwiseEnergyCalculator::PathTotals(ConformationWalk const& enumerated, std::size_t mineLevel) const {
    std::size_t const stride = enumerated.SlotCount();
    std::size_t const first = enumerated.LevelFirstSlot(mineLevel);
    std::size_t const slots = enumerated.LevelSlotCount(mineLevel);
    double* const rows = room->levelEnergies.data();
    // Parents come before their children in walk order; a step of the first level keeps its
    // level energy as its total (0 + e is e, as no level energy is -0).
    auto const& steps = partnerWalk->Steps();
    for (ConformationWalk::Step const& step : steps) {
        if (step.parent < 0) continue;
        double const* const parent = rows + steps[static_cast<std::size_t>(step.parent)].slot * stride + first;
        double* const own = rows + step.slot * stride + first;
        for (std::size_t i = 0; i < slots; ++i) own[i] = parent[i] + own[i];
    }
}

double FlexibleSideChain::GetSelfEnergy(double RT) const {
    CheckTemperature(RT);
    double const k = -1.0 / RT;
    LogSumExp sum;
    for (double const e : selfEnergies_) sum.Add(k * e);
    return sum.FreeEnergy(RT, static_cast<std::uint32_t>(selfEnergies_.size()));
}

double FlexibleSideChain::GetPairwiseEnergy(FlexibleSideChain const* other, Atom::PwEnergyCalculator const* calc,
                                            double RT) const {
    if (!orv::kDOPs::Overlap(GetBoundingBox(), other->GetBoundingBox())) return 0.0;
    CheckTemperature(RT);
    // One self energy per conformation, as the free self energies count them too.
    std::uint32_t const countA = static_cast<std::uint32_t>(selfEnergies_.size());
    std::uint32_t const countB = static_cast<std::uint32_t>(other->selfEnergies_.size());
    std::uint32_t const pairs = countA * countB;
    InteractionTally::Count(pairs);
    PairScratch& scratch = ThreadPairScratch();
    double const freeA = scratch.FreeSelfEnergyOf(this, RT);
    double const freeB = scratch.FreeSelfEnergyOf(other, RT);
    LogSumExp accumulated;

    FlexibleSideChain const* const partner = countA <= countB ? this : other;
    FlexibleSideChain const* const enumerated = countA <= countB ? other : this;
    {
        // Both side chains' conformations are read from their chunks, which hold exactly
        // the coordinates their levels would be built at again.
        ChunkHold const holdPartner(partner);
        ChunkHold const holdEnumerated(enumerated);
        ConformationWalk& walk = scratch.WalkOf(partner);
        ConformationWalk& enumeratedWalk = scratch.WalkOf(enumerated);
        PreparePairings(enumeratedWalk, walk, scratch, calc);
        PairwiseEnergyCalculator sum{LogSumExp{},
                                     -1.0 / RT,
                                     enumerated->SelfEnergies(),
                                     calc,
                                     partner->GetBoundingBox(),
                                     &walk,
                                     &scratch.pairings,
                                     &scratch.room};
        sum.Run(enumeratedWalk, partner->SelfEnergies());
        accumulated = sum.accumulated;
    }
    return accumulated.FreeEnergy(RT, pairs) - (freeA + freeB);
}

double FlexibleSideChain::GetPairwiseEnergy(Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc,
                                            double RT) const {
    if (!orv::kDOPs::Overlap(GetBoundingBox(), *hierarchy->get_BoundingBox())) return 0.0;
    CheckTemperature(RT);
    MultivariantEnergy energies;
    energies.Calculate(this, hierarchy, calc);
    double const k = -1.0 / RT;
    LogSumExp sum;
    for (double const e : energies) sum.Add(k * e);
    return sum.FreeEnergy(RT, static_cast<std::uint32_t>(energies.size()));
}

double FlexibleSideChain::ChangeStaticEnvironment(Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc,
                                                  bool add) {
    MultivariantEnergy energies;
    energies.Calculate(this, hierarchy, calc);
    double largest = 0.0;
    selfEnergiesVersion_ = NewSelfEnergiesVersion();
    double* self = selfEnergies_.begin();
    for (double const e : energies) {
        if (add)
            *self++ += e;
        else
            *self++ -= e;
        if (std::fabs(e) > largest) largest = std::fabs(e);
    }
    return largest;
}

double FlexibleSideChain::AddStaticEnvironment(Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc,
                                               IAtomAccessor const*) {
    return ChangeStaticEnvironment(hierarchy, calc, true);
}

double FlexibleSideChain::EraseStaticEnvironment(Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc,
                                                 IAtomAccessor const*) {
    return ChangeStaticEnvironment(hierarchy, calc, false);
}

double FlexibleSideChain::ChangeStaticEnvironmentEx(orv::Memory::PointersRange<Hierarchy*> const& hierarchies,
                                                    Atom::PwEnergyCalculator const* calc,
                                                    IAtomAccessor const* accessor, bool add) {
    std::uint32_t capacity = 0;
    for (Hierarchy* h : hierarchies) {
        auto const* const root = h->GetBVHRoot();
        if (root != nullptr) capacity += root->shapeCount;
    }
    orv::kDOPs::ClashCollector<Tetrahedral> collector(capacity);

    // The side chain's box as the one shape of a hierarchy.
    orv::kDOPs::ShapesContainer<Tetrahedral, std::uint8_t, 1> boxHierarchy(1);
    orv::kDOPs::ExtendedShapeInfoTT<Tetrahedral, std::uint8_t> boxShape{};
    static_cast<Box&>(boxShape) = GetBoundingBox();
    for (unsigned i = 0; i < 4; ++i) boxShape.center[i] = (boxShape.min[i] + boxShape.max[i]) * 0.5;
    boxShape.payload = 0;
    boxHierarchy.Add(boxShape);

    for (Hierarchy* h : hierarchies) {
        auto* const root = h->GetBVHRoot();
        if (root != nullptr) root->FindClashes(boxHierarchy.GetBVHRoot(), &collector, 0xFFFF);
    }

    orv::kDOPs::ShapesContainer<Tetrahedral, Atom*, 0> nearby(static_cast<std::uint32_t>(collector.size()));
    for (auto const& pair : collector) {
        orv::kDOPs::ExtendedShapeInfoTT<Tetrahedral, Atom*> record{};
        static_cast<Box&>(record) = static_cast<Box const&>(*pair.first);
        for (unsigned i = 0; i < 4; ++i) record.center[i] = (record.min[i] + record.max[i]) * 0.5;
        record.payload = accessor->GetAtom(pair.first);
        nearby.Add(record);
    }
    return ChangeStaticEnvironment(&nearby, calc, add);
}

double FlexibleSideChain::AddStaticEnvironmentEx(orv::Memory::PointersRange<Hierarchy*> const& hierarchies,
                                                 Atom::PwEnergyCalculator const* calc, IAtomAccessor const* accessor) {
    return ChangeStaticEnvironmentEx(hierarchies, calc, accessor, true);
}

double FlexibleSideChain::EraseStaticEnvironmentEx(orv::Memory::PointersRange<Hierarchy*> const& hierarchies,
                                                   Atom::PwEnergyCalculator const* calc,
                                                   IAtomAccessor const* accessor) {
    return ChangeStaticEnvironmentEx(hierarchies, calc, accessor, false);
}

void FlexibleSideChain::SaveSelfEnergies(double* out) const {
    std::memcpy(out, selfEnergies_.begin(), selfEnergies_.size() * sizeof(double));
}

void FlexibleSideChain::LoadSelfEnergies(double const* in) {
    std::uint32_t const count = static_cast<std::uint32_t>(GetNumberOfConformations());
    selfEnergies_.reset_capacity(count, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) selfEnergies_.push_back(in[i]);
    selfEnergiesVersion_ = NewSelfEnergiesVersion();
}

void FlexibleSideChain::ClearStaticEnvironment() {
    std::uint32_t const count = static_cast<std::uint32_t>(GetNumberOfConformations());
    selfEnergies_.reset_capacity(count, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) selfEnergies_.push_back(0.0);
    selfEnergiesVersion_ = NewSelfEnergiesVersion();
}

std::uint64_t FlexibleSideChain::NewSelfEnergiesVersion() {
    static std::atomic<std::uint64_t> versions{0};
    return ++versions;
}

std::uint8_t FlexibleSideChain::GetInternalEnergiesHash() const {
    std::size_t const count = selfEnergies_.size();
    ORV_ASSERT_AS(count == static_cast<std::size_t>(GetNumberOfConformations()), "N == GetNumberOfConformations()",
                  kFlexibleSCUnit, "Integrity fault in the flexible sidechain");
    signed char profile[kMaxProfileLength];
    for (std::size_t i = 0; i < count; ++i) profile[i] = ProfileByte(selfEnergies_.begin()[i]);
    std::size_t const cached = profiles_.size() / count;
    for (std::size_t i = 0; i < cached; ++i)
        if (std::memcmp(profiles_.data() + i * count, profile, count) == 0) return static_cast<std::uint8_t>(i + 1);
    std::size_t const ret = cached + 1;
    ORV_ASSERT(ret <= 255, kFlexibleSCUnit, "Overflow of the internal cache capacity");
    profiles_.insert(profiles_.end(), profile, profile + count);
    return static_cast<std::uint8_t>(ret);
}

void FlexibleSideChain::ReleaseEnergiesHashcodes() const {
    profiles_.clear();
    profiles_.shrink_to_fit();
}

}  // namespace Chemistry
