/*
 * Hands back the FilePath of the parameters unchanged, without checking it.
 */
#include "RotamerLibraryPath.h"

#include "TupexParams.h"

namespace Tupex4 {

std::string RotamerLibraryPath(TupexParams const& parameters) { return parameters.FilePath; }

}  // namespace Tupex4
