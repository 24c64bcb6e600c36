// The parameter set of a packing workspace: where the rotamer library lives and how
// it is read, the hydrogen-bond criterion, the self-energy windows and one record per
// residue type. Read from the INI parameter file "Tupex4.ini", written back as INI text
// and stored as a binary record in the workspace file.
#pragma once

#include "NumberText.h"
#include "Serialization.h"

#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

class ConfigFile;

namespace TUPEX::ParameterRanges {
// The ranges of the per-type values: the parameter file's, held also by the interface
// calls that change them (ReconfigureRotamers, ResetRotLibVarianceBoosting).
extern orv::Numbers::Range const LogCoeff;     // cLogCoeff and its products
extern orv::Numbers::Range const Temperature;  // cfrmRT and its products
extern orv::Numbers::Range const SigmaBoost;   // cfrmSB_Chi1..4 and their products
}  // namespace TUPEX::ParameterRanges

class TupexParams final : public orv::ISerializable, public orv::IDeserializable {
public:
    // Per residue type: the library's cumulative-probability cut-off, the coefficient
    // of the log-probability term, the FRM temperature and the sigma boosts of chi 1..5.
    struct ResidueTypeParams {
        double MaxProbabilitySum = 0.95;
        double cLogCoeff = 3.0;
        double cfrmRT = 3.0;
        double cfrmSB[5] = {0, 0, 0, 0, 0};
    };
    static_assert(sizeof(ResidueTypeParams) == 64);

    static constexpr int NumberOfTypes = 20;

    std::string FilePath = "bbDepRotLib.bin";
    bool Interpolation = false;
    ResidueTypeParams TypeParams[NumberOfTypes];
    double qq_Boost = 40;
    double OptDistance = 2.3;
    double OptDistVar = 0.6;
    double Max_H_angle = 30;
    double Max_O_angle = 35;
    double extra_coeff_for_electrostatic_term = 0;
    bool AccountForLocalBackbone = false;
    bool AutoCapByDefault = true;
    bool EnableProtonation = false;
    double ResidueThreshold = 500;
    double WaterThreshold = 50;

    // Defaults, then (for a path that is not null) the file, ignoring the result.
    explicit TupexParams(char const* path = nullptr);
    TupexParams(TupexParams const&) = default;
    TupexParams& operator=(TupexParams const&) = default;

    void ResetDefaults();

    // Reads every section and key, each value checked as a number within the range the
    // engine can use or as a switch word (also the atom radii, which the set does not
    // keep); a refused value or a missing Interpolation switch raises an error text
    // naming the file, the line, the key, the value and what is accepted.
    bool Load(ConfigFile& cfg);
    bool Load(std::istream& stream);
    // False for a null or empty path and for any failure; never raises.
    bool Load(char const* path);
    // The values of a parameter file that sets no key (Interpolation keeps its value):
    // what a workspace takes when its parameter file gives it no parameters.
    void LoadFileDefaults();

    // The radius of an element (its tag) that the parameter file gives, checked as Load
    // checks it; the current radius when the file does not set it.
    static double AtomRadius(ConfigFile& cfg, unsigned char element);
    // The atom radii that the parameter file sets other than the current ones, each as
    // "<element> = <radius> on line <n> (built-in <radius>)"; empty when it changes none.
    static std::vector<std::string> ChangedAtomRadii(ConfigFile& cfg);
    // A warning for each section and key of the file that the parameters do not read,
    // naming its line and the nearest known name; past the first 20, one counts the rest.
    static std::vector<std::string> UnknownNames(ConfigFile const& cfg);
    // A warning for each key that the parameters read and the file gives on more than one
    // line, naming the lines and the value used (the last line's).
    static std::vector<std::string> RepeatedKeys(ConfigFile const& cfg);

    // Writes the parameters as INI text; false when the text could not be written whole.
    bool Save(std::FILE* file) const;
    // Raises when the file cannot be opened; false (and no file left) when writing fails.
    bool Save(char const* path) const;
    // Why FilePath cannot be written as INI text that reads back as the same path (a line
    // break ends the value's line, and the reader drops blanks at either end of a value);
    // empty when it can.
    std::string FilePathProblem() const;

    // The common MaxProbabilitySum of all types, when they are all exactly equal.
    bool MaxProbabilitySum(double& common) const;

    void Serialize(orv::serialztn_stream& ss) const override;
    void Deserialize(orv::deserlztn_stream& ds) override;

private:
    void Read(ConfigFile& cfg, bool interpolation_required);
};
