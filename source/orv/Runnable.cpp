#include "Runnable.h"

#include <cxxabi.h>

namespace orv::Threading {

void* IRunnable::thread_func(void* runnable) {
    auto* work = static_cast<IRunnable*>(runnable);
    try {
        work->run();
    } catch (abi::__forced_unwind&) {
        // Thread cancellation unwinds through here and must go on.
        throw;
    } catch (...) {
        work->OnError();
    }
    return nullptr;
}

}  // namespace orv::Threading
