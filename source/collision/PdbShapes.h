// Shapes of the atom records of a parsed PDB file: points, or spheres whose radius a
// caller's mapping gives per record, each carrying its record as payload.
#pragma once

#include "CustomMapping.h"
#include "ShapesContainer.h"
#include "pdbIO.h"

namespace orv::kDOPs {

template <unsigned N>
using PdbShapes = ShapesContainer<Geometry::Tetrahedral, Chemistry::pdbData::ATOM const*, N>;

using AtomRadiusMapping = ICustomMapping<Chemistry::pdbData::ATOM const*, double>;

// Adds one shape per atom record of the file, in file order: the sphere of the mapped
// radius around the record's coordinates, a point without a mapping. The container must
// have room for every record. Returns the number of records.
template <unsigned N>
unsigned AddAtoms(PdbShapes<N>& container, Chemistry::pdbData const& file, AtomRadiusMapping const* mapping) {
    for (Chemistry::pdbData::ATOM const* record : file.records) {
        double const radius = mapping != nullptr ? mapping->Map(record) : 0.0;
        container.AddSphere(Math::Vector3D{record->x, record->y, record->z}, radius, record);
    }
    return static_cast<unsigned>(file.records.size());
}

// Adds a point shape per atom record of the file.
template <unsigned N>
PdbShapes<N>& operator<<(PdbShapes<N>& container, Chemistry::pdbData const& file) {
    AddAtoms(container, file, nullptr);
    return container;
}

}  // namespace orv::kDOPs
