// The unit name that the error texts of collision detection carry.
#pragma once

namespace orv::kDOPs {

inline constexpr char kAtomDOPsUnit[] = "AtomDOPs";

}  // namespace orv::kDOPs
