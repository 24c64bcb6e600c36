#include "OutputModel.h"

#include "CmnDef.h"
#include "DisulfideClosure.h"
#include "Elements.h"
#include "NumberText.h"
#include "RecordAtomName.h"
#include "ResidueBackbones.h"
#include "UndefinedNumbers.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tupex4 {

namespace {

using Chemistry::pdbData;

// At most this many disulfide bonds are written.
constexpr unsigned kMaxSSBONDs = 200;

pdbData::ResidueID OwnerPosition(TUPEX::IRotamer const* rotamer) {
    return pdbData::ResidueID(rotamer->Owner()->ObjectId());
}

// Columns 22 and 36 of an SSBOND line; blank for a residue without insertion code.
char InsertionCode(pdbData::ResidueID const& id) { return id.iCode != 0 ? id.iCode : ' '; }

using Bond = std::pair<TUPEX::IRotamer const*, TUPEX::IRotamer const*>;

// The disulfide bonds of the solution, in the workspace's order.
std::vector<Bond> Bonds(TUPEX::IConformationalSpace const* space) {
    unsigned const count = space->GetSSBONDs(nullptr, nullptr, 'O');
    if (count == 0) return {};
    std::vector<TUPEX::IRotamer const*> first(count);
    std::vector<TUPEX::IRotamer const*> second(count);
    unsigned const filled = space->GetSSBONDs(first.data(), second.data(), 'O');
    std::vector<Bond> bonds;
    for (unsigned k = 0; k < filled && k < count; ++k) bonds.emplace_back(first[k], second[k]);
    return bonds;
}

// A whole number right-aligned in a field of `width` columns; raises when it does not fit.
std::string Field(long long value, std::size_t width, char const* what) {
    std::string field(width, ' ');
    if (!orv::Numbers::PutInteger(field.data(), width, value))
        ORV_RAISE("Tupex4_Exe", "The " << what << " " << value << " does not fit the " << width
                                       << " columns of an SSBOND line");
    return field;
}

std::string BondPartner(pdbData::ResidueID const& id) {
    return std::string("CYS ") + (id.chainID != 0 ? id.chainID : ' ') + " " + Field(id.resSeq, 4, "residue number") + InsertionCode(id);
}

// A residue's position as the input wrote it: a chain made of a segment has a blank
// chain column.
pdbData::ResidueID WrittenPosition(pdbData const& input, pdbData::ResidueID position) {
    position.chainID = input.WrittenChain(position.chainID);
    return position;
}

void WriteSSBONDs(std::FILE* file, std::vector<Bond> const& bonds, pdbData const& input) {
    for (std::size_t k = 0; k < bonds.size() && k < kMaxSSBONDs; ++k) {
        std::string const line = "SSBOND" + Field(static_cast<long long>(k + 1), 4, "bond number") + " " +
                                 BondPartner(WrittenPosition(input, OwnerPosition(bonds[k].first))) + "   " +
                                 BondPartner(WrittenPosition(input, OwnerPosition(bonds[k].second))) + "\n";
        std::fputs(line.c_str(), file);
    }
}

std::vector<TUPEX::AtomInfo> Atoms(TUPEX::IRotamer const* rotamer) {
    std::vector<TUPEX::AtomInfo> atoms(rotamer->GetAtoms(nullptr));
    atoms.resize(rotamer->GetAtoms(atoms.data()));
    return atoms;
}

bool IsAtom(TUPEX::AtomInfo const& atom, char const* name) { return std::strncmp(atom.name, name, 4) == 0; }

// The cysteine atoms a bond's closure works on; false when one is missing.
bool ReadSulfur(TUPEX::IRotamer const* rotamer, Chemistry::CysteineSulfur& cysteine) {
    unsigned found = 0;
    for (TUPEX::AtomInfo const& atom : Atoms(rotamer)) {
        orv::Math::Vector3D const position{atom.x, atom.y, atom.z};
        if (IsAtom(atom, " CA ")) {
            cysteine.ca = position;
            found |= 1;
        } else if (IsAtom(atom, " CB ")) {
            cysteine.cb = position;
            found |= 2;
        } else if (IsAtom(atom, " SG ")) {
            cysteine.sg = position;
            found |= 4;
        }
    }
    return found == 7;
}

// The SG positions of the bonded cysteines once their bonds are closed.
std::map<TUPEX::IRotamer const*, orv::Math::Vector3D> ClosedSulfurs(std::vector<Bond> const& bonds) {
    std::map<TUPEX::IRotamer const*, orv::Math::Vector3D> sulfurs;
    for (auto const& [first, second] : bonds) {
        Chemistry::CysteineSulfur a;
        Chemistry::CysteineSulfur b;
        if (!ReadSulfur(first, a) || !ReadSulfur(second, b) || !Chemistry::CloseDisulfide(a, b)) continue;
        sulfurs[first] = a.sg;
        sulfurs[second] = b.sg;
    }
    return sulfurs;
}

unsigned ResiduesWithRotamers(TUPEX::IConformationalSpace const* space) {
    unsigned count = 0;
    for (TUPEX::IResidue const* residue = space->TheFirstResidue(); residue != nullptr; residue = residue->Next(true))
        count += residue->CountRotamers() > 0 ? 1 : 0;
    return count;
}

TUPEX::IRotamer const* OptimalRotamer(TUPEX::IResidue const* residue) {
    for (unsigned short i = 0; i < residue->CountRotamers(); ++i)
        if (residue->Rotamer(i)->isOptimal()) return residue->Rotamer(i);
    return nullptr;
}

// Every histidine variant is written under its standard name.
char const* ResidueName(TUPEX::ResidueType type) {
    Chemistry::ResidueType const chemistry_type = type;
    if (chemistry_type.Code == Chemistry::ResidueType::HIS) return "HIS";
    return chemistry_type.Name();
}

// The occupancy and temperature factor of an atom the model places.
constexpr float kPlacedOccupancy = 1.0f;
constexpr float kPlacedTemperatureFactor = 0.0f;

// The input's record of an atom the model keeps as the input gives it: a record of the
// residue under the atom's name at the very place the atom is written; null for an atom
// the model places.
pdbData::ATOM const* KeptRecord(pdbData const& input, pdbData::ResidueID const& position,
                                pdbData::ATOM const& written) {
    auto const chain = input.chains.find(position.chainID);
    if (chain == input.chains.end()) return nullptr;
    auto const residue = chain->second.residues.find(position.HashCode());
    if (residue == chain->second.residues.end()) return nullptr;
    Chemistry::AtomId const name(written.name);
    for (auto const& [altLoc, location] : residue->second.locations)
        for (pdbData::ATOM const* record : location.atoms)
            if (record->x == written.x && record->y == written.y && record->z == written.z &&
                Chemistry::AtomId(Chemistry::HeldAtomName(*record).data()) == name)
                return record;
    return nullptr;
}

// The input's own C-terminal oxygen of a residue, where the input gives one at a place a
// model can hold.
std::optional<orv::Math::Vector3D> InputTerminalOxygen(Chemistry::Protein const& protein,
                                                       pdbData::ResidueID const& position) {
    Chemistry::Residue const* residue = protein.FindResidue(position);
    if (residue == nullptr) return std::nullopt;
    Chemistry::ResidueRotamer const* location = residue_backbones::ModelledLocation(*residue);
    if (location == nullptr || location->backbone.OXT == nullptr) return std::nullopt;
    orv::Math::Vector3D const& oxygen = location->backbone.OXT->position;
    if (!residue_backbones::UsablePosition(oxygen.x, oxygen.y, oxygen.z)) return std::nullopt;
    return oxygen;
}

// A rotamer's atoms as the model writes them. The input's C-terminal oxygen of a residue
// at the end of its chain is written as the rest of the backbone is: in place of the OXT
// that capping builds, and, for a residue left uncapped, added where capping puts it
// (after O, and H when there is one).
std::vector<TUPEX::AtomInfo> ModelAtoms(TUPEX::IRotamer const* rotamer,
                                        std::optional<orv::Math::Vector3D> const& oxygen) {
    std::vector<TUPEX::AtomInfo> atoms = Atoms(rotamer);
    if (!oxygen) return atoms;
    auto place = atoms.begin();
    for (auto atom = atoms.begin(); atom != atoms.end(); ++atom) {
        if (IsAtom(*atom, " OXT")) {
            atom->x = oxygen->x;
            atom->y = oxygen->y;
            atom->z = oxygen->z;
            return atoms;
        }
        if (IsAtom(*atom, " O  ") || IsAtom(*atom, " H  ")) place = atom + 1;
    }
    TUPEX::AtomInfo terminal{};
    terminal.x = oxygen->x;
    terminal.y = oxygen->y;
    terminal.z = oxygen->z;
    terminal.element = Chemistry::ElementInfo::O->tag;
    std::memcpy(terminal.name, " OXT", 5);
    atoms.insert(place, terminal);
    return atoms;
}

}  // namespace

unsigned WriteModel(std::FILE* file, TUPEX::IConformationalSpace const* space, pdbData const& input,
                    Chemistry::Protein const& protein, bool omitHydrogens) {
    input.crystal_info.Write(file);
    std::vector<Bond> const bonds = Bonds(space);
    WriteSSBONDs(file, bonds, input);
    std::map<TUPEX::IRotamer const*, orv::Math::Vector3D> const sulfurs = ClosedSulfurs(bonds);
    // The model's residues are filed under the chains the input's were read into (a
    // chain made of a segment is one of its own, whatever numbers it shares with
    // another), and written with the chain columns the input gave them.
    pdbData output;
    output.segmentChains = input.segmentChains;
    unsigned written_residues = 0;
    // The residues in the order the input gives them (that of their first atoms), so that
    // a reader that takes the sequence from the order of the lines reads the input's.
    for (pdbData::ResidueID const& id : input.InputResIdSeq) {
        TUPEX::IResidue const* residue = space->Residue(id.HashCode());
        if (residue == nullptr || residue->CountRotamers() == 0) continue;
        ++written_residues;
        TUPEX::IRotamer const* rotamer = OptimalRotamer(residue);
        if (rotamer == nullptr)
            ORV_RAISE("TupexEx", "There are no rotamers marked as optimal in the residue "
                                     << pdbData::ResidueID(residue->ObjectId()));
        pdbData::ResidueID position = OwnerPosition(rotamer);
        position.iCode = InsertionCode(position);  // the workspace keeps a blank one as 0
        std::string const segment = input.SegmentOf(position);
        char const* name = ResidueName(rotamer->AcidType());
        auto const sulfur = sulfurs.find(rotamer);
        // An OXT that the input gives a residue bonded to the next one is not written, as
        // capping builds none there.
        std::optional<orv::Math::Vector3D> const oxygen =
            residue->Next(false) == nullptr ? InputTerminalOxygen(protein, id) : std::nullopt;
        for (TUPEX::AtomInfo atom : ModelAtoms(rotamer, oxygen)) {
            if (sulfur != sulfurs.end() && IsAtom(atom, " SG ")) {
                atom.x = sulfur->second.x;
                atom.y = sulfur->second.y;
                atom.z = sulfur->second.z;
            }
            if (omitHydrogens && atom.element == 1) continue;
            pdbData::ATOM record;
            record.isHetatm = false;
            std::memcpy(record.name, atom.name, 4);
            record.name[4] = '\0';
            std::memcpy(record.resName, name, 3);
            record.resName[3] = '\0';
            record.res_pos = position;
            record.altLoc = ' ';
            record.x = static_cast<float>(atom.x);
            record.y = static_cast<float>(atom.y);
            record.z = static_cast<float>(atom.z);
            char const* symbol = Chemistry::ElementInfo::FromTag(atom.element)->symbol;
            std::strncpy(record.element, symbol, 2);
            record.element[2] = '\0';
            std::snprintf(record.segment, sizeof record.segment, "%s", segment.c_str());
            record.extraText[0] = '\0';
            // An atom kept from the input keeps its occupancy and temperature factor.
            pdbData::ATOM const* kept = KeptRecord(input, id, record);
            record.occupancy = kept != nullptr && !orv::isNaN(kept->occupancy) ? kept->occupancy : kPlacedOccupancy;
            record.tempFactor =
                kept != nullptr && !orv::isNaN(kept->tempFactor) ? kept->tempFactor : kPlacedTemperatureFactor;
            // Serial numbers count on over the TER lines, which take one each.
            if (output.storage.empty()) {
                record.serial = 1;
            } else {
                pdbData::ATOM const& previous = output.storage.back();
                record.serial = pdbData::SerialAfter(previous.serial);
                if (pdbData::ChainEndsBetween(previous, record)) record.serial = pdbData::SerialAfter(record.serial);
            }
            output.AddATOM(record);
        }
    }
    // Every residue of the workspace comes from the input, so each is in its order; a
    // model without one is not written.
    if (written_residues != ResiduesWithRotamers(space))
        ORV_RAISE("Tupex4_Exe", "The model would leave out residues of the workspace that are not among the "
                                "residues of the input, so it is not written");
    output.WritePDB(file, 0);
    return static_cast<unsigned>(output.records.size());
}

}  // namespace Tupex4
