// PDB files: the input is written to a file and read as the program reads its structures
// (the first byte picks HETATM reading, a chain filter, crystal closure, and reading the
// file first as a chain-filter file whose first entry then filters the chains); the protein
// is assembled from the records, its torsions and chi angles computed, and the model
// written back as a PDB file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "CrystalSymOps.h"
#include "FuzzInput.h"
#include "Protein.h"
#include "pdbIO.h"

namespace {

using namespace Chemistry;

void UseProtein(Protein const& protein) {
    for (Residue const* residue : protein.Residues->All) {
        (void)residue->Phi(0);
        (void)residue->Psi(' ');
        (void)residue->Omega(0);
        for (auto const& [altLoc, conformation] : residue->rotamers) {
            float chi[5];
            conformation->ComputeChiAngles_NEW(chi);
            conformation->ComputeChiAngles_OLD(chi);
            (void)conformation->ChiAnglesDefined(true);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::MuteConsole();
    std::cerr.setstate(std::ios::badbit);
    std::uint8_t const flags = data[0];
    std::string const path = fuzz::InputFile("input.pdb", data + 1, size - 1);
    std::string const output = fuzz::ScratchFolder::Instance().File("output.pdb");
    try {
        std::string filter = (flags & 2) != 0 ? "AB" : "";
        if ((flags & 8) != 0) {
            std::map<std::string, std::string> filters;
            LoadPdbChainsFilter(path.c_str(), filters);
            if (!filters.empty()) filter = filters.begin()->second;
        }
        pdbData pdb(path.c_str(), filter.c_str(), (flags & 1) != 0);
        Protein protein;
        protein.Add(pdb, nullptr);
        UseProtein(protein);
        pdbData model;
        protein.WriteToPDB(model, nullptr);
        model.crystal_info = pdb.crystal_info;
        model.WritePDB(output.c_str(), 0);
        if ((flags & 4) != 0) {
            CrystalSymmetryOperators operators;
            ComputeCrystalSymmetryOperators(operators, pdb, 0.01, 0.01);
        }
    } catch (char const*) {
    }
    return 0;
}
