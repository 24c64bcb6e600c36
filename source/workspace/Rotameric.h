// The bases of everything the workspace holds: `CObject` (identifier and owning
// workspace), `TRotameric` (an object with an ordered list of alternative conformations,
// their state flags, nested bounding boxes, interaction edges and persistency marks) and
// `TRotamer` (one conformation with its enabled, active, fresh, persistent and optimal
// state and the 8-byte record of that state).
#pragma once

#include "HierarchyBase.h"
#include "MinMaxInfo.h"
#include "Serialization.h"
#include "TupexEx.h"
#include "pwEnergies.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

class CConformationalSpace;
class CResidue;
class CResidueRotamer;
class CWater;
class CWaterRotamer;
class TRotamer;

// The unit name that the error texts of these bases carry.
constexpr char kRotamericUnit[] = "Rotameric";
// The most rotamers one object holds: rotamers are counted in 16 bits by the programming
// interface and indexed by signed 16-bit numbers in the energy tables and the solution.
constexpr std::size_t kMostRotamers = 32767;

class CObject {
public:
    virtual ~CObject() = default;

    // Set by the workspace when it registers the object; 0 and null before.
    std::uint32_t id = 0;
    CConformationalSpace* space = nullptr;
};

class TRotameric : public CObject, public virtual TUPEX::IRotameric, public orv::ISerializable {
public:
    using Box = orv::kDOPs::MinMaxInfoT<4>;
    using Hierarchy = orv::kDOPs::HierarchyBase<orv::kDOPs::Geometry::Tetrahedral>;
    using EdgeMap = std::map<TRotameric*, EView>;
    using RotamerList = std::deque<TRotamer*>;

    // Boxes around the active rotamers, the enabled ones and all of them; each holds the
    // ones before it. Valid after InitializeBoundingBox.
    struct Boxes {
        Box active;
        Box enabled;
        Box all;
    };

    TRotameric();
    TRotameric(TRotameric const&) = delete;
    TRotameric& operator=(TRotameric const&) = delete;
    // Deletes the rotamers and detaches the object from every neighbour; never raises.
    ~TRotameric() override;

    std::uint32_t ObjectId() const override { return id; }
    // "%cx%X": the kind letter and the identifier in hexadecimal; returns the length.
    virtual int WriteId(char* buffer) const;
    // The identifier text, written on first use (and on every use while it starts with ".").
    char const* IdString() const;

    std::uint16_t CountRotamers() const override;
    // The same; freshCount, when given, receives the number of fresh rotamers.
    std::uint16_t CountRotamers(unsigned* freshCount) const;
    // Counts the enabled rotamers (not the active ones): the optimizer's choices.
    std::uint16_t CountActiveRotamers() const override;
    bool hasFreshRotamer() const;

    TUPEX::IRotamer* SelectedRotamer() override;
    TUPEX::IRotamer const* SelectedRotamer() const override;
    // Index beyond the list: the container's out-of-range exception.
    TUPEX::IRotamer* Rotamer(std::uint16_t index) override;
    TUPEX::IRotamer const* Rotamer(std::uint16_t index) const override;
    TRotamer* RotamerAt(std::uint16_t index) const { return rotamers.at(index); }

    virtual CWater* AsWater() = 0;
    virtual CResidue* AsResidue() = 0;
    CWater const* AsWater() const { return const_cast<TRotameric*>(this)->AsWater(); }
    CResidue const* AsResidue() const { return const_cast<TRotameric*>(this)->AsResidue(); }

    void EraseAllRotamers() override;
    virtual void PrepareForOptimization();
    // Activates the enabled rotamers whose self energy lies within the window above the
    // lowest one; deactivates the others.
    virtual void ComputeActiveRotamers(double window);
    // A new object of the same kind, a copy of this one moved by m; the caller owns it.
    virtual TRotameric* CreateSpatialClone(orv::Math::SpatialMovement3D const& m) const = 0;
    virtual void ShallowMove(orv::Math::SpatialMovement3D const& m);

    // Appends the rotamer and makes this object its owner; an object that holds the most
    // rotamers deletes it and raises an error text.
    TRotamer* AddRotamer(TRotamer* rotamer);
    // Raises an error text naming the object when it cannot take `more` rotamers.
    void CheckRoomFor(std::size_t more) const;
    // For every rotamer whose fresh flag equals `fresh`: mode > 0 adds the frame (any fixed
    // atom hierarchy), mode < 0 removes it.
    void ConsiderFrame(Hierarchy& frame, signed char mode, bool fresh);
    void InitializeBoundingBox();
    // Marks rotamer `index` optimal; with exclusive every other active rotamer is
    // deactivated. An index that matches no rotamer marks nothing.
    void FixSolution(short index, bool exclusive);
    EView* FindInteractionEdge(TRotameric* other);
    EView const* FindInteractionEdge(TRotameric const* other) const;
    void EraseAllInteractions();
    // Resets the line of rotamer `index` in every edge (in a self edge also the rotamer's
    // column, its crystal images), so that its pair energies are computed afresh; a table
    // not yet grown to the rotamer holds no line of it.
    void InvalidateLines(short index);
    // Removes every edge from both ends without integrity checks: the last resort of a
    // destructor after an integrity fault, so that no neighbour keeps a view of it.
    void DetachFromNeighbours() noexcept;

    bool isPersistent() const { return persistent; }
    bool isAltered() const { return !persistent; }
    // True marks this object and its rotamers persistent; false clears this object's flag,
    // tells the workspace, and with propagate clears every rotamer's flag too.
    void SetPersistency(bool persistentState, bool propagate);

    // Count, then every rotamer's record in index order.
    void SerializeRotamers(orv::serialztn_stream& ss) const;

    Boxes rBox;
    EdgeMap edges;
    RotamerList rotamers;
    bool persistent = false;
    mutable char idText[30] = {};
};

class TRotamer : public virtual TUPEX::IRotamer, public orv::ISerializable, public orv::IDeserializable {
public:
    using Box = orv::kDOPs::MinMaxInfoT<4>;
    using Hierarchy = orv::kDOPs::HierarchyBase<orv::kDOPs::Geometry::Tetrahedral>;

    TRotamer() = default;
    TRotamer(TRotamer const&) = delete;
    TRotamer& operator=(TRotamer const&) = delete;

    // The 8-byte state record: optimal word, then fresh, enabled, active, persistent.
    void Serialize(orv::serialztn_stream& ss) const override;
    void Enable() override;
    void Disable() override;
    bool isEnabled() const override { return enabled != 0; }
    std::uint32_t isOptimal() const override { return optimal; }
    std::uint32_t Class() const override;
    void Select() override;
    void Erase() override;
    virtual void PrepareForOptimization();
    // Add or take out the interaction with a "frame": any fixed atom hierarchy, a static
    // frame group as well as another residue's backbone atom set.
    virtual void AddFrame(Hierarchy& frame) = 0;
    virtual void RemoveFrame(Hierarchy& frame) = 0;
    virtual double GetSelfEnergy() const = 0;
    virtual Box& ExtendBoundingBox(Box& box) const = 0;
    virtual void ShallowMove(orv::Math::SpatialMovement3D const& m) = 0;
    std::uint16_t GetExternalBonds(TUPEX::IRotamer** out) const override;
    virtual CWaterRotamer* AsWater() = 0;
    virtual CResidueRotamer* AsResidue() = 0;
    TUPEX::IRotameric* Owner() const override;
    void Deserialize(orv::deserlztn_stream& ds) override;
    virtual ~TRotamer() = default;

    CWaterRotamer const* AsWater() const { return const_cast<TRotamer*>(this)->AsWater(); }
    CResidueRotamer const* AsResidue() const { return const_cast<TRotamer*>(this)->AsResidue(); }

    bool isActive() const { return active != 0; }
    bool isPersistent() const { return persistent != 0; }
    bool isAltered() const { return persistent == 0; }
    bool isFresh() const { return fresh != 0; }
    void Activate();
    void Deactivate();
    // Clearing also clears the owner's flag and the workspace's.
    void SetPersistency(bool persistentState);
    void FixSolution(bool exclusive);
    // Position in the owner's list.
    short index() const;
    // Resets this rotamer's line in every edge of its owner, so its pair energies are
    // computed afresh.
    void InvalidateAllInteractions();
    // This rotamer's energy with the other one, from the table of the owners' edge.
    double GetPairwiseEnergy(TRotamer const* other) const;

    TRotameric* owner = nullptr;
    std::uint32_t optimal = 0;
    std::uint8_t fresh = 1;
    std::uint8_t enabled = 1;
    std::uint8_t active = 0;
    std::uint8_t persistent = 0;

private:
    // Clears the own flag and notifies the owner.
    void MarkChanged();
};
