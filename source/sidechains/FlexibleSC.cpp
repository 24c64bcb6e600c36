/*
 * Builds a residue's side chain from a backbone seed and chi angles and keeps what is derived from
 * them in step: atoms, enclosing box, conformation count and the shared coordinate block. A
 * factory picks the class for the residue type, and initialization must follow before anything
 * else is asked of the object. Initialization places the fixed atoms, links the levels into a
 * chain and counts conformations; later calls walk that chain from the builder left behind the
 * fixed atoms. Moving or initializing again recomputes the box and, if it has holders, the block.
 * The block and its holder count are guarded by a latch in each side chain, while pair counts go
 * through a tally of each thread into one atomic counter.
 */
#include "FlexibleSC.h"

#include "FlexibleSCAmideAcid.h"
#include "FlexibleSCLevel.h"
#include "FlexibleSCRingTypes.h"
#include "FlexibleSCTypes.h"
#include "Substance.h"
#include "CmnDef.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace Chemistry {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// The base's destructor is protected, so no object of the base itself can be defined here; this
// empty final class inherits GetAtom and makes the single instance possible.
class AtomShapeAccessor final : public FlexibleSideChain::IAtomAccessor {};
AtomShapeAccessor const kAtomAccessor{};

// One inverted axis is enough to call the box empty. A box around a single point has min equal to
// max on its axes and is not empty.
bool IsEmptyBox(orv::kDOPs::Box const& box) {
    for (unsigned i = 0; i < 4; ++i)
        if (box.min[i] > box.max[i]) return true;
    return false;
}

}  // namespace

// The cast is unchecked: the shape must really be a tetrahedral shape extended with an Atom*
// payload, or the read is undefined.
Atom* FlexibleSideChain::IAtomAccessor::GetAtom(orv::kDOPs::ShapeInfoT<4> const* shape) const {
    using AtomShape = orv::kDOPs::ExtendedShapeInfoTT<orv::kDOPs::Geometry::Tetrahedral, Atom*>;
    return static_cast<AtomShape const*>(shape)->payload;
}

FlexibleSideChain::IAtomAccessor const* const FlexibleSideChain::FromAtomDOP = &kAtomAccessor;
SCMetrics FlexibleSideChain::Metrics{};
std::atomic<std::uint32_t> FlexibleSideChain::subrotamer_ineractions_count{0};

namespace {
// The innermost tally living in this thread, or null; each thread has its own, so it is read and
// written without a lock.
thread_local FlexibleSideChain::InteractionTally* liveTally = nullptr;
}  // namespace

// Remembers the tally that was live before, so tallies may nest; they must end in the reverse
// order, in the thread that created them.
FlexibleSideChain::InteractionTally::InteractionTally() : outer_(liveTally) { liveTally = this; }

// The pending pairs go straight to the shared counter, not to the outer tally, so with nested
// tallies each pair is still added once.
FlexibleSideChain::InteractionTally::~InteractionTally() {
    liveTally = outer_;
    subrotamer_ineractions_count += pending_;
}

void FlexibleSideChain::InteractionTally::Count(std::uint32_t pairs) {
    if (liveTally != nullptr)
        liveTally->pending_ += pairs;
    else
        subrotamer_ineractions_count += pairs;
}

// Only histidine's class is handed the type itself. The object comes back uninitialised, and a
// code without a class raises instead of returning null.
FlexibleSideChain* FlexibleSideChain::CreateNew(ResidueType const& type) {
    using namespace FlexibleSideChain_Types;
    switch (type.Code) {
        case ResidueType::ASN: return new Asparagine();
        case ResidueType::ASP: return new AsparticAcid();
        case ResidueType::CYS: return new Cysteine();
        case ResidueType::GLN: return new Glutamine();
        case ResidueType::GLU: return new GlutamicAcid();
        case ResidueType::ILE: return new Isoleucine();
        case ResidueType::LEU: return new Leucine();
        case ResidueType::LYS: return new Lysine();
        case ResidueType::MET: return new Methionine();
        case ResidueType::PRO: return new Proline();
        case ResidueType::SER: return new Serine();
        case ResidueType::THR: return new Threonine();
        case ResidueType::VAL: return new Valine();
        case ResidueType::ALA: return new Alanine();
        case ResidueType::GLY: return new Glycine();
        case ResidueType::ARG: return new Arginine();
        case ResidueType::HIS: return new Histidine(type);
        case ResidueType::PHE: return new Phenylalanine();
        case ResidueType::TRP: return new Tryptophan();
        case ResidueType::TYR: return new Tyrosine();
        default: break;
    }
    // The name table has no entry beyond the twenty codes, so those are named by number.
    if (type.Code < 0 || type.Code >= ResidueType::NumberOfTypes)
        ORV_RAISE(kFlexibleSCUnit, "FlexibleSidechain of type \"" << static_cast<int>(type.Code)
                                                                  << "\" has not been implemented yet");
    ORV_RAISE(kFlexibleSCUnit, "FlexibleSidechain of type \"" << ResidueType(type.Code, 0).Name()
                                                              << "\" has not been implemented yet");
}

FlexibleSideChain::FlexibleSideChain(ResidueType const& type) : box_(*Box::Empty), resType_(type) {}

// The block is freed whatever holders are still counted, so pointers into it must not outlive the
// side chain.
FlexibleSideChain::~FlexibleSideChain() {
    {
        std::lock_guard<ChunkLatch> lock(chunkLatch_);
        FreeChunk();
        chunkRefCount_ = 0;
    }
    ReleaseEnergiesHashcodes();
}

void FlexibleSideChain::Initialize(Vector3D const& n, Vector3D const& ca, Vector3D const& c,
                                   ChiVector const& chi, ChiVector const& sigma,
                                   InitializationInfo const* info) {
    seed_.InitByPoints(c, n, ca);
    Initialize(seed_, chi, sigma, info);
}

// The order of the steps matters: the fixed atoms move mainSeed_ to where the first level starts,
// levels are initialised before they are counted, and the box and chunk are computed from the
// finished chain.
void FlexibleSideChain::Initialize(orv::ChainBuilder const& seed, ChiVector const& chi,
                                   ChiVector const& sigma, InitializationInfo const* info) {
    if (info != nullptr && info != &initInfo_) initInfo_ = *info;
    ORV_ASSERT_AS(seed.isValid(), "initial_seed.isValid()", kFlexibleSCUnit,
                  "Invalid sidechain initialization");
    seed_ = seed;
    box_ = *Box::Empty;
    // Angles arrive in degrees and are kept in radians: a chi of 180 is stored as about 3.14159.
    // The getters convert back.
    chi_ = chi * kDegToRad;
    sigma_ = sigma * kDegToRad;
    levelAtoms_.clear();
    mainSeed_ = seed_;
    BuildFixedAtoms(mainSeed_);
    // Room for eight levels, which is also the size of the sample array in BuildConformation; the
    // two limits must change together.
    orv::Memory::StaticContainer<orv::Memory::Allocator<Level*, false, false>, 8> levels;
    GetLevels(levels);
    firstLevel_ = levels.isEmpty() ? nullptr : *levels.begin();
    std::size_t atomCapacity = 0;
    for (Level const* level : levels) atomCapacity += level->Capacity();
    levelAtoms_.reserve(atomCapacity);
    Level* previous = nullptr;
    std::uint8_t index = 0;
    for (Level* level : levels) {
        level->Clear();
        level->owner = this;
        level->index = index++;
        level->sampleCount = static_cast<std::uint8_t>(level->Initialize(chi_, sigma_, info));
        level->next = nullptr;
        if (previous != nullptr) previous->next = level;
        previous = level;
    }
    // Runs from the last level to the first, so the counts of the levels after this one are
    // already in place when it is counted. Budget 1 still allows one chi to deviate, budget 0
    // none.
    for (Level* const* it = levels.end(); it != levels.begin();) {
        Level* const level = *--it;
        for (std::uint8_t budget = 0; budget < 2; ++budget)
            level->conformationsWithin[budget] = CountConformations(level, budget);
    }
    std::int16_t const conformationCount = firstLevel_ == nullptr ? 1 : firstLevel_->conformationsWithin[1];
    // Profiles are compared byte for byte over the conformations: those of another number of
    // conformations cannot be told apart from the new ones, so they are given up.
    if (conformationCount != conformationCount_) ReleaseEnergiesHashcodes();
    conformationCount_ = conformationCount;
    // box_ was emptied above, so this call does walk the conformations instead of returning the
    // old box.
    GetBoundingBox();
    // A chunk that holders keep follows the new conformations, as after a movement.
    RecomputeChunk();
    ClearStaticEnvironment();
    // Also enters the cleared energies as the first profile; Clone relies on ids standing in the
    // same places in both side chains.
    std::uint8_t const initial_self_energies_hash = GetInternalEnergiesHash();
    ORV_ASSERT(initial_self_energies_hash == 1, kFlexibleSCUnit,
               "Hash value of the initial sidechain state should be one");
}

bool FlexibleSideChain::GetActiveSulfur(orv::ChainBuilder&) const { return false; }

orv::ChainBuilder& FlexibleSideChain::GetMainSeed(orv::ChainBuilder& out) const {
    out = mainSeed_;
    return out;
}

ChiVector FlexibleSideChain::GetChiAngles() const { return chi_ * kRadToDeg; }
ChiVector FlexibleSideChain::GetChiVariances() const { return sigma_ * kRadToDeg; }

std::int16_t FlexibleSideChain::GetNumberOfConformations() const { return conformationCount_; }

// Moves the side chain's own level atoms, so they stay in this conformation until something places
// them again; the box and the chunk are not touched. The index must lie below the conformation
// count, as it is not checked here.
void FlexibleSideChain::BuildConformation(int index, orv::ChainBuilder* out) {
    orv::ChainBuilder builder = mainSeed_;
    if (index < 0) {
        for (Level* level = firstLevel_; level != nullptr; level = level->next) level->BuildMainConformation(builder);
    } else if (firstLevel_ != nullptr) {
        std::uint8_t samples[8] = {};
        // Splits the index into one sample number per level, in chain order, starting with a
        // budget of one deviation.
        DecodeConformation(firstLevel_, 1, static_cast<std::int16_t>(index), samples);
        std::uint8_t const* sample = samples;
        for (Level* level = firstLevel_; level != nullptr; level = level->next)
            level->BuildConformation(builder, *sample++);
    }
    if (out != nullptr) *out = builder;
}

// Level atoms are searched before fixed ones, so a name in both maps gives the level atom; an
// unknown name gives null.
Atom* FlexibleSideChain::FindAtom(AtomId name) const {
    auto found = levelAtoms_.find(name);
    if (found != levelAtoms_.end()) return found->second;
    found = fixedAtoms_.find(name);
    return found != fixedAtoms_.end() ? found->second : nullptr;
}

void FlexibleSideChain::Print(char const*) const {
    auto const print = orv::get_printf_ptr();
    print("\n\n");
    // Wide enough for nine coordinates of any size.
    char text[4096];
    for (AtomMap const* map : {&fixedAtoms_, &levelAtoms_})
        for (auto const& [name, atom] : *map) {
            atom->Write(text);
            print("  %s : %s\n", name.Text(), text);
        }
    print("\n");
}

// Computed on demand and cached, so whoever changes the geometry must empty box_ first. Although
// const, a recomputation moves the level atoms. Without levels the box stays empty.
FlexibleSideChain::Box const& FlexibleSideChain::GetBoundingBox() const {
    if (!IsEmptyBox(box_) || firstLevel_ == nullptr) return box_;
    box_ = *Box::Empty;
    // The walk visits the main conformation last: the atoms are left standing in it.
    firstLevel_->extend_bounding_box(mainSeed_, box_, 1);
    return box_;
}

// Both seeds move along with the atoms, since later builds start from them. The box is computed
// anew rather than moved, because its bounds along fixed axes do not follow a rotation. Returns
// the chunk's holder count.
std::uint32_t FlexibleSideChain::Move(orv::Math::SpatialMovement3D const& movement) {
    seed_.Move(movement);
    mainSeed_.Move(movement);
    for (AtomMap* map : {&fixedAtoms_, &levelAtoms_})
        for (auto& entry : *map) entry.second->Move(movement);
    box_ = *Box::Empty;
    GetBoundingBox();
    return RecomputeChunk();
}

// Sets the count to zero so that ConfChunk_Compute sees a first holder and computes again, then
// hands the old count back: 3 holders become 0 and then 3. The latch is not recursive, so it must
// be released before that call. Pointers into the old block become invalid.
std::uint32_t FlexibleSideChain::RecomputeChunk() {
    std::uint32_t holders = 0;
    {
        std::lock_guard<ChunkLatch> lock(chunkLatch_);
        holders = chunkRefCount_;
        if (holders > 0) {
            chunkRefCount_ = 0;
            FreeChunk();
        }
    }
    return ConfChunk_Compute(holders);
}

void FlexibleSideChain::Rotate(orv::Math::Matrix3x3 const& rotation) {
    Move({rotation, Vector3D::Nill});
}

void FlexibleSideChain::Translate(Vector3D const& shift) { Move({orv::Math::Matrix3x3::Identity, shift}); }

FlexibleSideChain* FlexibleSideChain::Clone(orv::Math::SpatialMovement3D const* movement) const {
    FlexibleSideChain* const clone = CreateNew(resType_);
    try {
        orv::ChainBuilder seed = seed_;
        if (movement != nullptr) seed.Move(*movement);
        // Initialize expects degrees, so the stored radians are converted back first.
        clone->Initialize(seed, chi_ * kRadToDeg, sigma_ * kRadToDeg, &initInfo_);
        std::int16_t const conf_count = GetNumberOfConformations();
        ORV_ASSERT(clone->GetNumberOfConformations() == conf_count, kFlexibleSCUnit, "Cloning failed");
        clone->LoadSelfEnergies(selfEnergies_.begin());
        // The clone already holds the profile made by its initialization, so only the bytes beyond
        // it are appended. With 9 conformations and 3 profiles here, 27 bytes against 9, the last
        // 18 are copied and the ids match.
        if (clone->profiles_.size() < profiles_.size())
            clone->profiles_.insert(clone->profiles_.end(),
                                    profiles_.begin() + static_cast<std::ptrdiff_t>(clone->profiles_.size()),
                                    profiles_.end());
    } catch (...) {
        delete clone;
        throw;
    }
    return clone;
}

// pConfChunk_ points past the head of the allocation, so free needs the address of the first level
// box, found through the stored count. Apart from destruction's own use, callers hold the latch,
// as they do there too.
void FlexibleSideChain::FreeChunk() const {
    if (pConfChunk_ != nullptr) std::free(ChunkLevelBoxes());
    pConfChunk_ = nullptr;
}

std::size_t FlexibleSideChain::ConfChunkSize() const {
    return firstLevel_ == nullptr ? 0 : firstLevel_->ConformationsSavingSize(1);
}

// Only the step from no holders to some computes anything; n = 0 just reads the count. The latch
// is held throughout, so a second thread waits and then finds the finished block.
std::uint32_t FlexibleSideChain::ConfChunk_Compute(std::uint32_t n) const {
    std::lock_guard<ChunkLatch> lock(chunkLatch_);
    if (chunkRefCount_ == 0 && n > 0) {
        ORV_ASSERT_AS(pConfChunk_ == nullptr, "pConfChunk == NULL", kFlexibleSCUnit, "Integrity fault");
        std::size_t const bytes = ConfChunkSize();
        std::uint64_t levelCount = 0;
        for (Level const* level = firstLevel_; level != nullptr; level = level->next) ++levelCount;
        // The level boxes, then their count, then the states: the chunk proper.
        std::size_t const head = levelCount * sizeof(Box) + sizeof levelCount;
        // With two levels the head is two boxes and eight bytes of count. Without levels those
        // eight bytes remain, so the chunk pointer is not null even then.
        char* const block = static_cast<char*>(std::calloc(head + bytes, 1));
        if (block == nullptr) throw std::bad_alloc();
        Box* const boxes = reinterpret_cast<Box*>(block);
        std::uninitialized_fill_n(boxes, levelCount, *Box::Empty);
        std::memcpy(block + head - sizeof levelCount, &levelCount, sizeof levelCount);
        char* const chunk = block + head;
        if (firstLevel_ != nullptr) {
            orv::Memory::MStream ms(chunk, chunk + bytes);
            try {
                firstLevel_->ContinueConformationsSaving(mainSeed_, ms, 1, boxes);
                // The walk must fill exactly the size computed beforehand; a mismatch means that
                // the sizing and the saving disagree.
                ORV_ASSERT_AS(ms.position() == chunk + bytes, "ms.position() == chunk + bytes", kFlexibleSCUnit,
                              "Integrity fault");
            } catch (...) {
                // The members are not yet set at this point, so after a failure the side chain
                // still has no chunk and no holders.
                std::free(block);
                throw;
            }
        }
        pConfChunk_ = chunk;
        // Shared by all side chains, so no two chunks get the same number; the first is 1, and 0
        // stands for never computed.
        static std::atomic<std::uint64_t> generations{0};
        chunkGeneration_ = ++generations;
        // Turns the pending hold into a holder of its own: a first call with n = 1 then returns 2.
        if (holdWhenComputed_) {
            holdWhenComputed_ = false;
            ++chunkRefCount_;
        }
    }
    chunkRefCount_ += n;
    return chunkRefCount_;
}

// The pending hold is a flag, not a count: several calls before the computation add one holder
// together.
void FlexibleSideChain::ConfChunk_HoldWhenComputed() const {
    std::lock_guard<ChunkLatch> lock(chunkLatch_);
    if (chunkRefCount_ > 0)
        ++chunkRefCount_;
    else
        holdWhenComputed_ = true;
}

// Without force, a result of 1 means this call dropped the last holder and freed the block; 0
// means there was nothing to release.
std::uint32_t FlexibleSideChain::ConfChunk_Release(bool force) const {
    std::lock_guard<ChunkLatch> lock(chunkLatch_);
    if (force) holdWhenComputed_ = false;
    std::uint32_t const before = chunkRefCount_;
    if (before == 0) return 0;
    chunkRefCount_ = force ? 0 : before - 1;
    if (chunkRefCount_ == 0) FreeChunk();
    return before;
}

}  // namespace Chemistry
