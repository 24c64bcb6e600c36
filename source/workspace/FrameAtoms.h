// Fixed environment atoms of the workspace: one group of atoms with their types and
// names that never move and have no rotamers, with one k-DOP sphere per atom in a
// hierarchy that the workspace hands to every rotamer near it, so that the group adds
// its interaction to their self energies.
#pragma once

#include "Atoms.h"
#include "ShapesContainer.h"
#include "Rotameric.h"

#include <cstdint>
#include <vector>

// The unit name that the error texts of frame atoms carry.
constexpr char kFrameAtomsUnit[] = "FrameAtoms";

// The most atoms one frame may hold: the workspace counts a frame's atoms in 15 bits.
constexpr std::size_t kMostFrameAtoms = 32767;

class CFrameAtoms : public CObject, public virtual TUPEX::IFrameAtoms, public orv::ISerializable {
public:
    // An atom with its name of at most 6 characters.
    class NamedAtom : public Chemistry::Atom {
    public:
        NamedAtom() = default;
        ~NamedAtom() override = default;
        char name[7] = {};
    };
    using Shapes = orv::kDOPs::ShapesContainer<orv::kDOPs::Geometry::Tetrahedral, Chemistry::Atom*, 0>;

    CFrameAtoms(unsigned count, TUPEX::AtomInfo const* atoms);
    // Reads the sizes of a frame record, then refuses: frame records are not supported.
    explicit CFrameAtoms(orv::deserlztn_stream& ds);
    ~CFrameAtoms() override = default;

    // Withdraws the group from the rotamers it was applied to, leaves the workspace and
    // deletes itself.
    void DeleteObject() override;
    std::uint32_t ObjectId() const override { return id; }
    int ObjectType() const override { return 1; }
    std::uint16_t GetAtoms(TUPEX::AtomInfo* out) const override;
    // Atom i; an index beyond the group raises "Index out of range".
    TUPEX::AtomInfo Atom(std::uint16_t i) const override;
    void Serialize(orv::serialztn_stream& ss) const override;

    std::uint16_t CountAtoms() const { return static_cast<std::uint16_t>(atoms.size()); }

    std::vector<NamedAtom> atoms;
    Shapes shapes;
    std::uint8_t fresh = 1;

private:
    struct RecordSizes {
        std::uint16_t count;
        std::uint16_t capacity;
    };
    static RecordSizes ReadSizes(orv::deserlztn_stream& ds);
    CFrameAtoms(RecordSizes sizes, orv::deserlztn_stream& ds);
};
