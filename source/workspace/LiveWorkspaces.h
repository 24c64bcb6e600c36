// The workspaces alive in the process. Every workspace marks itself alive for as long as
// it exists, so that DeleteConformationalSpace destroys a pointer only when it is a
// workspace of this library that still exists, and leaves any other pointer (one
// already deleted, or a client's own implementation of the interface) alone.
#pragma once

#include "TupexEx.h"

namespace TUPEX {

// Marks one workspace alive from its construction to its destruction.
class LiveWorkspace {
public:
    explicit LiveWorkspace(IConformationalSpace const* space);
    ~LiveWorkspace();
    LiveWorkspace(LiveWorkspace const&) = delete;
    LiveWorkspace& operator=(LiveWorkspace const&) = delete;

private:
    IConformationalSpace const* space_;
};

// True when the pointer is a workspace of this library that exists now.
bool IsLiveWorkspace(IConformationalSpace const* space);

}  // namespace TUPEX
