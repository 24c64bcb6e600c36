// The shape of an atom: the sphere of its interaction radius around its position, with
// the atom as payload, and the record of such a shape in workspace files.
#pragma once

#include "Atoms.h"
#include "Serialization.h"
#include "ShapeInfo.h"

namespace orv::kDOPs {

using AtomShapeRecord = ExtendedShapeInfoTT<Geometry::Tetrahedral, Chemistry::Atom*>;

// Sets the shape from the atom's current position and interaction radius.
void AssignAtomSphere(AtomShapeRecord& shape, Chemistry::Atom const& atom);

// Minima, maxima and centre (96 bytes), then the atom's own record.
serialztn_stream& operator<<(serialztn_stream& ss, AtomShapeRecord const& shape);

// Reads the 96 bytes as they stand and a new atom of the kind its record names, which
// becomes the payload and belongs to the caller. An unknown kind raises.
deserlztn_stream& operator>>(deserlztn_stream& ds, AtomShapeRecord& shape);

}  // namespace orv::kDOPs
