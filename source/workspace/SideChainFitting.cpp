#include "SideChainFitting.h"

#include "AtomID.h"
#include "CmnDef.h"

int ComputeCrystalDihedrals(Chemistry::ResidueRotamer const*, float*, bool) {
    ORV_NOT_IMPLEMENTED("TupexEx");
}
int FindBFR::via_Dihe(Chemistry::ResidueRotamer const*, TUPEX::ResRotInfo const*, unsigned short,
                      bool) {
    ORV_NOT_IMPLEMENTED("TupexEx");
}
double StandardRMSD(Chemistry::ResidueRotamer const*, float const*, bool) {
    ORV_NOT_IMPLEMENTED("TupexEx");
}
double StandardRMSD(Chemistry::ResidueType, NamedAtoms const&, NamedAtoms const&, bool) {
    ORV_NOT_IMPLEMENTED("TupexEx");
}
unsigned short Approximate(TUPEX::ResRotInfo*, TUPEX::IResidue const*,
                           Chemistry::ResidueRotamer const*, bool, bool, bool, char) {
    ORV_NOT_IMPLEMENTED("TupexEx");
}
