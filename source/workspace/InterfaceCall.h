// The one lock of the programming interface. A client may give each of its threads a
// workspace of its own; the calls that compute, print or touch what the process shares
// (the console and its colour stack, the hydrogen-bond criterion, element radii, the
// optimizer's scratch arrays and its memory tracker) then run one at a time under this
// lock, so that every thread gets the results a lone thread would get. A call on a
// workspace, or on an object it holds, also puts that workspace's hydrogen-bond
// criterion in force first, so that its energies and the interaction radii of its
// hydrogens and oxygens follow its own parameter file whatever other workspaces the
// process holds. The lock is recursive: interface calls made from inside one run
// under the lock their caller already holds. For the length of a call the calling thread
// also formats and reads numbers in the C locale, so that the messages the engine prints
// (through the client's print function too) show the same numbers whatever locale the
// client has set.
//
// Running out of memory ends an exported call with the program's "Memory ran out" text, as
// the header promises texts: every such call ends in a handler that calls CallFailed. A
// workspace that ran out of memory in a call may hold half-computed energies, so it is
// refused as a whole afterwards: every later call of the client that takes the lock for it
// raises a text that says so, and it can only be deleted.
#pragma once

#include <locale.h>

#include <mutex>

class CConformationalSpace;

namespace TUPEX {

class InterfaceCall {
public:
    // Takes the lock.
    InterfaceCall();
    // Takes the lock and, with a workspace, puts its hydrogen-bond criterion in force.
    explicit InterfaceCall(CConformationalSpace const* space);
    InterfaceCall(InterfaceCall const&) = delete;
    InterfaceCall& operator=(InterfaceCall const&) = delete;
    ~InterfaceCall();

private:
    std::lock_guard<std::recursive_mutex> lock_;
    locale_t const previousLocale_;
};

// The end of an exported call that raised, called from its catch-all handler with the
// workspace it worked on (null for none): out of memory (std::bad_alloc, or the text of
// the optimizer's threads) raises the "Memory ran out" text and marks the workspace as
// refused from then on; anything else is raised again as it is.
[[noreturn]] void CallFailed(CConformationalSpace const* space);

}  // namespace TUPEX
