// Filling a workspace from a PDB file in one call: a residue object for every residue
// of the file with a complete backbone, capping switched on at the chain ends the file
// shows, and on request rotamers fitted to the side chains found in the file.
#include "Space.h"

#include "CmnDef.h"
#include "InterfaceCall.h"
#include "Residue.h"
#include "SideChainFitting.h"

#include <ostream>
#include <sys/stat.h>
#include <string>

namespace {

// Room for every record the fitting of one side chain may give.
constexpr int kFittedRecords = 246;

// The atoms of the residue's first alternate location (with the residue's own backbone
// behind them), or the residue's own when it has no location.
Chemistry::ResidueAtomsContainer const& FirstLocation(Chemistry::Residue const& residue) {
    if (residue.rotamers.empty()) return residue;
    return *residue.rotamers.begin()->second;
}

void Copy(double (&out)[3], Chemistry::Atom const* atom) {
    for (unsigned i = 0; i < 3; ++i) out[i] = atom->position[i];
}

// Rotamers approximating one side chain of the file: the library rotamer of ALA and GLY,
// the best-fitting library rotamers of a side chain whose chi angles are all there.
void CreateFittedRotamers(CResidue& residue, Chemistry::ResidueRotamer const& sc) {
    Chemistry::ResidueType const type = sc.type;
    if (type.Code == Chemistry::ResidueType::ALA || type.Code == Chemistry::ResidueType::GLY) {
        residue.CreateDefaultRotamers(type, -2.0f, -1.0f);
        return;
    }
    if (!sc.ChiAnglesDefined(false)) return;
    TUPEX::ResRotInfo records[kFittedRecords] = {};
    for (TUPEX::ResRotInfo& record : records) record.type = TUPEX::ResidueType(static_cast<signed char>(255), 0);
    unsigned short const count = Approximate(records, &residue, &sc, false, false, false, 0);
    for (unsigned short k = 0; k < count && k < kFittedRecords; ++k) residue.CreateRotamer(records[k]);
}

// Says why LoadResidues returns 0.
void NoResidueLoaded(std::string const& reason) {
    orv::Color::Scope const colour(163);
    orv::get_printf_ptr()("\nWarning! %s: no residue is loaded\n", reason.c_str());
}

}  // namespace

unsigned int CConformationalSpace::LoadResidues(char const* path, bool fitRotamers, TUPEX::IResidue** residues) {
    TUPEX::InterfaceCall const call(this);
    if (path == nullptr || *path == '\0') {
        NoResidueLoaded("LoadResidues was given no path");
        return 0;
    }
    // A FIFO, device or folder is refused before it is opened: opening a FIFO that nobody
    // writes would wait for ever, holding the interface's lock.
    struct stat info {};
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        NoResidueLoaded(std::string("\"") + path + "\" is not a regular file");
        return 0;
    }
    Chemistry::pdbData const pdb(path, nullptr, false);
    readFiles.Add(path, "a structure LoadResidues read");
    if (pdb.InputResIdSeq.empty()) {
        NoResidueLoaded(std::string("No residue could be read from \"") + path +
                        "\": it holds no ATOM record of an amino acid (HETATM records are not read)");
        return 0;
    }
    Chemistry::Protein model;
    model.Add(pdb, nullptr);

    std::ostream& out = *orv::get_cout_ptr();
    for (Chemistry::Residue* const r : model.Residues->All) {
        Chemistry::ResidueAtomsContainer const& location = FirstLocation(*r);
        Chemistry::BackbonePointers const& bb = location.backbone;
        if (bb.N == nullptr || bb.CA == nullptr || bb.C == nullptr || bb.O == nullptr) {
            orv::Color::Scope const colour(159);
            out << "\nWarning: Residue \"" << r->pdbPos << "\" will be ignored beacause it's backbone is incomplete\n";
            continue;
        }
        TUPEX::BackboneCoords coords{};
        Copy(coords.N, bb.N);
        Copy(coords.CA, bb.CA);
        Copy(coords.C, bb.C);
        Copy(coords.O, bb.O);
        TUPEX::IResidue* const added = AddResidue(coords, r->pdbPos.HashCode());

        if (location.atomMap.resolve(Chemistry::AtomId::OXT) != nullptr) {
            out << "\nResidue " << r->pdbPos << " is being treated as C-terminal\n";
            added->AllowPendentCompletion(true);
        }
        bool const aminoHydrogens = location.atomMap.resolve(Chemistry::AtomId::H2) != nullptr ||
                                    location.atomMap.resolve(Chemistry::AtomId::Raw("2H  ")) != nullptr;
        if (aminoHydrogens || (r->pdbPos.resSeq == 1 && r->Neighbors.Previous() == nullptr)) {
            out << "\nResidue " << r->pdbPos << " is being treated as N-terminal\n";
            added->AllowPendentCompletion(true);
        }
    }

    unsigned int count = 0;
    for (Chemistry::pdbData::ResidueID const& position : pdb.InputResIdSeq) {
        auto const found = rMap.find(position.HashCode());
        Chemistry::Residue const* const source = model.FindResidue(position);
        if (found == rMap.end() || source == nullptr) {
            orv::Color::Scope const colour(163);
            out << "\nWarning! Residue " << position << " could not be initialized\n";
            continue;
        }
        CResidue* const residue = found->second;
        if (fitRotamers)
            for (auto const& [altLoc, sc] : source->rotamers) CreateFittedRotamers(*residue, *sc);
        if (residues != nullptr) residues[count] = residue;
        ++count;
    }
    if (count == 0)
        NoResidueLoaded(std::string("No residue of \"") + path + "\" has a complete backbone (N, CA, C and O)");
    return count;
}
