#include "AtomShape.h"

#include "AtomDOPs.h"

#include <cmath>

namespace orv::kDOPs {

namespace {
// How far a stored shape may stand from the one its atom gives.
constexpr double kStoredShapeTolerance = 0.001;
}  // namespace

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
    // The stored shape is the atom's sphere: a damaged position, center or bound shows here.
    AtomShapeRecord expected;
    bool const finite = std::isfinite(atom->position[0]) && std::isfinite(atom->position[1]) &&
                        std::isfinite(atom->position[2]);
    if (finite) AssignAtomSphere(expected, *atom);
    bool matches = finite && expected.isEqual(shape, kStoredShapeTolerance);
    for (unsigned i = 0; i < 4 && matches; ++i)
        matches = std::fabs(expected.center[i] - shape.center[i]) <= kStoredShapeTolerance;
    if (!matches) {
        delete atom;
        shape.payload = nullptr;
        deserlztn_stream::RaiseInvalid("cached atom", "its position, center and box do not agree");
    }
    return ds;
}

}  // namespace orv::kDOPs
