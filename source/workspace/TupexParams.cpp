#include "TupexParams.h"

#include "ConfigFile.h"

TupexParams::TupexParams(char const* path) {
    if (path != nullptr) Load(path);
}

void TupexParams::ResetDefaults() { *this = TupexParams(); }

bool TupexParams::Load(ConfigFile&) { ORV_NOT_IMPLEMENTED("TupexParams"); }
bool TupexParams::Load(std::istream&) { ORV_NOT_IMPLEMENTED("TupexParams"); }
bool TupexParams::Load(char const*) { return false; }
bool TupexParams::Save(std::FILE*) const { ORV_NOT_IMPLEMENTED("TupexParams"); }
bool TupexParams::Save(char const*) const { ORV_NOT_IMPLEMENTED("TupexParams"); }
bool TupexParams::MaxProbabilitySum(double&) const { ORV_NOT_IMPLEMENTED("TupexParams"); }
void TupexParams::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED("TupexParams"); }
void TupexParams::Deserialize(orv::deserlztn_stream&) { ORV_NOT_IMPLEMENTED("TupexParams"); }
