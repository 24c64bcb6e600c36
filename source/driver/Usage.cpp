/*
 * Writes the help text through the shared printf pointer. A static flag turns repeated calls away,
 * and nested colour scopes set the title and the closing note apart from the rest. The option list
 * between them is one run of strings that carry their own line ends and tabs.
 */
#include "Usage.h"

#include "Attachments.h"
#include "CmnDef.h"
#include "ProgramTexts.h"

namespace Tupex4 {

namespace {

// The text goes in as an argument, not as the format, so a percent sign in it needs no doubling.
void PrintLine(char const* text) { orv::get_printf_ptr()("%s\n", text); }

}  // namespace

void PrintUsage() {
    static bool printed = false;
    if (printed) return;
    printed = true;
    orv::Color::Scope usage(160);
    auto const print = orv::get_printf_ptr();
    {
        orv::Color::Scope title(32);
        PrintLine("\nTupex 4.0\nA program for prediction of protein side-chain conformations given a fixed backbone");
        orv::Utilities::Attachment::Print(&ProgramBanner, kProgramTextsKey);
    }
    PrintLine("\nArguments:  -i <backbone_IN.pdb>  -o <model_OUT.pdb>\n");
    // Each string ends with the line end and tab that indent the option after it, so a new option
    // belongs before the last one.
    print("Options:\n\n\t");
    print("-s <sequence>  read in and use sequence file\n\t");
    print("-p <params>    use specified configuration file\n\t");
    print("-f <frame>     load static frame from a given source\n\t");
    print("-g <graph>     save interaction graph\n\t");
    print("-w <workspace> save precomputed workspace\n\t");
    // Here the text is itself the format, so the doubled sign prints as the single one of -%.
    print("-%% <sym_ops>   involve custom symmetry operators\n\t");
    print("-#             perform prediction of side chains using crystal symmetry\n\t");
    print("-v             ignore chi variances (disable subrotamers)\n\t");
    print("-h             omit hydrogen atoms in the output\n\t");
    print("-t             disable capping of the terminal residues\n\t");
    print("-r <rounds>    optimisation rounds, refined around the optimum between them (default 1)\n\t");
    print("-a <path>, -d <text>, -q  accepted, without effect\n\t");
    print("-2             run the program at the lowest priority\n\t");
    PrintLine("-0             run the program at normal priority\n");
    {
        // This order is plain text, so a change to the search for the parameter file must be
        // repeated here.
        orv::Color::Scope note(32);
        PrintLine("Note: If option \"-p\" is omitted then parameters will");
        PrintLine("be loaded from file Tupex4.ini. This file will be searched for");
        PrintLine("in these directories, and the first one found will be used:");
        PrintLine("1) the current directory");
        PrintLine("2) the executable's directory");
        PrintLine("3) the installation folder");
    }
    PrintLine("");
}

}  // namespace Tupex4
