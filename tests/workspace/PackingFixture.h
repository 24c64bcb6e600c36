// Test helper: a workspace filled from a real structure of the shared bench set, one
// residue position per residue with a complete backbone and the library rotamers of its
// own type, as the program's input loading makes them; and the sums and chi angles the
// tests compare.
#pragma once

#include "Residue.h"
#include "ScratchFolder.h"
#include "Space.h"
#include "SubrotamerDerivation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

inline std::string const kBenchDir = std::string(TUPEX_SHARED_DIR) + "/data/bench/dev";

// A parameter file that names the built rotamer library, with nearest-bin rotamers; the
// other switches are optional lines.
inline std::string WriteParameterFile(ScratchFolder const& folder, std::string const& extra = {}) {
    return folder.Write("Tupex4.ini", "[RotLib]\nInterpolation = OFF\nFilePath = " + std::string(TUPEX_ROTLIB_BINARY) +
                                          "\n" + extra);
}

class PackedStructure {
public:
    struct Position {
        CResidue* residue;
        Chemistry::ResidueRotamer const* crystal;  // the input's side chain
    };

    // Loads the bench structure and creates the workspace; `keep` chooses the residues
    // (all when empty), by their position in the file.
    explicit PackedStructure(std::string const& file, std::string const& extraParameters = {},
                             std::vector<int> const& keep = {})
        : pdb((kBenchDir + "/" + file).c_str(), nullptr, false) {
        protein.Add(pdb, nullptr);
        std::string const ini = WriteParameterFile(folder, extraParameters);
        space = std::make_unique<CConformationalSpace>(ini.c_str(), file.c_str());
        int index = -1;
        for (Chemistry::Residue* const residue : protein.Residues->All) {
            ++index;
            if (!keep.empty() && std::find(keep.begin(), keep.end(), index) == keep.end()) continue;
            auto const& bb = residue->backbone;
            if (bb.N == nullptr || bb.CA == nullptr || bb.C == nullptr || bb.O == nullptr) continue;
            if (residue->rotamers.empty()) continue;
            Chemistry::ResidueRotamer const* const crystal = residue->rotamers.begin()->second.get();
            if (crystal->type.Code < 0 || crystal->type.Code > 19) continue;
            TUPEX::BackboneCoords coords;
            Copy(bb.N->position, coords.N);
            Copy(bb.CA->position, coords.CA);
            Copy(bb.C->position, coords.C);
            Copy(bb.O->position, coords.O);
            TUPEX::IResidue* const added = space->AddResidue(coords, residue->pdbPos.HashCode());
            added->CreateDefaultRotamers(TUPEX::ResidueType(crystal->type), -1.0f, -1.0f);
            positions.push_back({dynamic_cast<CResidue*>(added), crystal});
        }
    }

    CConformationalSpace& Space() { return *space; }

    // The one optimal rotamer of the residue, or null when it has none or several.
    static TRotamer const* Optimal(CResidue const* residue) {
        TRotamer const* found = nullptr;
        for (TRotamer const* const r : residue->rotamers)
            if (r->isOptimal() != 0) {
                if (found != nullptr) return nullptr;
                found = r;
            }
        return found;
    }

    // The total energy of the optimal rotamers: self energies rounded to float as the
    // optimizer receives them, the pair energies of every two objects and the energy of
    // every rotamer with its own crystal image.
    double OptimalEnergy() const {
        double total = 0.0;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            TRotamer const* const ri = Optimal(positions[i].residue);
            if (ri == nullptr) continue;
            total += static_cast<float>(ri->GetSelfEnergy());
            for (std::size_t j = 0; j < i; ++j)
                if (TRotamer const* const rj = Optimal(positions[j].residue)) total += ri->GetPairwiseEnergy(rj);
            if (EView const* const self = positions[i].residue->FindInteractionEdge(positions[i].residue);
                self != nullptr && self->active && !self->isEmpty())
                total += self->GetData()[ri->index()][ri->index()].E;
        }
        return total;
    }

    // The driver's refinement between two rounds: every residue keeps only sub-rotamers
    // derived around its optimal rotamer.
    void RefineAroundSolution() {
        for (Position const& p : positions) {
            CResidue* const residue = p.residue;
            short optimal = -1;
            for (short k = static_cast<short>(residue->CountRotamers()) - 1; k >= 0 && optimal < 0; --k)
                if (residue->rotamers[k]->isOptimal() != 0) optimal = k;
            if (optimal < 0) continue;
            for (short k = static_cast<short>(residue->CountRotamers()) - 1; k >= 0; --k)
                if (k != optimal) residue->rotamers[k]->Erase();
            TRotamer* const kept = residue->rotamers[0];
            TUPEX::ResRotInfo base{};
            base.probability = 1.0f;
            if (kept->GetAngles(base.chi, base.variance) == 0) continue;
            base.type = kept->AcidType();
            kept->Erase();
            std::vector<TUPEX::ResRotInfo> derived(5000);
            unsigned short const n = DeriveSubrotamers(derived.data(), base, 100, SubrotThresholds::Refinement::lo,
                                                       SubrotThresholds::Refinement::hi);
            for (unsigned short k = 0; k < n; ++k)
                residue->CreateRotamer(derived[k].probability, derived[k].type, derived[k].chi, nullptr,
                                       derived[k].rotamerClass);
        }
    }

    // The input's chi1 in degrees, NaN when it has none.
    static double CrystalChi1(Chemistry::ResidueRotamer const* crystal) {
        float angles[5];
        if (crystal->ComputeChiAngles_NEW(angles) < 2 || std::isnan(angles[1])) return std::nan("");
        return angles[1] * 57.29577951308232;
    }

    static double Chi1(TRotamer const* rotamer) {
        float chi[4];
        float sigma[4];
        if (rotamer->GetAngles(chi, sigma) == 0) return std::nan("");
        return chi[0];
    }

    static bool WithinDegrees(double a, double b, double limit) {
        double difference = std::fmod(std::fabs(a - b), 360.0);
        if (difference > 180.0) difference = 360.0 - difference;
        return difference <= limit;
    }

    ScratchFolder folder;
    Chemistry::pdbData pdb;
    Chemistry::Protein protein;
    std::unique_ptr<CConformationalSpace> space;
    std::vector<Position> positions;

private:
    static void Copy(orv::Math::Vector3D const& v, double (&out)[3]) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    }
};
