#include "AtomShape.h"

#include "AtomDOPs.h"

namespace orv::kDOPs {

void AssignAtomSphere(AtomShapeRecord& shape, Chemistry::Atom const& atom) {
    AssignSphere(shape, atom.position, atom.InteractionRadius());
}

serialztn_stream& operator<<(serialztn_stream& ss, AtomShapeRecord const& shape) {
    ss << static_cast<Box const&>(shape);
    for (double const value : shape.center) ss << value;
    shape.payload->Serialize(ss);
    return ss;
}

deserlztn_stream& operator>>(deserlztn_stream& ds, AtomShapeRecord& shape) {
    ds >> static_cast<Box&>(shape);
    for (double& value : shape.center) ds >> value;
    Chemistry::Atom* const atom = Chemistry::Atom::Deserialize(ds);
    ORV_ASSERT(atom != nullptr, kAtomDOPsUnit, "Inconsistency in the deserialization stream");
    shape.payload = atom;
    return ds;
}

}  // namespace orv::kDOPs
