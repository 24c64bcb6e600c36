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

}  // namespace TUPEX
