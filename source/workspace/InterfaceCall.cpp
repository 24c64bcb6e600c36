#include "InterfaceCall.h"

#include "HBond.h"
#include "Space.h"

#include <pthread.h>

namespace TUPEX {

namespace {

std::recursive_mutex& InterfaceMutex();

// fork() copies the lock as it stands: held by a thread inside the library, the child
// would wait for it forever, that thread not existing there. The forking thread takes
// the lock first (waiting for any call of another thread to end) and both processes
// release it afterwards, so the child starts with a free lock and no call half done.
void BeforeFork() { InterfaceMutex().lock(); }
void AfterFork() { InterfaceMutex().unlock(); }

std::recursive_mutex& InterfaceMutex() {
    static std::recursive_mutex mutex;
    static int const handlers = pthread_atfork(BeforeFork, AfterFork, AfterFork);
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
