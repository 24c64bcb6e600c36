#include "TupexParams.h"

#include "ConfigFile.h"
#include "Paths.h"
#include "Text.h"
#include "UndefinedNumbers.h"
#include "aaResType.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

char const* const kUnit = "TupexParams";

std::string TypeSection(int code) {
    return std::string("Extra_") + Chemistry::ResidueType(code, 0).Name();
}

std::string Numbered(char const* key, int k) {
    return key + std::to_string(k);
}

bool Switch(Chameleon const& value) {
    return orv::ParseBoolean(std::string(value).c_str());
}

char const* YesNo(bool value) {
    return value ? "YES" : "NO";
}

}  // namespace

TupexParams::TupexParams(char const* path) {
    if (path != nullptr) Load(path);
}

void TupexParams::ResetDefaults() {
    *this = TupexParams();
}

bool TupexParams::Load(ConfigFile& cfg) {
    WaterThreshold = cfg.Value("SelfEnergyDifferenceThresholds", "Water", WaterThreshold);
    ResidueThreshold = cfg.Value("SelfEnergyDifferenceThresholds", "Residue", ResidueThreshold);
    FilePath = std::string(cfg.Value("RotLib", "FilePath", FilePath));

    // The interpolation switch must be present; without it the three switches after it
    // keep their values. A bad switch text is reported and ends the block the same way.
    try {
        Interpolation = Switch(std::as_const(cfg).Value("RotLib", "Interpolation"));
        AccountForLocalBackbone =
            Switch(cfg.Value("RotLib", "AccountForLocalBackbone", YesNo(AccountForLocalBackbone)));
        AutoCapByDefault = Switch(cfg.Value("RotLib", "AutoCapByDefault", YesNo(AutoCapByDefault)));
        EnableProtonation =
            Switch(cfg.Value("RotLib", "EnableProtonation", YesNo(EnableProtonation)));
    } catch (char const* text) {
        orv::Color::Scope const colour(159);
        orv::get_printf_ptr()("%s", text);
    } catch (...) {
    }

    qq_Boost = cfg.Value("HydrogenBonds", "qq_Boost", qq_Boost);
    OptDistance = cfg.Value("HydrogenBonds", "OptDistance", OptDistance);
    OptDistVar = cfg.Value("HydrogenBonds", "OptDistVar", OptDistVar);
    Max_H_angle = cfg.Value("HydrogenBonds", "Max_H_angle", Max_H_angle);
    Max_O_angle = cfg.Value("HydrogenBonds", "Max_O_angle", Max_O_angle);
    extra_coeff_for_electrostatic_term =
        cfg.Value("VdW_EnergyFunction", "extra_coeff_for_electrostatic_term",
                  extra_coeff_for_electrostatic_term);

    // The common section multiplies the per-type values and supplies their defaults.
    double const default_MaxProbabilitySum = cfg.Value("Params_ALL", "MaxProbabilitySum", 0.95);
    double const default_LogCoeff = cfg.Value("Params_ALL", "LogCoeff", 1.0);
    double const default_frmRT = cfg.Value("Params_ALL", "frmRT", 1.0);
    ORV_ASSERT(default_frmRT > 0.0, kUnit, "Invalid FRM temperature");
    double const frmSigmaBoost = cfg.Value("Params_ALL", "frmSigmaBoost", 1.0);
    double frmSB[4];
    for (int k = 1; k <= 4; ++k)
        frmSB[k - 1] = cfg.Value("Params_ALL", Numbered("frmSB_Chi", k), frmSigmaBoost);

    for (int code = 0; code < NumberOfTypes; ++code) {
        std::string const section = TypeSection(code);
        ResidueTypeParams& params = TypeParams[code];
        params.MaxProbabilitySum =
            cfg.Value(section, "MaxProbabilitySum", default_MaxProbabilitySum);
        params.cLogCoeff = double(cfg.Value(section, "cLogCoeff", 1.0)) * default_LogCoeff;
        params.cfrmRT = double(cfg.Value(section, "cfrmRT", 1.0)) * default_frmRT;
        ORV_ASSERT_AS(params.cfrmRT > 0.0, "params.RT > 0.0", kUnit, "Invalid FRM temperature");
        double const cfrmSigmaBoost = cfg.Value(section, "cfrmSigmaBoost", 1.0);
        for (int k = 1; k <= 4; ++k)
            params.cfrmSB[k - 1] =
                double(cfg.Value(section, Numbered("cfrmSB_Chi", k), cfrmSigmaBoost)) *
                frmSB[k - 1];
    }
    return true;
}

bool TupexParams::Load(std::istream& stream) {
    ConfigFile cfg(stream);
    return Load(cfg);
}

bool TupexParams::Load(char const* path) {
    if (path == nullptr || *path == '\0') return false;
    try {
        std::ifstream stream(path);
        return Load(stream);
    } catch (...) {
        return false;
    }
}

bool TupexParams::Save(std::FILE* f) const {
    auto head = [f](char const* name) { std::fprintf(f, "\n\n[%s]\n\n", name); };
    auto line = [f](char const* key, double value) {
        std::fprintf(f, "\t%s\t=\t%.6g\n", key, value);
    };

    head("RotLib");
    std::fprintf(f, "\tFilePath\t=\t%s\n", FilePath.c_str());
    std::fprintf(f, "\tInterpolation = %s\n", Interpolation ? "ON" : "OFF");
    std::fprintf(f, "\tAutoCapByDefault = %s\n", YesNo(AutoCapByDefault));
    std::fprintf(f, "\tEnableProtonation = %s\n", YesNo(EnableProtonation));
    std::fprintf(f, "\tAccountForLocalBackbone = %s\n", YesNo(AccountForLocalBackbone));

    head("HydrogenBonds");
    line("qq_Boost", qq_Boost);
    line("OptDistance", OptDistance);
    line("OptDistVar", OptDistVar);
    line("Max_H_angle", Max_H_angle);
    line("Max_O_angle", Max_O_angle);

    head("VdW_EnergyFunction");
    line("extra_coeff_for_electrostatic_term", extra_coeff_for_electrostatic_term);

    head("SelfEnergyDifferenceThresholds");
    line("Water", WaterThreshold);
    line("Residue", ResidueThreshold);

    head("Params_ALL");
    double common = 0;
    bool const isCommon = MaxProbabilitySum(common);
    if (isCommon) line("MaxProbabilitySum", common);

    for (int code = 0; code < NumberOfTypes; ++code) {
        ResidueTypeParams const& params = TypeParams[code];
        std::fprintf(f, "\n\n[%s]\n", TypeSection(code).c_str());
        if (!isCommon) line("MaxProbabilitySum", params.MaxProbabilitySum);
        line("cLogCoeff", params.cLogCoeff);
        line("cfrmRT", params.cfrmRT);
        int const chis = Chemistry::ResidueType(code, 0).ChiNumber(true);
        for (int k = 1; k <= chis; ++k)
            if (orv::isDefined(params.cfrmSB[k - 1]))
                std::fprintf(f, "\tcfrmSB_Chi%i\t=\t%.5g\n", k, params.cfrmSB[k - 1]);
    }
    return std::fflush(f) == 0 && std::ferror(f) == 0;
}

bool TupexParams::Save(char const* path) const {
    std::FILE* f = orv::OpenFileOrDie("w", path);
    bool const written = Save(f);
    bool const closed = std::fclose(f) == 0;
    if (written && closed) return true;
    // A partial parameter file would load as a different parameter set: remove it
    // (only a regular file; a device or pipe named as the target is left alone).
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
    return false;
}

bool TupexParams::MaxProbabilitySum(double& common) const {
    double const first = TypeParams[0].MaxProbabilitySum;
    for (ResidueTypeParams const& params : TypeParams)
        if (!(params.MaxProbabilitySum == first)) return false;
    common = first;
    return true;
}

void TupexParams::Serialize(orv::serialztn_stream& ss) const {
    ss << "TupexParams";
    ss << FilePath.c_str();
    ss << static_cast<unsigned char>(Interpolation ? 1 : 0);
    for (ResidueTypeParams const& params : TypeParams) ss << params;
    ss << qq_Boost << OptDistance << OptDistVar << Max_H_angle << Max_O_angle;
    ss << extra_coeff_for_electrostatic_term << ResidueThreshold << WaterThreshold;
}

void TupexParams::Deserialize(orv::deserlztn_stream& ds) {
    ORV_EXPECT_TAG(ds, "TupexParams", kUnit);
    FilePath = ds.ReadText();
    Interpolation = ds.ReadSwitch("interpolation switch");
    // Every stored number is finite, and temperatures are positive as the parameter file's
    // reader requires.
    for (ResidueTypeParams& params : TypeParams) {
        params.MaxProbabilitySum = ds.ReadFinite<double>("parameter");
        params.cLogCoeff = ds.ReadFinite<double>("parameter");
        params.cfrmRT = ds.ReadFinite<double>("parameter");
        ORV_ASSERT_AS(params.cfrmRT > 0.0, "params.RT > 0.0", kUnit, "Invalid FRM temperature");
        for (double& boost : params.cfrmSB) boost = ds.ReadFinite<double>("parameter");
    }
    for (double* value : {&qq_Boost, &OptDistance, &OptDistVar, &Max_H_angle, &Max_O_angle,
                          &extra_coeff_for_electrostatic_term, &ResidueThreshold, &WaterThreshold})
        *value = ds.ReadFinite<double>("parameter");
    // The record does not hold these switches: a restored set has their defaults.
    AccountForLocalBackbone = false;
    AutoCapByDefault = true;
    EnableProtonation = false;
}
