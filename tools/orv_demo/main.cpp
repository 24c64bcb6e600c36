// orv_demo: reads its options and a parameter file with the foundation library and
// prints the values asked for; every failure is reported as the program's error text.
//   orv_demo -p <parameter file> [-k Section/key[=default]]...
// A key given with "=default" takes the default when the file lacks it; a key without
// one must be present.

#include "Attachments.h"
#include "CmnDef.h"
#include "ConfigFile.h"
#include "OptionReader.h"
#include "ProgramTexts.h"

#include <string>
#include <vector>

namespace {

void PrintUsage() {
    orv::Color::Scope colour(160);
    orv::get_printf_ptr()("\nUsage: orv_demo -p <parameter file> [-k Section/key[=default]]...\n");
}

// Looks up "Section/key" or "Section/key=default" and prints the value.
void PrintValue(ConfigFile& config, std::string const& request) {
    std::size_t const slash = request.find('/');
    if (slash == std::string::npos)
        ORV_RAISE("orv_demo", "A key is asked for as Section/key, not as \"" << request << "\"");
    std::size_t const equals = request.find('=', slash);
    std::string const section = request.substr(0, slash);
    std::string const key = request.substr(slash + 1, equals - slash - 1);
    std::string const value = equals == std::string::npos
                                  ? config.Value(section, key)
                                  : config.Value(section, key, request.substr(equals + 1));
    orv::get_printf_ptr()("%s/%s = %s\n", section.c_str(), key.c_str(), value.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    orv::Utilities::Attachment::Print(&ProgramBanner, kProgramTextsKey);

    char parameter_file[512] = "";
    std::vector<std::string> requests;
    try {
        orv::Utilities::OptionReader options(argc, argv, "p:k:");
        while (options.ReadNext()) {
            switch (options.opt_symbol) {
            case 'p': options >> parameter_file; break;
            case 'k': requests.emplace_back(options.opt_argument); break;
            default: PrintUsage(); break;
            }
        }
        if (parameter_file[0] == '\0') {
            {
                orv::Color::Scope colour(159);
                orv::get_printf_ptr()("\nMissing parameter file in the command line!");
            }
            PrintUsage();
            return 1;
        }
        {
            orv::Color::Scope colour(163);
            orv::get_printf_ptr()("\nUsing parameters from %s\n", parameter_file);
        }
        ConfigFile config{std::string(parameter_file)};
        for (std::string const& request : requests) PrintValue(config, request);
    } catch (char const* text) {
        orv::Color::Scope colour(159);
        orv::get_printf_ptr()("%s\n", text);
    }
    return 0;
}
