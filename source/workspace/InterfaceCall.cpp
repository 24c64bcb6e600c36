#include "InterfaceCall.h"

#include "HBond.h"
#include "Space.h"

#include <pthread.h>

#include <new>

namespace TUPEX {

namespace {

std::recursive_mutex& InterfaceMutex();

// fork() copies the lock as it stands: held by a thread inside the library, the child
// would wait for it forever, that thread not existing there. The forking thread takes
// the lock first (waiting for any call of another thread to end), so that no call is
// half done when the process is copied; the parent then releases it, and the child,
// whose only thread is no longer the lock's recorded owner, starts with a new one.
void BeforeFork() { InterfaceMutex().lock(); }
void AfterForkInParent() { InterfaceMutex().unlock(); }
void AfterForkInChild() { new (&InterfaceMutex()) std::recursive_mutex(); }

std::recursive_mutex& InterfaceMutex() {
    static std::recursive_mutex mutex;
    static int const handlers = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    static_cast<void>(handlers);
    return mutex;
}

}  // namespace

InterfaceCall::InterfaceCall() : lock_(InterfaceMutex()) {}

InterfaceCall::InterfaceCall(CConformationalSpace const* space) : lock_(InterfaceMutex()) {
    if (space == nullptr) return;
    TupexParams const& cfg = space->Params();
    Chemistry::SetupHBondCriterion(cfg.qq_Boost, cfg.OptDistance, cfg.OptDistVar, cfg.Max_H_angle, cfg.Max_O_angle);
}

}  // namespace TUPEX
