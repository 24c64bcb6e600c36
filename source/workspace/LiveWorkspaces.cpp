// The set of live workspaces behind LiveWorkspace and IsLiveWorkspace.
#include "LiveWorkspaces.h"

#include <mutex>
#include <set>

namespace TUPEX {

namespace {

struct Registry {
    std::mutex mutex;
    std::set<IConformationalSpace const*> spaces;
};

// Never destroyed, so that a workspace deleted by a client's static object at exit
// still finds it.
Registry& Live() {
    static Registry* const registry = new Registry;
    return *registry;
}

}  // namespace

LiveWorkspace::LiveWorkspace(IConformationalSpace const* space) : space_(space) {
    Registry& live = Live();
    std::lock_guard const lock(live.mutex);
    live.spaces.insert(space_);
}

LiveWorkspace::~LiveWorkspace() {
    Registry& live = Live();
    std::lock_guard const lock(live.mutex);
    live.spaces.erase(space_);
}

bool IsLiveWorkspace(IConformationalSpace const* space) {
    Registry& live = Live();
    std::lock_guard const lock(live.mutex);
    return live.spaces.count(space) != 0;
}

}  // namespace TUPEX
