// Operations of the workspace and its objects that are declared but not built yet: each
// raises "This feature has not been implemented yet" until its own source file takes it.
#include "CmnDef.h"
#include "Residue.h"
#include "Space.h"
#include "Water.h"

// Loading residues from a PDB file.
unsigned int CConformationalSpace::LoadResidues(char const*, bool, TUPEX::IResidue**) {
    ORV_NOT_IMPLEMENTED(kSpaceUnit);
}

// Workspace file.
CConformationalSpace::CConformationalSpace(orv::deserlztn_stream&) { ORV_NOT_IMPLEMENTED(kSpaceUnit); }
bool CConformationalSpace::SaveWorkspace(char const*) const { ORV_NOT_IMPLEMENTED(kSpaceUnit); }
void CConformationalSpace::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED(kSpaceUnit); }

// Residue records of the workspace file.
CResidue::CResidue(orv::deserlztn_stream&) : cache(kCacheSlots), bb(&cache) { ORV_NOT_IMPLEMENTED(kResidueUnit); }
void CResidue::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED(kResidueUnit); }
void CResidue::SubtituteRotamers() { ORV_NOT_IMPLEMENTED(kResidueUnit); }
CResidueRotamer::CResidueRotamer(orv::deserlztn_stream&, CResidue*) { ORV_NOT_IMPLEMENTED(kResidueUnit); }
void CResidueRotamer::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED(kResidueUnit); }
