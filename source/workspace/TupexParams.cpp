#include "TupexParams.h"

#include "AtomRadii.h"
#include "ConfigFile.h"
#include "Elements.h"
#include "NumberText.h"
#include "ParameterValue.h"
#include "Paths.h"
#include "UndefinedNumbers.h"
#include "aaResType.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

orv::Numbers::Range const TUPEX::ParameterRanges::LogCoeff = orv::Numbers::Range::Between(0, 100);
orv::Numbers::Range const TUPEX::ParameterRanges::Temperature = orv::Numbers::Range::Between(0.01, 100);
orv::Numbers::Range const TUPEX::ParameterRanges::SigmaBoost = orv::Numbers::Range::Between(0, 10);

namespace {

char const* const kUnit = "TupexParams";

using orv::Numbers::Range;
namespace Parameters = TUPEX::Parameters;

constexpr double kUnbounded = std::numeric_limits<double>::max();

// The ranges the engine can use. A self-energy window is an energy above the position's
// best rotamer: 0 keeps only the best.
Range const kWindow = Range::Between(0, 1e6);
// The hydrogen-bond boost scales the term; 0 or less switches it off, and beyond 1000 one
// bond outweighs every other energy term (the shipped file has 20).
Range const kBoost = {-kUnbounded, 1000, true, true};
// The optimal hydrogen-acceptor distance (Angstrom) and its spread, which makes the
// bond's distance window (optimum - spread, optimum + spread) in single precision: a
// spread near 0 closes the window and its energy divides by the spread's square.
Range const kDistance = Range::Between(1, 4);
Range const kSpread = Range::Between(0.01, 2);
// The largest angles (degrees); near 0 no bond is ever formed and the term divides by
// 1 - cos(limit), which is 0 in single precision.
Range const kAngle = Range::Between(1, 180);
// The cumulative probability at which a library's rotamer list is cut.
Range const kProbabilitySum = {0, 1, false, true};
// The weight of a rotamer's -log(probability); also every product of two weights.
Range const& kLogCoeff = TUPEX::ParameterRanges::LogCoeff;
// The temperature of the sub-rotamer free-energy averaging (also every product of two):
// near 0 the Boltzmann factors of the average overflow.
Range const& kTemperature = TUPEX::ParameterRanges::Temperature;
// The factors on the library's chi deviations (0 gives rigid rotamers); also their products.
Range const& kSigmaBoost = TUPEX::ParameterRanges::SigmaBoost;

constexpr char const* kRadiusSection = TUPEX::AtomRadii::kSection;
// The unknown sections and keys named one by one; the rest are counted.
constexpr std::size_t kNamedUnknowns = 20;

std::string TypeSection(int code) {
    return std::string("Extra_") + Chemistry::ResidueType(code, 0).Name();
}

std::string Numbered(char const* key, int k) {
    return key + std::to_string(k);
}

char const* YesNo(bool value) {
    return value ? "YES" : "NO";
}

// Where a value that no line of its own gave came from: " (not given: <fallback key>,
// line N)" or " (not given: the built-in value)"; empty when its key has a line.
std::string Origin(ConfigFile const& cfg, std::string const& section, std::string const& key,
                   char const* fallback_key) {
    if (cfg.Line(section, key) > 0) return {};
    if (fallback_key != nullptr) {
        if (int const line = cfg.Line(section, fallback_key); line > 0)
            return " (not given: " + std::string(fallback_key) + ", line " + std::to_string(line) + ")";
    }
    return " (not given: the built-in value)";
}

// A per-type value times its multiplier of the common section, refused when the product
// leaves the range that each of the two has. A key left out takes its fallback key's
// value (or the built-in one), which the refusal names.
double TypeValue(ConfigFile& cfg, std::string const& section, std::string const& key, double fallback,
                 char const* fallback_key, std::string const& common_key, double common,
                 char const* common_fallback_key, Range const& range) {
    double const value = Parameters::Number(cfg, section, key, fallback, range);
    double const product = value * common;
    if (!range.Holds(product))
        Parameters::Refuse(cfg, section, key,
                           orv::Numbers::General(value) + Origin(cfg, section, key, fallback_key) + " times " +
                               common_key + " " + orv::Numbers::General(common) + " of [Params_ALL]" +
                               Origin(cfg, "Params_ALL", common_key, common_fallback_key) + " gives " +
                               orv::Numbers::General(product),
                           "a number whose product with [Params_ALL] " + common_key + " is " + range.Text());
    return product;
}

// The keys that the parameter set reads from a section; empty for a section it does not read.
std::vector<std::string> KnownKeys(std::string const& section) {
    if (section == "RotLib")
        return {"FilePath", "Interpolation", "AccountForLocalBackbone", "AutoCapByDefault", "EnableProtonation"};
    if (section == "HydrogenBonds") return {"qq_Boost", "OptDistance", "OptDistVar", "Max_H_angle", "Max_O_angle"};
    if (section == "VdW_EnergyFunction") return {"extra_coeff_for_electrostatic_term"};
    if (section == "SelfEnergyDifferenceThresholds") return {"Water", "Residue"};
    if (section == "Params_ALL")
        return {"MaxProbabilitySum", "LogCoeff",   "frmRT",      "frmSigmaBoost",
                "frmSB_Chi1",        "frmSB_Chi2", "frmSB_Chi3", "frmSB_Chi4"};
    if (section == kRadiusSection) {
        std::vector<std::string> names;
        for (unsigned tag = 0; tag < Chemistry::ElementInfo::kTagCount; ++tag)
            names.emplace_back(Chemistry::ElementInfo::FromTag(static_cast<unsigned char>(tag))->name);
        return names;
    }
    for (int code = 0; code < TupexParams::NumberOfTypes; ++code)
        if (section == TypeSection(code))
            return {"MaxProbabilitySum", "cLogCoeff",   "cfrmRT",      "cfrmSigmaBoost",
                    "cfrmSB_Chi1",       "cfrmSB_Chi2", "cfrmSB_Chi3", "cfrmSB_Chi4"};
    return {};
}

std::vector<std::string> KnownSections() {
    std::vector<std::string> sections = {"RotLib",     "HydrogenBonds", "VdW_EnergyFunction",
                                         "SelfEnergyDifferenceThresholds", "Params_ALL", kRadiusSection};
    for (int code = 0; code < TupexParams::NumberOfTypes; ++code) sections.push_back(TypeSection(code));
    return sections;
}

// Edit distance of two names, upper and lower case alike.
std::size_t Distance(std::string const& a, std::string const& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            bool const same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            std::size_t const next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
}

// The known name nearest to the unknown one, when one is near; null otherwise.
std::string const* NearestName(std::string const& name, std::vector<std::string> const& known) {
    std::string const* nearest = nullptr;
    std::size_t best = std::max<std::size_t>(1, name.size() / 3) + 1;
    for (std::string const& candidate : known) {
        std::size_t const distance = Distance(name, candidate);
        if (distance < best) {
            best = distance;
            nearest = &candidate;
        }
    }
    return nearest;
}

// " (did you mean X?)" with the known name nearest to the unknown one, when one is near.
std::string Suggestion(std::string const& name, std::vector<std::string> const& known, char const* open,
                       char const* close) {
    std::string const* nearest = NearestName(name, known);
    return nearest == nullptr ? std::string() : " (did you mean " + std::string(open) + *nearest + close + "?)";
}

// " (did you mean X of [S]?)" with the key of another section than `section` nearest to
// the unknown one and that section, when one is near (the first section that has it).
std::string SuggestionElsewhere(std::string const& key, std::string const& section,
                                std::vector<std::string> const& sections) {
    std::vector<std::string> keys;
    std::vector<std::string> homes;
    for (std::string const& other : sections) {
        if (other == section) continue;
        for (std::string const& known : KnownKeys(other)) {
            keys.push_back(known);
            homes.push_back(other.starts_with("Extra_") ? "the Extra_ sections" : "[" + other + "]");
        }
    }
    std::string const* nearest = NearestName(key, keys);
    if (nearest == nullptr) return {};
    return " (did you mean " + *nearest + " of " + homes[static_cast<std::size_t>(nearest - keys.data())] + "?)";
}

// The sections a key of another section belongs in, as "[HydrogenBonds]" or "[Params_ALL]
// and the Extra_ sections" (one per residue type); empty when no section knows the key.
std::string SectionOf(std::string const& key, std::vector<std::string> const& sections) {
    std::vector<std::string> homes;
    bool per_type = false;
    for (std::string const& section : sections) {
        std::vector<std::string> const keys = KnownKeys(section);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
        if (section.starts_with("Extra_"))
            per_type = true;
        else
            homes.push_back("[" + section + "]");
    }
    if (per_type) homes.push_back("the Extra_ sections");
    std::string text;
    for (std::size_t i = 0; i < homes.size(); ++i) text += (i == 0 ? "" : i + 1 == homes.size() ? " and " : ", ") + homes[i];
    return text;
}

}  // namespace

TupexParams::TupexParams(char const* path) {
    if (path != nullptr) Load(path);
}

void TupexParams::ResetDefaults() {
    *this = TupexParams();
}

bool TupexParams::Load(ConfigFile& cfg) {
    Read(cfg, true);
    return true;
}

void TupexParams::LoadFileDefaults() {
    std::istringstream none;
    ConfigFile cfg(none);
    Read(cfg, false);
}

void TupexParams::Read(ConfigFile& cfg, bool interpolation_required) {
    WaterThreshold = Parameters::Number(cfg, "SelfEnergyDifferenceThresholds", "Water", WaterThreshold, kWindow);
    ResidueThreshold =
        Parameters::Number(cfg, "SelfEnergyDifferenceThresholds", "Residue", ResidueThreshold, kWindow);
    FilePath = std::string(cfg.Value("RotLib", "FilePath", FilePath));

    if (interpolation_required) Interpolation = Parameters::Switch(cfg, "RotLib", "Interpolation", nullptr);
    AccountForLocalBackbone =
        Parameters::Switch(cfg, "RotLib", "AccountForLocalBackbone", YesNo(AccountForLocalBackbone));
    AutoCapByDefault = Parameters::Switch(cfg, "RotLib", "AutoCapByDefault", YesNo(AutoCapByDefault));
    EnableProtonation = Parameters::Switch(cfg, "RotLib", "EnableProtonation", YesNo(EnableProtonation));

    qq_Boost = Parameters::Number(cfg, "HydrogenBonds", "qq_Boost", qq_Boost, kBoost);
    OptDistance = Parameters::Number(cfg, "HydrogenBonds", "OptDistance", OptDistance, kDistance);
    OptDistVar = Parameters::Number(cfg, "HydrogenBonds", "OptDistVar", OptDistVar, kSpread);
    Max_H_angle = Parameters::Number(cfg, "HydrogenBonds", "Max_H_angle", Max_H_angle, kAngle);
    Max_O_angle = Parameters::Number(cfg, "HydrogenBonds", "Max_O_angle", Max_O_angle, kAngle);
    extra_coeff_for_electrostatic_term =
        Parameters::Number(cfg, "VdW_EnergyFunction", "extra_coeff_for_electrostatic_term",
                           extra_coeff_for_electrostatic_term, Range::Any());

    // The common section multiplies the per-type values and supplies their defaults.
    double const default_MaxProbabilitySum =
        Parameters::Number(cfg, "Params_ALL", "MaxProbabilitySum", 0.95, kProbabilitySum);
    double const default_LogCoeff = Parameters::Number(cfg, "Params_ALL", "LogCoeff", 1.0, kLogCoeff);
    double const default_frmRT = Parameters::Number(cfg, "Params_ALL", "frmRT", 1.0, kTemperature);
    double const frmSigmaBoost = Parameters::Number(cfg, "Params_ALL", "frmSigmaBoost", 1.0, kSigmaBoost);
    double frmSB[4];
    for (int k = 1; k <= 4; ++k)
        frmSB[k - 1] = Parameters::Number(cfg, "Params_ALL", Numbered("frmSB_Chi", k), frmSigmaBoost, kSigmaBoost);

    for (int code = 0; code < NumberOfTypes; ++code) {
        std::string const section = TypeSection(code);
        ResidueTypeParams& params = TypeParams[code];
        params.MaxProbabilitySum =
            Parameters::Number(cfg, section, "MaxProbabilitySum", default_MaxProbabilitySum, kProbabilitySum);
        params.cLogCoeff = TypeValue(cfg, section, "cLogCoeff", 1.0, nullptr, "LogCoeff", default_LogCoeff, nullptr, kLogCoeff);
        params.cfrmRT = TypeValue(cfg, section, "cfrmRT", 1.0, nullptr, "frmRT", default_frmRT, nullptr, kTemperature);
        double const cfrmSigmaBoost = Parameters::Number(cfg, section, "cfrmSigmaBoost", 1.0, kSigmaBoost);
        for (int k = 1; k <= 4; ++k)
            params.cfrmSB[k - 1] = TypeValue(cfg, section, Numbered("cfrmSB_Chi", k), cfrmSigmaBoost, "cfrmSigmaBoost",
                                             Numbered("frmSB_Chi", k), frmSB[k - 1], "frmSigmaBoost", kSigmaBoost);
    }

    for (unsigned tag = 0; tag < Chemistry::ElementInfo::kTagCount; ++tag)
        AtomRadius(cfg, static_cast<unsigned char>(tag));
}

double TupexParams::AtomRadius(ConfigFile& cfg, unsigned char element) {
    Chemistry::ElementInfo const* const info = Chemistry::ElementInfo::FromTag(element);
    // A radius the file does not give is the one in force as it stands, not read back
    // from a six-digit text of it.
    if (cfg.Line(kRadiusSection, info->name) == 0) return info->defaultRadius;
    return Parameters::Number(cfg, kRadiusSection, info->name, info->defaultRadius, TUPEX::AtomRadii::Accepted());
}

std::vector<std::string> TupexParams::ChangedAtomRadii(ConfigFile& cfg) {
    std::vector<std::string> changed;
    for (unsigned tag = 0; tag < Chemistry::ElementInfo::kTagCount; ++tag) {
        auto const element = static_cast<unsigned char>(tag);
        Chemistry::ElementInfo const* const info = Chemistry::ElementInfo::FromTag(element);
        double const radius = AtomRadius(cfg, element);
        if (radius != info->defaultRadius)
            changed.push_back(std::string(info->name) + " = " + orv::Numbers::General(radius) + " on line " +
                              std::to_string(cfg.Line(kRadiusSection, info->name)) + " (built-in " +
                              orv::Numbers::General(info->defaultRadius) + ")");
    }
    return changed;
}

namespace {

std::string WarningSource(ConfigFile const& cfg) {
    return cfg.Source().empty() ? std::string("Parameter text") : "Parameter file \"" + cfg.Source() + "\"";
}

}  // namespace

std::vector<std::string> TupexParams::RepeatedKeys(ConfigFile const& cfg) {
    std::vector<std::string> warnings;
    for (ConfigFile::Place const& place : cfg.Places()) {
        if (place.head || place.key.empty()) continue;
        std::vector<std::string> const keys = KnownKeys(place.section);
        if (std::find(keys.begin(), keys.end(), place.key) == keys.end()) continue;
        std::vector<ConfigFile::Place> const given = cfg.Occurrences(place.section, place.key);
        // One warning per key, at its first line.
        if (given.size() < 2 || given.front().line != place.line) continue;
        std::string lines;
        for (std::size_t i = 0; i < given.size(); ++i)
            lines += (i == 0 ? "" : i + 1 == given.size() ? " and " : ", ") + std::to_string(given[i].line);
        warnings.push_back(WarningSource(cfg) + ": key " + place.key + " in [" + place.section +
                           "] is given on lines " + lines + "; the value of line " +
                           std::to_string(given.back().line) + " (" + given.back().value + ") is used");
    }
    return warnings;
}

std::vector<std::string> TupexParams::UnknownNames(ConfigFile const& cfg) {
    std::string const file = WarningSource(cfg);
    std::vector<std::string> const sections = KnownSections();
    std::vector<std::string> warnings;
    for (ConfigFile::Place const& place : cfg.Places()) {
        std::vector<std::string> const keys = KnownKeys(place.section);
        std::string const where = file + " line " + std::to_string(place.line) + ": ";
        // A line of blanks reads as an empty key: nothing to name.
        if (place.head && keys.empty()) {
            warnings.push_back(where + "unknown section [" + orv::Numbers::Shown(place.section) + "]" +
                               " is ignored with its keys" +
                               Suggestion(place.section, sections, "[", "]"));
        } else if (!place.head && !place.key.empty() && place.section.empty()) {
            warnings.push_back(where + "key " + orv::Numbers::Shown(place.key) + " before the first section is ignored");
        } else if (!place.head && !place.key.empty() && !keys.empty() &&
                   std::find(keys.begin(), keys.end(), place.key) == keys.end()) {
            std::string const home = SectionOf(place.key, sections);
            warnings.push_back(where + "unknown key " + orv::Numbers::Shown(place.key) + " in [" + orv::Numbers::Shown(place.section) +
                               "] is ignored" +
                               (!home.empty() ? " (" + place.key + " belongs in " + home + ")"
                                : NearestName(place.key, keys) != nullptr
                                    ? Suggestion(place.key, keys, "", "")
                                    : SuggestionElsewhere(place.key, place.section, sections)));
        }
    }
    // A text that is no parameter file would give a warning per line.
    if (warnings.size() > kNamedUnknowns) {
        std::size_t const more = warnings.size() - kNamedUnknowns;
        warnings.resize(kNamedUnknowns);
        warnings.push_back(file + ": " + std::to_string(more) + " more unknown sections and keys are ignored");
    }
    return warnings;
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
        std::fprintf(f, "\t%s\t=\t%s\n", key, orv::Numbers::General(value, 6).c_str());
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
                std::fprintf(f, "\tcfrmSB_Chi%i\t=\t%s\n", k, orv::Numbers::General(params.cfrmSB[k - 1], 5).c_str());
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

std::string TupexParams::FilePathProblem() const {
    std::string const named = "The rotamer library's path \"" + FilePath + "\" ";
    if (FilePath.find_first_of("\r\n") != std::string::npos)
        return named + "holds a line break, which a line of a parameter file cannot hold";
    auto const blank = [](char c) { return c == ' ' || c == '\t'; };
    if (!FilePath.empty() && (blank(FilePath.front()) || blank(FilePath.back())))
        return named + "begins or ends with a blank, which the reader of a parameter file drops";
    return {};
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
