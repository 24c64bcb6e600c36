// The usage text of Tupex4: its title, the program's notice, the arguments and every
// option the program takes, and where the parameter file is looked for.
#pragma once

namespace Tupex4 {

// Prints the whole usage text under the usage colour, once per run: however many faults
// of the command line ask for it, a later call prints nothing.
void PrintUsage();

}  // namespace Tupex4
