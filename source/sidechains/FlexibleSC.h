// The flexible side chain of one residue rotamer on a fixed backbone: its atoms grouped
// into chi levels, its sub-rotamer conformations (at most one chi moved by one sigma),
// the box enclosing all of them, the shared block of their coordinates, and their energies.
#pragma once

#include "AtomNameMap.h"
#include "Atoms.h"
#include "AtomID.h"
#include "ChainBuilder.h"
#include "FastMatrix.h"
#include "LinearContainers.h"
#include "MinMaxInfo.h"
#include "HierarchyBase.h"
#include "Serialization.h"
#include "ShapeInfo.h"
#include "aaResType.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace Chemistry {

// The names of the four chi values of a rotamer (angles or their sigmas).
template <typename T>
struct chi_angles_holder {
    T chi1, chi2, chi3, chi4;
};

using ChiVector = orv::Math::FastVector<double, 4, chi_angles_holder<double>>;

// The two partial charges of a hydroxyl group: oxygen, then hydrogen.
struct SCMetrics {
    double hydroxylOxygenCharge = -0.65;
    double hydroxylHydrogenCharge = 0.4;
};

// Name of the source unit that the side chains' error texts carry.
inline constexpr char kFlexibleSCUnit[] = "FlexibleSC";

class FlexibleSideChain : public orv::ISerializable {
public:
    class Level;
    using Hierarchy = orv::kDOPs::HierarchyBase<orv::kDOPs::Geometry::Tetrahedral>;
    using Box = orv::kDOPs::MinMaxInfoT<4>;
    using AtomMap = AtomNameMap;
    using LevelList = orv::Memory::LinearContainerBase<orv::Memory::Allocator<Level*, false, false>>;
    using Vector3D = orv::Math::Vector3D;

    struct InitializationInfo {
        double value;
    };

    // Gives the atom an atom shape stands for.
    class IAtomAccessor {
    public:
        virtual Atom* GetAtom(orv::kDOPs::ShapeInfoT<4> const* shape) const;

    protected:
        ~IAtomAccessor() = default;
    };

    static IAtomAccessor const* const FromAtomDOP;
    static SCMetrics Metrics;
    // Conformation pairs evaluated by all side-chain pair energies, which may run on
    // several threads at once; wraps at 2^32.
    static std::atomic<std::uint32_t> subrotamer_ineractions_count;

    // While a tally lives in a thread, the pair energies evaluated there are counted in it
    // and added to subrotamer_ineractions_count once, when it ends: worker threads that
    // evaluate many pairs each would otherwise contend for the shared counter at every pair.
    class InteractionTally {
    public:
        InteractionTally();
        ~InteractionTally();
        InteractionTally(InteractionTally const&) = delete;
        InteractionTally& operator=(InteractionTally const&) = delete;

        // Counts the pairs in the thread's live tally, or straight into the counter.
        static void Count(std::uint32_t pairs);

    private:
        std::uint32_t pending_ = 0;
        InteractionTally* outer_;
    };

    // The uninitialised side chain of the class for the type; the caller owns it.
    static FlexibleSideChain* CreateNew(ResidueType const& type);

    FlexibleSideChain(FlexibleSideChain const&) = delete;
    FlexibleSideChain& operator=(FlexibleSideChain const&) = delete;
    virtual ~FlexibleSideChain();

    // The side chain's record: type, initialization value, seed, chi angles and sigmas in
    // degrees, self energies, the profiles after the zero one and the chunk holders.
    void Serialize(orv::serialztn_stream& ss) const override;
    // A new side chain rebuilt from the record at the stream's cursor; the caller owns it.
    static FlexibleSideChain* Deserialize(orv::deserlztn_stream& ds);

    // Builds the seed on CA (N previous, C before it) and initialises from it.
    void Initialize(Vector3D const& n, Vector3D const& ca, Vector3D const& c, ChiVector const& chi,
                    ChiVector const& sigma, InitializationInfo const* info);
    // Chi and sigma in degrees; info null keeps the initialization value.
    virtual void Initialize(orv::ChainBuilder const& seed, ChiVector const& chi, ChiVector const& sigma,
                            InitializationInfo const* info);

    virtual double GetPairwiseEnergy(FlexibleSideChain const* other, Atom::PwEnergyCalculator const* calc,
                                     double RT) const;
    virtual double GetPairwiseEnergy(Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc,
                                     double RT) const;
    // Puts the builder on the active sulfur of the main conformation; false when there is none.
    virtual bool GetActiveSulfur(orv::ChainBuilder& builder) const;

    orv::ChainBuilder& GetMainSeed(orv::ChainBuilder& out) const;
    ChiVector GetChiAngles() const;
    ChiVector GetChiVariances() const;
    std::int16_t GetNumberOfConformations() const;
    // Places the level atoms in the conformation (negative: the main one); the builder
    // where the last level left it is copied to `out` when given.
    void BuildConformation(int index, orv::ChainBuilder* out = nullptr);
    Atom* FindAtom(AtomId name) const;
    void Print(char const* format) const;
    Box const& GetBoundingBox() const;

    std::uint32_t Move(orv::Math::SpatialMovement3D const& movement);
    void Rotate(orv::Math::Matrix3x3 const& rotation);
    void Translate(Vector3D const& shift);
    FlexibleSideChain* Clone(orv::Math::SpatialMovement3D const* movement) const;

    // Makes sure the coordinates of all conformations exist when n > 0 and adds n holders.
    std::uint32_t ConfChunk_Compute(std::uint32_t n) const;
    // Adds a holder once the coordinates exist: at once if they do, else when they are
    // first computed. A computation that needs the coordinates for a while thus keeps them
    // until it is done, and computes only those it uses.
    void ConfChunk_HoldWhenComputed() const;
    // Drops one holder (all with force, and a pending hold) and frees the block at none;
    // returns the old count.
    std::uint32_t ConfChunk_Release(bool force) const;
    char const* ConfChunk() const { return pConfChunk_; }
    // The bytes the walk over the conformations writes into the chunk: each level's states
    // once per visit, fewer than one full set of states per conformation.
    std::size_t ConfChunkSize() const;
    // A number that changes whenever the conformation chunk is computed anew (and is never
    // given to another chunk): copies of the chunk's contents stay valid while it is the same.
    std::uint64_t ChunkGeneration() const { return chunkGeneration_; }

    // Energies of the conformations.
    double GetSelfEnergy(double RT) const;
    // A number that changes whenever the self energies change (and is never given to other
    // self energies): what was derived from them stays valid while it is the same.
    std::uint64_t SelfEnergiesVersion() const { return selfEnergiesVersion_; }
    double AddStaticEnvironment(Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc,
                                IAtomAccessor const* accessor);
    double EraseStaticEnvironment(Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc,
                                  IAtomAccessor const* accessor);
    double AddStaticEnvironmentEx(orv::Memory::PointersRange<Hierarchy*> const& hierarchies,
                                  Atom::PwEnergyCalculator const* calc, IAtomAccessor const* accessor);
    double EraseStaticEnvironmentEx(orv::Memory::PointersRange<Hierarchy*> const& hierarchies,
                                    Atom::PwEnergyCalculator const* calc, IAtomAccessor const* accessor);
    void SaveSelfEnergies(double* out) const;
    void LoadSelfEnergies(double const* in);
    void ClearStaticEnvironment();
    // The id (1 .. 255) of the quantised profile of the current self energies.
    std::uint8_t GetInternalEnergiesHash() const;
    void ReleaseEnergiesHashcodes() const;

    // What the packing workspace reads of a side chain.
    ResidueType const& GetResidueType() const { return resType_; }
    AtomMap const& FixedAtoms() const { return fixedAtoms_; }
    AtomMap const& LevelAtoms() const { return levelAtoms_; }
    InitializationInfo const& GetInitializationInfo() const { return initInfo_; }
    double const* SelfEnergies() const { return selfEnergies_.begin(); }
    std::size_t ProfileCount() const { return profiles_.size() / static_cast<std::size_t>(conformationCount_); }
    // The levels in chi order follow one another through their `next`.
    Level* FirstLevel() const { return firstLevel_; }
    // The box of every level, in level order, kept with the conformation chunk (which must
    // be held): each encloses its level's atom spheres in every conformation.
    Box const* LevelBoxes() const {
        ORV_ASSERT_AS(pConfChunk_ != nullptr, "pConfChunk != NULL", kFlexibleSCUnit,
                      "The level box is only kept with the conformation chunk");
        return ChunkLevelBoxes();
    }

protected:
    explicit FlexibleSideChain(ResidueType const& type);

    virtual void GetLevels(LevelList& levels) = 0;
    // Places the atoms that stand before the first level and moves the builder on.
    virtual void BuildFixedAtoms(orv::ChainBuilder& builder) = 0;

    AtomMap fixedAtoms_;

private:
    friend class Level;
    double ChangeStaticEnvironment(Hierarchy* hierarchy, Atom::PwEnergyCalculator const* calc, bool add);
    double ChangeStaticEnvironmentEx(orv::Memory::PointersRange<Hierarchy*> const& hierarchies,
                                     Atom::PwEnergyCalculator const* calc, IAtomAccessor const* accessor,
                                     bool add);
    void FreeChunk() const;
    // The chunk's block holds the box of every level, in level order, and their count
    // before the states that ConfChunk() points at.
    std::size_t ChunkLevelCount() const {
        std::uint64_t count = 0;
        std::memcpy(&count, pConfChunk_ - sizeof count, sizeof count);
        return static_cast<std::size_t>(count);
    }
    Box* ChunkLevelBoxes() const {
        return reinterpret_cast<Box*>(pConfChunk_ - sizeof(std::uint64_t)) - ChunkLevelCount();
    }
    static std::uint64_t NewSelfEnergiesVersion();
    // Computes the chunk of the current conformations again for the holders it has; none: nothing.
    std::uint32_t RecomputeChunk();

    // The lock of the conformation chunk and its holder count: one byte of the side chain's
    // own, held only while its chunk is computed or counted. Threads share a side chain
    // rarely (pair energies of one residue run on one thread at a time), so a taker that
    // finds it held lets other threads run until it is free; a lock shared by several side
    // chains would pass its cache line between the threads at every pair energy.
    class ChunkLatch {
    public:
        void lock() {
            while (taken_.exchange(true, std::memory_order_acquire))
                while (taken_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
        void unlock() { taken_.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> taken_{false};
    };

    AtomMap levelAtoms_;
    // The cached profiles one after the other, one byte per conformation each: profile id
    // i + 1 begins at byte i N.
    mutable std::vector<signed char> profiles_;
    mutable Box box_;
    mutable char* pConfChunk_ = nullptr;
    mutable std::uint64_t chunkGeneration_ = 0;
    Level* firstLevel_ = nullptr;
    orv::ChainBuilder seed_;
    orv::ChainBuilder mainSeed_;
    ChiVector chi_{};
    ChiVector sigma_{};
    InitializationInfo initInfo_{5.0};
    mutable std::uint32_t chunkRefCount_ = 0;
    ResidueType resType_;
    mutable bool holdWhenComputed_ = false;
    mutable ChunkLatch chunkLatch_;
    // Conformations within the starting budget, counted when the levels are initialised.
    std::int16_t conformationCount_ = 1;
    orv::Memory::DynamicContainer<orv::Memory::Allocator<double, false, false>> selfEnergies_;
    std::uint64_t selfEnergiesVersion_ = NewSelfEnergiesVersion();
};

}  // namespace Chemistry
