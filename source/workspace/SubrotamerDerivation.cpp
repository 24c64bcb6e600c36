#include "SubrotamerDerivation.h"

#include "CmnDef.h"

namespace SubrotThresholds::Refinement {
float const lo[6] = {0, 7, 6, 5, 4, 3};
float const hi[6] = {0, 17, 14, 11, 8, 6};
}  // namespace SubrotThresholds::Refinement

unsigned short DeriveSubrotamers(TUPEX::ResRotInfo*, TUPEX::ResRotInfo const&, unsigned char,
                                 float const*, float const*) {
    ORV_NOT_IMPLEMENTED("TupexEx");
}
