// Fixed frame atoms: their construction from atom records, listing, and withdrawal.
#include "FrameAtoms.h"

#include "CmnDef.h"
#include "Elements.h"
#include "InterfaceCall.h"
#include "Space.h"
#include "Substance.h"

#include <cstring>

// Both members get their size up front: the shapes are handed a pointer to each atom, so the atoms
// vector must not reallocate afterwards.
CFrameAtoms::CFrameAtoms(unsigned count, TUPEX::AtomInfo const* records) : atoms(count), shapes(count) {
    for (unsigned k = 0; k < count; ++k) {
        TUPEX::AtomInfo const& record = records[k];
        NamedAtom& atom = atoms[k];
        std::strncpy(atom.name, record.name, 6);
        // strncpy adds no terminator when the name fills all 6 characters, so the seventh byte is
        // set here.
        atom.name[6] = 0;
        atom.type = Chemistry::Substance::Make(Chemistry::ElementInfo::FromTag(record.element),
                                               static_cast<double>(record.charge), -1);
        atom.position = orv::Math::Vector3D{record.x, record.y, record.z};
        shapes.AddSphere(atom.position, atom.InteractionRadius(), &atom);
    }
}

CFrameAtoms::RecordSizes CFrameAtoms::ReadSizes(orv::deserlztn_stream& ds) {
    RecordSizes sizes{};
    ds >> sizes.count >> sizes.capacity;
    return sizes;
}

// The sizes must come off the stream before the members are built, hence the delegation to a
// constructor that takes them.
CFrameAtoms::CFrameAtoms(orv::deserlztn_stream& ds) : CFrameAtoms(ReadSizes(ds), ds) {}

CFrameAtoms::CFrameAtoms(RecordSizes sizes, orv::deserlztn_stream& ds) : atoms(sizes.count), shapes(sizes.capacity) {
    ds >> fresh;
    ORV_NOT_IMPLEMENTED(kFrameAtomsUnit);
}

void CFrameAtoms::DeleteObject() try {
    TUPEX::InterfaceCall const call(space);
    // A frame that is still fresh skips the withdrawal; for the others it needs the shapes, so it
    // comes before the deletion.
    if (fresh == 0) space->ConsiderFrame(&shapes, -1, false, nullptr);
    space->fMap.erase(id);
    space->frameIds.Free(id);
    // Comes last, since the steps above read id, space and shapes from this object.
    delete this;
} catch (...) {
    TUPEX::CallFailed(space);
}

TUPEX::AtomInfo CFrameAtoms::Atom(std::uint16_t i) const {
    ORV_REQUIRE(i < atoms.size(), kFrameAtomsUnit,
                "Index out of range: Atom takes an index below the " << atoms.size() << " atoms of the frame, not "
                                                                     << i);
    return MakeAtomInfo(atoms[i], atoms[i].name);
}

std::uint16_t CFrameAtoms::GetAtoms(TUPEX::AtomInfo* out) const {
    std::uint16_t const count = CountAtoms();
    // A null out asks for the count alone; otherwise it must have room for count records.
    if (out != nullptr)
        for (std::uint16_t i = 0; i < count; ++i) out[i] = Atom(i);
    return count;
}

void CFrameAtoms::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED(kFrameAtomsUnit); }
