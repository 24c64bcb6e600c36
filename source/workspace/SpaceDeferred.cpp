// Operations of the workspace and its objects that are declared but not built yet: each
// raises "This feature has not been implemented yet" until its own source file takes it.
#include "CmnDef.h"
#include "Residue.h"
#include "Space.h"
#include "Water.h"

