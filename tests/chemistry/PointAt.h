// Test helper: a position or direction from its three coordinates, short enough to sit
// inside test assertions.
#pragma once

#include "Atoms.h"

inline Chemistry::Atom::Vector V(double x, double y, double z) {
    Chemistry::Atom::Vector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}
