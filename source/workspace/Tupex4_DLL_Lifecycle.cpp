// Creation and destruction of workspaces through the programming interface.
#include "TupexEx.h"

#include "CmnDef.h"

namespace TUPEX {

IConformationalSpace* CreateConformationalSpace(char const*, char const*) {
    ORV_NOT_IMPLEMENTED("Tupex4_DLL");
}

void DeleteConformationalSpace(IConformationalSpace* space) {
    if (space == nullptr) return;
    ORV_NOT_IMPLEMENTED("Tupex4_DLL");
}

}  // namespace TUPEX
