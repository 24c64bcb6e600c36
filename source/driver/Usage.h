// The usage text of Tupex4: its title, the program's notice, the arguments and options,
// and where the parameter file is looked for.
#pragma once

namespace Tupex4 {

// Prints the whole usage text under the usage colour.
void PrintUsage();

}  // namespace Tupex4
