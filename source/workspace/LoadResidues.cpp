// Filling a workspace from a PDB file in one call: a residue object for every residue
// of the file with a complete backbone, capping switched on at the chain ends the file
// shows, and on request rotamers fitted to the side chains found in the file.
#include "Space.h"

#include "CallFailure.h"
#include "CmnDef.h"
#include "InterfaceCall.h"
#include "ResidueBackbones.h"
#include "Residue.h"
#include "SideChainFitting.h"

#include <ostream>
#include <set>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

// Room for every record the fitting of one side chain may give.
constexpr int kFittedRecords = 246;

// Rotamers approximating one side chain of the file: the library rotamer of ALA and GLY,
// the best-fitting library rotamers of a side chain whose chi angles are all there.
void CreateFittedLocationRotamers(CResidue& residue, Chemistry::ResidueRotamer const& sc) {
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

// Rotamers approximating the side chain of every alternate location of the residue's
// modelled type (that of its first location, as the program models it); a location of
// another type is named in a warning and left out, as one residue takes rotamers of
// one backbone.
void CreateFittedRotamers(CResidue& residue, Chemistry::Residue const& source) {
    Chemistry::ResidueRotamer const* const modelled = residue_backbones::ModelledLocation(source);
    for (auto const& [altLoc, sc] : source.rotamers) {
        if (sc->type.Code == modelled->type.Code) {
            CreateFittedLocationRotamers(residue, *sc);
            continue;
        }
        orv::Color::Scope const colour(163);
        orv::ConsoleOut() << "\nWarning! Residue " << source.pdbPos << " is " << sc->type.Name()
                          << " in alternate location '" << altLoc << "' and " << modelled->type.Name()
                          << " in its first: only its " << modelled->type.Name() << " locations are fitted\n";
    }
}

// Says why LoadResidues returns 0.
void NoResidueLoaded(std::string const& reason) {
    orv::Color::Scope const colour(163);
    orv::get_printf_ptr()("\nWarning! %s: no residue is loaded\n", reason.c_str());
}

}  // namespace

unsigned int CConformationalSpace::LoadResidues(char const* path, bool fitRotamers, TUPEX::IResidue** residues) try {
    TUPEX::InterfaceCall const call(this);
    if (!TUPEX::TextGiven(path, "\nFailed to load residues from ", "path")) return 0;
    // A FIFO, device or folder is refused before it is opened: opening a FIFO that nobody
    // writes would wait for ever, holding the interface's lock.
    struct stat info {};
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        NoResidueLoaded(std::string("\"") + path + "\" is not a regular file");
        return 0;
    }
    Chemistry::pdbData pdb;
    std::string const malformed = pdb.ReadPDB(path, nullptr, false).allAtomLinesMalformed;
    if (pdb.InputResIdSeq.empty()) {
        NoResidueLoaded(std::string("No residue could be read from \"") + path + "\": " +
                        (malformed.empty() ? "it holds no ATOM record of an amino acid (HETATM records are not read)"
                                           : malformed));
        return 0;
    }
    Chemistry::Protein model;
    model.Add(pdb, nullptr);

    // The residues the program models of the same file: the first alternate location's
    // backbone and type, capped where the file shows a chain end. A file that cannot be
    // taken whole is refused before anything is added, so that the workspace stays as it
    // was: one residue per position, and no more than a workspace holds.
    std::vector<residue_backbones::Position> const positions = residue_backbones::UsablePositions(model, true, path);
    ORV_REQUIRE(rMap.size() + wMap.size() + positions.size() <= kMostRotamerics, kSpaceUnit,
               "LoadResidues of \"" << path << "\": the file gives " << positions.size()
                                    << " residues and the workspace \"" << name << "\" holds "
                                    << rMap.size() + wMap.size() << "; a workspace holds at most " << kMostRotamerics
                                    << " residues, so nothing is loaded");
    for (residue_backbones::Position const& position : positions)
        ORV_REQUIRE(rMap.count(CResidue::PositionId(position.id.HashCode())) == 0, kSpaceUnit,
                   "LoadResidues of \"" << path << "\": the workspace \"" << name << "\" already holds residue "
                                        << CResidue::PositionText(position.id.HashCode())
                                        << " of the file; a position takes one residue, so nothing is loaded");
    residue_backbones::AddPositions(positions, this, true);
    readFiles.Add(path, "a structure LoadResidues read");
    // The positions this call added: a position the file lists but left out is not one
    // that a residue the workspace held before takes the file's side chain on.
    std::set<std::uint32_t> loaded;
    for (residue_backbones::Position const& position : positions)
        loaded.insert(CResidue::PositionId(position.id.HashCode()));

    std::ostream& out = orv::ConsoleOut();
    unsigned int count = 0;
    for (Chemistry::pdbData::ResidueID const& position : pdb.InputResIdSeq) {
        std::uint32_t const id = CResidue::PositionId(position.HashCode());
        auto const found = loaded.count(id) != 0 ? rMap.find(id) : rMap.end();
        Chemistry::Residue const* const source = model.FindResidue(position);
        if (found == rMap.end() || source == nullptr) {
            orv::Color::Scope const colour(163);
            out << "\nWarning! Residue " << position << " could not be initialized\n";
            continue;
        }
        CResidue* const residue = found->second;
        if (fitRotamers) CreateFittedRotamers(*residue, *source);
        if (residues != nullptr) residues[count] = residue;
        ++count;
    }
    if (count == 0)
        NoResidueLoaded(std::string("No residue of \"") + path + "\" has a complete backbone (N, CA, C and O)");
    return count;
} catch (...) {
    TUPEX::CallFailed(this);
}
