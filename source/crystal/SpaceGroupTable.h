// The built-in table of crystallographic space groups: for every space-group name as the
// space-group field of a CRYST1 record writes it, the group's symmetry operators in
// fractional coordinates, the identity first. Built once per process by the lookup.
#pragma once

#include <list>
#include <map>

#include "FastMatrix.h"
#include "Text.h"

using SymOpsTable = std::map<char const*, std::list<orv::Math::SpatialMovement3D>, orv::ZStringLess>;

// Empties the table, registers every group and returns the number of names (91).
int InitializeSymOps(SymOpsTable& db);

// Registers the groups of A, B, C, F and I lattices.
void init_sym_ops_1(SymOpsTable& db);

// Registers the groups of P lattices and the rhombohedral groups "H 3", "R 3" and "H 3 2".
void init_sym_ops_2(SymOpsTable& db);
