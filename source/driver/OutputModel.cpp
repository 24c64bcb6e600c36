#include "OutputModel.h"

#include "CmnDef.h"
#include "DisulfideClosure.h"
#include "Elements.h"
#include "NumberText.h"
#include "UndefinedNumbers.h"

#include <cstdio>
#include <cstring>
#include <map>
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

TUPEX::IRotamer const* OptimalRotamer(TUPEX::IResidue const* residue) {
    for (unsigned short i = 0; i < residue->CountRotamers(); ++i)
        if (residue->Rotamer(i)->isOptimal()) return residue->Rotamer(i);
    return nullptr;
}

// The serial number of the atom written after `written` others: 1, 2, ... 99999, then
// from 1 again, so that the five columns of the field always hold a number that readers
// take (larger models count on from 1, as common writers do).
std::int32_t SerialNumber(std::size_t written) { return static_cast<std::int32_t>(written % 99999 + 1); }

// Every histidine variant is written under its standard name.
char const* ResidueName(TUPEX::ResidueType type) {
    Chemistry::ResidueType const chemistry_type = type;
    if (chemistry_type.Code == Chemistry::ResidueType::HIS) return "HIS";
    return chemistry_type.Name();
}

}  // namespace

unsigned WriteModel(std::FILE* file, TUPEX::IConformationalSpace const* space, pdbData const& input,
                    bool omitHydrogens) {
    input.crystal_info.Write(file);
    std::vector<Bond> const bonds = Bonds(space);
    WriteSSBONDs(file, bonds, input);
    std::map<TUPEX::IRotamer const*, orv::Math::Vector3D> const sulfurs = ClosedSulfurs(bonds);
    // The model's residues are filed under the chains the input's were read into (a
    // chain made of a segment is one of its own, whatever numbers it shares with
    // another), and written with the chain columns the input gave them.
    pdbData output;
    output.segmentChains = input.segmentChains;
    for (TUPEX::IResidue const* residue = space->TheFirstResidue(); residue != nullptr;
         residue = residue->Next(true)) {
        if (residue->CountRotamers() == 0) continue;
        TUPEX::IRotamer const* rotamer = OptimalRotamer(residue);
        if (rotamer == nullptr)
            ORV_RAISE("TupexEx", "There are no rotamers marked as optimal in the residue "
                                     << pdbData::ResidueID(residue->ObjectId()));
        pdbData::ResidueID position = OwnerPosition(rotamer);
        position.iCode = InsertionCode(position);  // the workspace keeps a blank one as 0
        std::string const segment = input.SegmentOf(position);
        char const* name = ResidueName(rotamer->AcidType());
        auto const sulfur = sulfurs.find(rotamer);
        for (TUPEX::AtomInfo atom : Atoms(rotamer)) {
            if (sulfur != sulfurs.end() && IsAtom(atom, " SG ")) {
                atom.x = sulfur->second.x;
                atom.y = sulfur->second.y;
                atom.z = sulfur->second.z;
            }
            if (omitHydrogens && atom.element == 1) continue;
            pdbData::ATOM record;
            record.isHetatm = false;
            record.serial = SerialNumber(output.records.size());
            std::memcpy(record.name, atom.name, 4);
            record.name[4] = '\0';
            std::memcpy(record.resName, name, 3);
            record.resName[3] = '\0';
            record.res_pos = position;
            record.altLoc = ' ';
            record.x = static_cast<float>(atom.x);
            record.y = static_cast<float>(atom.y);
            record.z = static_cast<float>(atom.z);
            record.occupancy = 1.0f;
            record.tempFactor = orv::MakeNaN<float>();
            char const* symbol = Chemistry::ElementInfo::FromTag(atom.element)->symbol;
            std::strncpy(record.element, symbol, 2);
            record.element[2] = '\0';
            std::snprintf(record.segment, sizeof record.segment, "%s", segment.c_str());
            record.extraText[0] = '\0';
            output.AddATOM(record);
        }
    }
    output.WritePDB(file, 0);
    return static_cast<unsigned>(output.records.size());
}

}  // namespace Tupex4
