// The parameter set of a packing workspace: where the rotamer library lives and how
// it is read, the hydrogen-bond criterion, the self-energy windows and one record per
// residue type. Read from the INI parameter file "Tupex4.ini", written back as INI text
// and stored as a binary record in the workspace file.
#pragma once

#include "Serialization.h"

#include <cstdio>
#include <iosfwd>
#include <string>

class ConfigFile;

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

    // Reads every section and key; raises "Invalid FRM temperature" for a temperature
    // that is not positive.
    bool Load(ConfigFile& cfg);
    bool Load(std::istream& stream);
    // False for a null or empty path and for any failure; never raises.
    bool Load(char const* path);

    // Writes the parameters as INI text; false when the text could not be written whole.
    bool Save(std::FILE* file) const;
    // Raises when the file cannot be opened; false (and no file left) when writing fails.
    bool Save(char const* path) const;

    // The common MaxProbabilitySum of all types, when they are all exactly equal.
    bool MaxProbabilitySum(double& common) const;

    void Serialize(orv::serialztn_stream& ss) const override;
    void Deserialize(orv::deserlztn_stream& ds) override;
};
