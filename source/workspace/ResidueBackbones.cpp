/*
 * Turns the residues of a protein into residue positions of a workspace. UsablePositions judges
 * each residue by the backbone of one location, warns on the console about those it leaves out and
 * gathers the rest as plain coordinates with chain-end flags; AddPositions then enters these into
 * the workspace. BackboneOf makes the decision, while BackboneFault goes through the same tests
 * again to word the warning, so a limit changed in one must be changed in the other.
 */
#include "ResidueBackbones.h"

#include "CmnDef.h"
#include "NumberText.h"

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace residue_backbones {

namespace {

using Chemistry::pdbData;

std::ostream& Out() { return orv::ConsoleOut(); }

double Distance(Chemistry::Atom const* a, Chemistry::Atom const* b) {
    double const dx = a->position.x - b->position.x;
    double const dy = a->position.y - b->position.y;
    double const dz = a->position.z - b->position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// N-CA, CA-C and C-O lie near 1.46, 1.52 and 1.23 A in every real backbone; atoms piled
// on one spot or scattered apart leave no frame to build a side chain on.
bool PlausibleBackbone(Chemistry::BackbonePointers const& bb) {
    for (Chemistry::Atom const* atom : {bb.N, bb.CA, bb.C, bb.O})
        if (!UsablePosition(atom->position.x, atom->position.y, atom->position.z)) return false;
    auto const bonded = [](double d) { return 0.9 < d && d < 2.2; };
    // The limits themselves are excluded. Two atoms on one spot have distance 0 and fail, as does
    // a gap of 3 A.
    return bonded(Distance(bb.N, bb.CA)) && bonded(Distance(bb.CA, bb.C)) && bonded(Distance(bb.C, bb.O));
}

void CopyPoint(double (&to)[3], Chemistry::Atom const* atom) {
    to[0] = atom->position.x;
    to[1] = atom->position.y;
    to[2] = atom->position.z;
}

bool HasAtom(Chemistry::ResidueRotamer const& location, Chemistry::AtomId const& name) {
    return location.atomResolver->resolve(name) != nullptr;
}

// What of a residue's backbone keeps it from the model: the atoms it lacks, else the
// first atom without a usable position, else the first bond out of its length.
std::string BackboneFault(Chemistry::Residue const& residue) {
    Chemistry::ResidueRotamer const* location = ModelledLocation(residue);
    Chemistry::BackbonePointers const* bb = location != nullptr ? &location->backbone : nullptr;
    // The order follows the bonds, since the loop over distances below pairs each entry with the
    // next. Without a location all four pointers are null and all four names are reported.
    std::pair<Chemistry::Atom const*, char const*> const atoms[] = {
        {bb != nullptr ? bb->N : nullptr, "N"}, {bb != nullptr ? bb->CA : nullptr, "CA"},
        {bb != nullptr ? bb->C : nullptr, "C"}, {bb != nullptr ? bb->O : nullptr, "O"}};
    std::vector<std::string> missing;
    for (auto const& [atom, name] : atoms)
        if (atom == nullptr) missing.emplace_back(name);
    if (!missing.empty()) {
        std::string names;
        // One name stands alone, two give "N and O", three give "N, CA and O".
        for (std::size_t i = 0; i < missing.size(); ++i)
            names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
        return "it has no " + names + " atom" + (missing.size() > 1 ? "s" : "");
    }
    // The pointers can be followed from here on, because a missing atom has already returned.
    for (auto const& [atom, name] : atoms)
        if (!UsablePosition(atom->position.x, atom->position.y, atom->position.z))
            return std::string("its ") + name + " atom has no usable coordinates";
    for (int i = 0; i < 3; ++i) {
        double const distance = Distance(atoms[i].first, atoms[i + 1].first);
        // The exact opposite of the bond test in PlausibleBackbone, so a residue refused there for
        // a distance finds its bond named here.
        if (!(0.9 < distance && distance < 2.2))
            return std::string(atoms[i].second) + "-" + atoms[i + 1].second + " is " +
                   orv::Numbers::Fixed(distance, 2) + " A, where a bond is 0.9 to 2.2 A";
    }
    return {};
}

// The warning's words, then the residue's file and what of its backbone is at fault.
void ReportIgnored(Chemistry::Residue const& residue, char const* reason, char const* path) {
    // The colour lasts until the function returns and so covers the whole warning. A null path
    // just leaves out the file name.
    orv::Color::Scope colour(159);
    Out() << "\nWarning: Residue \"" << residue.pdbPos << "\" will be ignored " << reason << " (";
    if (path != nullptr) Out() << "file \"" << path << "\": ";
    Out() << BackboneFault(residue) << ")\n";
    Out().flush();
}

void Note(char const* text, pdbData::ResidueID const& id, char const* tail) {
    Out() << text << id << tail;
    Out().flush();
}

}  // namespace

bool UsablePosition(double x, double y, double z) {
    for (double const value : {x, y, z})
        if (!std::isfinite(value) || std::fabs(value) >= 10000.0) return false;
    return true;
}

Chemistry::ResidueRotamer const* ModelledLocation(Chemistry::Residue const& residue) {
    if (residue.rotamers.empty()) return nullptr;
    // Takes the first entry of the map and ignores further ones. Type, backbone and terminal atoms
    // are all read through this function, so they come from one location and are never mixed.
    return residue.rotamers.begin()->second.p;
}

Chemistry::ResidueType ModelledType(Chemistry::Residue const& residue) {
    Chemistry::ResidueRotamer const* location = ModelledLocation(residue);
    return location != nullptr ? location->type : residue.SharedType();
}

Backbone BackboneOf(Chemistry::Residue const& residue) {
    Chemistry::ResidueRotamer const* location = ModelledLocation(residue);
    Chemistry::BackbonePointers const* bb = location != nullptr ? &location->backbone : nullptr;
    // All four pointers must be checked before PlausibleBackbone, which follows them without a
    // test.
    if (bb == nullptr || bb->N == nullptr || bb->CA == nullptr || bb->C == nullptr || bb->O == nullptr)
        return Backbone::Incomplete;
    return PlausibleBackbone(*bb) ? Backbone::Complete : Backbone::NotBonded;
}

// The words continue a sentence; a complete backbone gives an empty text.
char const* LeftOutBecause(Backbone backbone) {
    switch (backbone) {
    case Backbone::Incomplete: return "its backbone is incomplete";
    case Backbone::NotBonded: return "its backbone atoms are not at bonding distances";
    case Backbone::Complete: break;
    }
    return "";
}

// Keeps the order of the protein's residue list. The flags for chain ends are set whether or not
// capping is on; capping only decides if they are announced here and acted on in AddPositions.
std::vector<Position> UsablePositions(Chemistry::Protein const& protein, bool capping, char const* path) {
    std::vector<Position> positions;
    for (Chemistry::Residue* residue : protein.Residues->All) {
        pdbData::ResidueID const id = residue->pdbPos;
        Backbone const backbone = BackboneOf(*residue);
        if (backbone == Backbone::Incomplete) {
            ReportIgnored(*residue, "beacause it's backbone is incomplete", path);
            continue;
        }
        if (backbone == Backbone::NotBonded) {
            ReportIgnored(*residue, "because its backbone atoms are not at bonding distances", path);
            continue;
        }
        Chemistry::ResidueRotamer const* location = ModelledLocation(*residue);
        // The location cannot be null here, since BackboneOf found a complete backbone in it.
        Chemistry::BackbonePointers const* bb = &location->backbone;
        // An OXT atom marks the C-terminal end; the last field, the N-terminal flag, is filled in
        // below.
        Position position{id, {}, bb->OXT != nullptr, false};
        CopyPoint(position.backbone.N, bb->N);
        CopyPoint(position.backbone.CA, bb->CA);
        CopyPoint(position.backbone.C, bb->C);
        CopyPoint(position.backbone.O, bb->O);
        // Number 1 is required as well as the missing neighbour: a chain that starts at residue 5
        // counts as N-terminal only if it carries the hydrogen looked for below under either of
        // its two names.
        bool const first_of_chain = id.resSeq == 1 && residue->Neighbors.Previous() == nullptr;
        position.nTerminal = HasAtom(*location, Chemistry::AtomId::H2) ||
                             HasAtom(*location, Chemistry::AtomId::Raw("2H  ")) || first_of_chain;
        if (capping && position.cTerminal) Note("\nResidue ", id, " is being treated as C-terminal\n");
        if (capping && position.nTerminal) Note("\nResidue ", id, " is being treated as N-terminal\n");
        positions.push_back(position);
    }
    return positions;
}

// Entry i of the result belongs to position i, as nothing is skipped here.
std::vector<TUPEX::IResidue*> AddPositions(std::vector<Position> const& positions,
                                           TUPEX::IConformationalSpace* space, bool capping) {
    std::vector<TUPEX::IResidue*> added;
    added.reserve(positions.size());
    for (Position const& position : positions) {
        TUPEX::IResidue* const residue = space->AddResidue(position.backbone, position.id.HashCode());
        added.push_back(residue);
        // One switch serves both ends, so a residue that is only C-terminal is treated like one
        // that is only N-terminal.
        if (capping && (position.cTerminal || position.nTerminal)) residue->AllowPendentCompletion(true);
    }
    return added;
}

// The whole protein is judged before the first residue is added, so the warnings come first. The
// count leaves out ignored residues.
unsigned AddResidueBackbones(Chemistry::Protein const& protein, TUPEX::IConformationalSpace* space, bool capping,
                             char const* path) {
    return static_cast<unsigned>(AddPositions(UsablePositions(protein, capping, path), space, capping).size());
}

}  // namespace residue_backbones
