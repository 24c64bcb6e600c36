// Creation and destruction of workspaces through the programming interface.
#include "InterfaceCall.h"
#include "LiveWorkspaces.h"
#include "Space.h"
#include "TupexEx.h"

namespace TUPEX {

IConformationalSpace* CreateConformationalSpace(char const* parameterFile, char const* name) try {
    TUPEX::InterfaceCall const call;
    // A failed construction has released what it built; its error text reaches the caller.
    auto* const space = new CConformationalSpace(parameterFile, name);
    allow_radii_change = 0;
    return space;
} catch (...) {
    TUPEX::CallFailed(nullptr);
}

void DeleteConformationalSpace(IConformationalSpace* space) {
    if (space == nullptr) return;
    TUPEX::InterfaceCall const call;
    // Only a live workspace of this library is destroyed; it is then a CConformationalSpace.
    if (IsLiveWorkspace(space)) delete static_cast<CConformationalSpace*>(space);
}

}  // namespace TUPEX
