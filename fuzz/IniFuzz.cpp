// Parameter files: the INI reader parses the input as a stream and as a file; the keys of
// the program's parameter set are looked up with their defaults and their values converted
// to numbers, to switches and back to text, as the parameter loader does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ConfigFile.h"
#include "FuzzInput.h"
#include "Text.h"

namespace {

// Every type's section is read alike; three of them stand for all.
char const* const kTypeNames[] = {"ARG", "LYS", "GLY"};

void UseNumber(ConfigFile& ini, std::string const& section, char const* key, double fallback) {
    Chameleon value = ini.Value(section, key, fallback);
    double const number = value;
    value = number;
    std::string const text = value;
    (void)text;
}

void UseSwitch(ConfigFile& ini, char const* key, char const* fallback) {
    try {
        std::string const text = ini.Value("RotLib", key, fallback);
        orv::ParseBoolean(text.c_str());
    } catch (char const*) {
    }
}

void LookUpParameters(ConfigFile& ini) {
    UseNumber(ini, "SelfEnergyDifferenceThresholds", "Water", 50);
    UseNumber(ini, "SelfEnergyDifferenceThresholds", "Residue", 500);
    std::string const path = ini.Value("RotLib", "FilePath", "bbDepRotLib.bin");
    try {
        std::string const text = ini.Value("RotLib", "Interpolation");
        orv::ParseBoolean(text.c_str());
    } catch (char const*) {
    }
    UseSwitch(ini, "AccountForLocalBackbone", "NO");
    UseSwitch(ini, "AutoCapByDefault", "YES");
    UseSwitch(ini, "EnableProtonation", "NO");
    for (char const* key : {"qq_Boost", "OptDistance", "OptDistVar", "Max_H_angle", "Max_O_angle"})
        UseNumber(ini, "HydrogenBonds", key, 1.0);
    UseNumber(ini, "VdW_EnergyFunction", "extra_coeff_for_electrostatic_term", 0);
    for (char const* key : {"MaxProbabilitySum", "LogCoeff", "frmRT", "frmSigmaBoost", "frmSB_Chi1",
                            "frmSB_Chi2", "frmSB_Chi3", "frmSB_Chi4"})
        UseNumber(ini, "Params_ALL", key, 1.0);
    for (char const* name : kTypeNames) {
        std::string const section = std::string("Extra_") + name;
        for (char const* key : {"MaxProbabilitySum", "cLogCoeff", "cfrmRT", "cfrmSigmaBoost",
                                "cfrmSB_Chi1", "cfrmSB_Chi2", "cfrmSB_Chi3", "cfrmSB_Chi4"})
            UseNumber(ini, section, key, 1.0);
    }
    for (char const* element : {"C", "N", "O", "S", "H"}) UseNumber(ini, "Tupex3AtomRadius", element, 1.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::istringstream stream(fuzz::Text(data, size).str());
    ConfigFile from_stream(stream);
    for (ConfigFile::Place const& place : from_stream.Places())
        if (!place.key.empty() && from_stream.Line(place.section, place.key) < place.line) std::abort();
    LookUpParameters(from_stream);

    ConfigFile const from_file(fuzz::InputFile("Tupex4.ini", data, size));
    try {
        (void)from_file.Value("RotLib", "FilePath");
    } catch (char const*) {
    }
    return 0;
}
