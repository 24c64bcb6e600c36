// Helpers of the workspace tests: a workspace made through the programming interface
// with the standard parameters and the shared rotamer library, real structures added
// residue by residue as the program adds them, and small hand-made residues.
#pragma once

#include "CaughtErrorText.h"
#include "FrameAtoms.h"
#include "Protein.h"
#include "Residue.h"
#include "ScratchFolder.h"
#include "Space.h"
#include "pdbIO.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace wstest {

// The parameter file the program ships with, as the build writes it beside the library.
inline std::string StandardParameters() {
    std::ifstream file(TUPEX_PARAMETER_FILE);
    EXPECT_TRUE(file.good()) << TUPEX_PARAMETER_FILE;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct SpaceDeleter {
    void operator()(CConformationalSpace* space) const { TUPEX::DeleteConformationalSpace(space); }
};
using SpacePtr = std::unique_ptr<CConformationalSpace, SpaceDeleter>;

// A workspace with the shipped parameters; `extra` is appended to the parameter file.
inline SpacePtr MakeSpace(std::string const& extra = "", char const* name = "test.pdb") {
    if (extra.empty())
        return SpacePtr(static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(TUPEX_PARAMETER_FILE, name)));
    ScratchFolder folder;
    std::string const path = folder.Write("Tupex4.ini", StandardParameters() + "\n" + extra);
    return SpacePtr(static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(path.c_str(), name)));
}

// A workspace with the shipped parameters except that rotamers are read from the nearest
// backbone bin of the library instead of interpolated between the four around.
inline SpacePtr MakeNearestBinSpace(char const* name = "test.pdb") {
    std::string text = StandardParameters();
    std::string const interpolated = "Interpolation = ON";
    std::size_t const at = text.find(interpolated);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, interpolated.size(), "Interpolation = OFF");
    ScratchFolder folder;
    std::string const path = folder.Write("Tupex4.ini", text);
    return SpacePtr(static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(path.c_str(), name)));
}

// Whether a text shows an internal check of the engine, which no fault of a client's
// arguments, input or system may bring up.
inline bool ShowsInternalCheck(std::string const& text) {
    return text.find("Assertion of") != std::string::npos || text.find("Internal inconsistency") != std::string::npos;
}

inline std::string StructurePath(char const* file) {
    return std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/" + file;
}

// Adds every residue of the protein with a complete backbone (taken from its first
// alternate location) under its packed position, capping the ends of each chain; returns
// the residues added in workspace order.
inline std::vector<CResidue*> AddResidues(CConformationalSpace& space, Chemistry::Protein const& protein) {
    std::vector<CResidue*> added;
    for (Chemistry::Residue* residue : protein.Residues->All) {
        if (residue->rotamers.empty()) continue;
        Chemistry::ResidueRotamer const& first = *residue->rotamers.begin()->second;
        Chemistry::BackbonePointers const& bb = first.backbone;
        if (bb.N == nullptr || bb.CA == nullptr || bb.C == nullptr || bb.O == nullptr) continue;
        TUPEX::BackboneCoords coords{};
        auto const copy = [](double (&to)[3], Chemistry::Atom const* atom) {
            for (unsigned i = 0; i < 3; ++i) to[i] = atom->position[i];
        };
        copy(coords.N, bb.N);
        copy(coords.CA, bb.CA);
        copy(coords.C, bb.C);
        copy(coords.O, bb.O);
        TUPEX::IResidue* const made = space.AddResidue(coords, residue->pdbPos.HashCode());
        if (residue->Neighbors.Previous() == nullptr || residue->Neighbors.Next() == nullptr)
            made->AllowPendentCompletion(true);
        added.push_back(dynamic_cast<CResidue*>(made));
    }
    return added;
}

// A loaded structure: its records and protein model.
struct Structure {
    explicit Structure(char const* file) : pdb(StructurePath(file).c_str(), nullptr, false) { protein.Add(pdb, nullptr); }
    Chemistry::pdbData pdb;
    Chemistry::Protein protein;
};

// An ideal backbone along x, one residue per 3.8 A, so that consecutive residues link.
inline TUPEX::BackboneCoords IdealBackbone(int position) {
    double const x = 3.8 * position;
    return TUPEX::BackboneCoords{{x - 1.46, 0.0, 0.0}, {x, 0.0, 0.0}, {x + 1.2, 0.8, 0.0}, {x + 1.4, 2.0, 0.3}};
}

// Chi angles and spreads of one hand-made rotamer.
inline std::vector<float> Chi(float chi1 = -65, float chi2 = 175, float chi3 = 62, float chi4 = -170) {
    return {chi1, chi2, chi3, chi4};
}

inline CResidueRotamer* AddRotamer(CResidue& residue, int code, double probability = 1.0, unsigned variant = 0) {
    std::vector<float> const chi = Chi();
    TUPEX::IRotamer* const made = residue.CreateRotamer(
        probability, TUPEX::ResidueType(static_cast<signed char>(code), static_cast<unsigned char>(variant)), chi.data(),
        nullptr, 0);
    return dynamic_cast<CResidueRotamer*>(made);
}

}  // namespace wstest
