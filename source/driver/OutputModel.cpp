#include "OutputModel.h"

#include "CmnDef.h"
#include "Elements.h"
#include "UndefinedNumbers.h"

#include <cstring>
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

void WriteSSBONDs(std::FILE* file, TUPEX::IConformationalSpace const* space) {
    unsigned const count = space->GetSSBONDs(nullptr, nullptr, 'O');
    if (count == 0) return;
    std::vector<TUPEX::IRotamer const*> first(count);
    std::vector<TUPEX::IRotamer const*> second(count);
    unsigned const filled = space->GetSSBONDs(first.data(), second.data(), 'O');
    for (unsigned k = 0; k < filled && k < count && k < kMaxSSBONDs; ++k) {
        pdbData::ResidueID const a = OwnerPosition(first[k]);
        pdbData::ResidueID const b = OwnerPosition(second[k]);
        std::fprintf(file, "SSBOND%4d CYS %c %4d%c   CYS %c %4d%c\n", static_cast<int>(k + 1), a.chainID,
                     static_cast<int>(a.resSeq), InsertionCode(a), b.chainID, static_cast<int>(b.resSeq),
                     InsertionCode(b));
    }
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

}  // namespace

unsigned WriteModel(std::FILE* file, TUPEX::IConformationalSpace const* space, pdbData const& input,
                    bool omitHydrogens) {
    input.crystal_info.Write(file);
    WriteSSBONDs(file, space);
    pdbData output;
    std::vector<TUPEX::AtomInfo> atoms;
    for (TUPEX::IResidue const* residue = space->TheFirstResidue(); residue != nullptr;
         residue = residue->Next(true)) {
        if (residue->CountRotamers() == 0) continue;
        TUPEX::IRotamer const* rotamer = OptimalRotamer(residue);
        if (rotamer == nullptr)
            ORV_RAISE("TupexEx", "There are no rotamers marked as optimal in the residue "
                                     << pdbData::ResidueID(residue->ObjectId()));
        pdbData::ResidueID const position = OwnerPosition(rotamer);
        char const* name = ResidueName(rotamer->AcidType());
        atoms.resize(rotamer->GetAtoms(nullptr));
        atoms.resize(rotamer->GetAtoms(atoms.data()));
        for (TUPEX::AtomInfo const& atom : atoms) {
            if (omitHydrogens && atom.element == 1) continue;
            pdbData::ATOM record;
            record.isHetatm = false;
            record.serial = static_cast<std::int32_t>(output.records.size() + 1);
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
            record.extraText[0] = '\0';
            output.AddATOM(record);
        }
    }
    output.WritePDB(file, 0);
    return static_cast<unsigned>(output.records.size());
}

}  // namespace Tupex4
