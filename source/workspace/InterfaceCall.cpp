#include "InterfaceCall.h"

#include "HBond.h"
#include "Space.h"

#include <pthread.h>

#include <cstring>
#include <new>
#include <string>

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

// The C locale, made once; uselocale puts it in force for the calling thread alone.
locale_t ClassicLocale() {
    static locale_t const locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// How many interface calls the thread is in: a call made by the library itself (a
// residue's destructor erasing its rotamers) is part of the call that made it.
thread_local unsigned callDepth = 0;

}  // namespace

InterfaceCall::InterfaceCall() : lock_(InterfaceMutex()), previousLocale_(uselocale(ClassicLocale())) { ++callDepth; }

InterfaceCall::~InterfaceCall() {
    --callDepth;
    uselocale(previousLocale_);
}

InterfaceCall::InterfaceCall(CConformationalSpace const* space)
    : lock_(InterfaceMutex()), previousLocale_(uselocale(ClassicLocale())) {
    if (space == nullptr) {
        ++callDepth;
        return;
    }
    if (space->ranOutOfMemory && callDepth == 0) {
        uselocale(previousLocale_);
        orv::RaiseBareError(std::string("\n\nError: The workspace \"") + space->Name() +
                            "\" ran out of memory in an earlier call and may hold half-computed values: it can "
                            "only be deleted (DeleteConformationalSpace)");
    }
    ++callDepth;
    TupexParams const& cfg = space->Params();
    Chemistry::SetupHBondCriterion(cfg.qq_Boost, cfg.OptDistance, cfg.OptDistVar, cfg.Max_H_angle, cfg.Max_O_angle);
}

void CallFailed(CConformationalSpace const* space) {
    try {
        throw;
    } catch (std::bad_alloc const&) {
    } catch (char const* text) {
        if (std::strcmp(text, orv::kMemoryRanOut) != 0) throw;
    }
    if (space != nullptr) space->ranOutOfMemory = true;
    orv::RaiseBareError(orv::kMemoryRanOut);
}

}  // namespace TUPEX
