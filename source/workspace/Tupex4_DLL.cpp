// The free functions of the programming interface.
#include "TupexEx.h"

#include "CmnDef.h"

namespace TUPEX {

unsigned char allow_radii_change = 1;
unsigned char nonstandard_radii_used = 0;

void SetRotInfo(ResRotInfo*, double, ResidueType, float const*, float const*, unsigned int) {
    ORV_NOT_IMPLEMENTED("Tupex4_DLL");
}
unsigned short MakeRotamersInfo(ResRotInfo*, RotLibEntry const&, bool, bool, bool) {
    ORV_NOT_IMPLEMENTED("Tupex4_DLL");
}
void SetupConsoleOutput(void*, void*) { ORV_NOT_IMPLEMENTED("Tupex4_DLL"); }
std::uint32_t DumpUnfreedMemory(char const*, bool, bool) { ORV_NOT_IMPLEMENTED("Tupex4_DLL"); }
bool ResetAtomRadius(unsigned char, double) { ORV_NOT_IMPLEMENTED("Tupex4_DLL"); }
IConformationalSpace* RestoreWorkspace(char const*) { ORV_NOT_IMPLEMENTED("Tupex4_DLL"); }

}  // namespace TUPEX

char ObjectTypeSymbol(int) { ORV_NOT_IMPLEMENTED("Tupex4_DLL"); }
TUPEX::AtomInfo MakeAtomInfo(Chemistry::Atom const&, char const*) {
    ORV_NOT_IMPLEMENTED("Tupex4_DLL");
}
