#include "InterfaceCall.h"

#include "HBond.h"
#include "Space.h"

namespace TUPEX {

namespace {

std::recursive_mutex& InterfaceMutex() {
    static std::recursive_mutex mutex;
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
