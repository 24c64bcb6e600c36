// The free functions of the programming interface: rotamer records and their
// expansion, console routing, memory reports and element radii.
#include "TupexEx.h"

#include "AtomRadii.h"
#include "Atoms.h"
#include "CmnDef.h"
#include "Elements.h"
#include "InterfaceCall.h"
#include "MemoryTracker.h"
#include "Substance.h"
#include "UndefinedNumbers.h"

#include <cstring>

namespace {

char const* const kUnit = "Tupex4_DLL";

using Chemistry::ResidueType;

// The all-ones pattern: an angle that does not exist.
float Undefined() {
    float value;
    // With every bit set the float is a NaN, so an ordinary comparison with it is false; it has to
    // be tested with the isNaN or isDefined helpers.
    std::memset(&value, 0xFF, sizeof value);
    return value;
}

// Turns by half a circle towards the other sign, so an angle from -180 to 180 stays in that range:
// 60 becomes -120, -60 becomes 120, and 0 becomes 180.
float Flipped(float angle) {
    return angle > 0 ? angle - 180.0f : angle + 180.0f;
}

// SER, THR and TYR: the hydroxyl proton dihedral (and for a phosphorylated variant the
// phosphate dihedral after it) is taken from the entry or enumerated.
unsigned short ExpandHydroxyl(TUPEX::ResRotInfo* out, TUPEX::RotLibEntry const& entry,
                              bool enumerate) {
    bool const tyrosine = entry.type.Code == ResidueType::TYR;
    int const hydroxyl = tyrosine ? 2 : 1;  // index of the hydroxyl dihedral
    bool const phosphorylated = (entry.type.Variant & ResidueType::Phosphorylated) != 0;

    TUPEX::ResRotInfo record;
    record.probability = entry.probability;
    record.type = entry.type;
    record.rotamerClass = entry.rotamerClass;
    for (int c = 0; c < 4; ++c) {
        // Slots after the hydroxyl are blanked here; for a phosphorylated variant the next slot is
        // refilled below with spread 15 and angle 180.
        bool const taken = c <= hydroxyl;
        record.chi[c] = taken ? entry.chi[c] : Undefined();
        record.variance[c] = taken ? entry.variance[c] : Undefined();
    }
    if (orv::isNaN(record.variance[hydroxyl])) record.variance[hydroxyl] = phosphorylated ? 15 : 10;
    if (phosphorylated && orv::isNaN(record.variance[hydroxyl + 1]))
        record.variance[hydroxyl + 1] = 15;

    // A defined hydroxyl angle is kept as a single record unless enumeration is requested. A
    // phosphorylated variant keeps its defined angle even then, and is enumerated only when the
    // angle is undefined.
    if (orv::isDefined(entry.chi[hydroxyl]) && !(enumerate && !phosphorylated)) {
        if (phosphorylated && orv::isNaN(record.chi[hydroxyl + 1])) record.chi[hydroxyl + 1] = 180;
        out[0] = record;
        return 1;
    }
    if (phosphorylated) record.chi[hydroxyl + 1] = 180;
    static float const kAlcohol[] = {60, -60, 180};
    static float const kPhenol[] = {0, 180};
    float const* positions = tyrosine ? kPhenol : kAlcohol;
    unsigned short const count = tyrosine ? 2 : 3;
    // The probability is shared equally, so the records together keep that of the entry: 0.6
    // becomes 0.2 for each of the three serine or threonine positions.
    record.probability = entry.probability / static_cast<float>(count);
    for (unsigned short k = 0; k < count; ++k) {
        out[k] = record;
        // The table is read backwards, which fixes the output order: 180, -60, 60 for serine and
        // threonine, and 180, 0 for tyrosine.
        out[k].chi[hydroxyl] = positions[count - 1 - k];
    }
    return count;
}

}  // namespace

namespace TUPEX {

unsigned char allow_radii_change = 1;
unsigned char nonstandard_radii_used = 0;

// A null chi or variance array fills all four slots with NaN; an array that is given must hold
// four values, whatever the residue type.
void SetRotInfo(ResRotInfo* info, double probability, ResidueType type, float const* chi,
                float const* variance, unsigned int rotamerClass) {
    ORV_REQUIRE(info != nullptr, kUnit, "Null pointer argument");
    float const nan = orv::MakeNaN<float>();
    info->probability = static_cast<float>(probability);
    for (int c = 0; c < 4; ++c) {
        info->chi[c] = chi != nullptr ? chi[c] : nan;
        info->variance[c] = variance != nullptr ? variance[c] : nan;
    }
    info->type = type;
    info->rotamerClass = rotamerClass;
}

// Expands one library entry in three stages: proton variants or hydroxyl positions, then flips,
// then a check of every record. The buffer's size is not passed in. The largest result is six
// records, for histidine with three protonation states and flips; other types need at most three.
unsigned short MakeRotamersInfo(ResRotInfo* rri_buffer, RotLibEntry const& entry, bool enumerate,
                                bool flips, bool withHSP) {
    ORV_REQUIRE(rri_buffer != nullptr, kUnit, "Null pointer argument");
    signed char const code = entry.type.Code;
    ORV_REQUIRE(code >= 0 && code < Chemistry::ResidueType::NumberOfTypes, kUnit,
                "Invalid aminoacid type code " << static_cast<int>(code) << ": MakeRotamersInfo takes a type code from 0 to "
                                               << Chemistry::ResidueType::NumberOfTypes - 1);
    // These two types leave before the angle checks. The result has probability 1 and variant 0,
    // whatever the entry holds, and its angles stay NaN.
    if (code == Chemistry::ResidueType::ALA || code == Chemistry::ResidueType::GLY) {
        SetRotInfo(rri_buffer, 1.0, ResidueType(code, 0), nullptr, nullptr, 0);
        return 1;
    }
    ResRotInfo base;
    static_assert(sizeof base == sizeof entry);
    // The bytes are copied as they are, so both structures must keep the same field layout; the
    // assertion compares only their sizes.
    std::memcpy(&base, &entry, sizeof base);

    unsigned short n = 0;
    unsigned char const variant = entry.type.Variant;
    if (code == Chemistry::ResidueType::HIS) {
        bool const known = variant == Chemistry::ResidueType::ProtonOnND1 ||
                           variant == Chemistry::ResidueType::ProtonOnNE2 ||
                           variant == Chemistry::ResidueType::ProtonsOnBoth;
        // An entry whose variant is none of the three known states is expanded even when
        // enumeration is off.
        if (!enumerate && known) {
            rri_buffer[n++] = base;
        } else {
            // The shares add up to one: 0.34 + 0.34 + 0.32 with the doubly protonated state, 0.5 +
            // 0.5 without it.
            float const share = withHSP ? 0.34f : 0.5f;
            for (unsigned char const v :
                 {Chemistry::ResidueType::ProtonOnND1, Chemistry::ResidueType::ProtonOnNE2}) {
                rri_buffer[n] = base;
                rri_buffer[n].type.Variant = v;
                rri_buffer[n++].probability = entry.probability * share;
            }
            if (withHSP) {
                rri_buffer[n] = base;
                rri_buffer[n].type.Variant = Chemistry::ResidueType::ProtonsOnBoth;
                rri_buffer[n++].probability = entry.probability * 0.32f;
            }
        }
    } else if (code == Chemistry::ResidueType::SER || code == Chemistry::ResidueType::THR ||
               code == Chemistry::ResidueType::TYR) {
        n = ExpandHydroxyl(rri_buffer, entry, enumerate);
    } else {
        rri_buffer[n++] = base;
    }

    if (flips && (code == Chemistry::ResidueType::ASN || code == Chemistry::ResidueType::GLN ||
                  code == Chemistry::ResidueType::HIS)) {
        // The flip turns the third chi of glutamine, but the second of asparagine and histidine.
        int const flipped = code == Chemistry::ResidueType::GLN ? 2 : 1;
        for (unsigned short k = 0; k < n; ++k) {
            // Halving comes before the copy, so that the original and its flipped twin each carry
            // half. With n = 3 the originals stay in slots 0 to 2 and the twins fill 3 to 5.
            rri_buffer[k].probability *= 0.5f;
            rri_buffer[n + k] = rri_buffer[k];
            rri_buffer[n + k].chi[flipped] = Flipped(rri_buffer[k].chi[flipped]);
        }
        n = static_cast<unsigned short>(2 * n);
    }

    // The check has to come last, because hydroxyl angles missing from the entry are filled in
    // only during expansion. When it fails, the buffer has already been written.
    for (unsigned short k = 0; k < n; ++k) {
        int const chis = Chemistry::ResidueType(rri_buffer[k].type.Code, 0).ChiNumber(true);
        for (int c = 0; c < chis; ++c) {
            ORV_REQUIRE(orv::isDefined(rri_buffer[k].chi[c]), kUnit, "Invalid dihedral angle");
            ORV_REQUIRE(orv::isDefined(rri_buffer[k].variance[c]), kUnit, "Invalid dihedral angle variance");
        }
    }
    return n;
}

void SetupConsoleOutput(void* printFunction, void* stream) {
    TUPEX::InterfaceCall const call;
    // A null print function leaves the current one in place, while the stream is handed on even
    // when it is null. A given pointer must really have the PrintFunction signature, as the cast
    // cannot verify it.
    if (printFunction != nullptr)
        orv::set_printf_ptr(reinterpret_cast<orv::PrintFunction>(printFunction));
    orv::set_cout_ptr(static_cast<std::ostream*>(stream));
    Vumi::SetupConsoleOutput(printFunction, stream);
}

std::uint32_t DumpUnfreedMemory(char const* path, bool append, bool clear) {
    TUPEX::InterfaceCall const call;
    return orv::DumpUnfreedMemory(path != nullptr ? path : "MemoryLeaks_Tupex4.dll_Release.txt",
                                  append, clear);
}

bool ResetAtomRadius(unsigned char element, double radius) {
    TUPEX::InterfaceCall const call;
    return AtomRadii::SetByCall(element, radius);
}

}  // namespace TUPEX

// A type outside the three listed gives a question mark rather than an error.
char ObjectTypeSymbol(int objectType) {
    switch (objectType) {
        case TUPEX::FRAME_ATOMS: return 'A';
        case TUPEX::RESIDUE: return 'R';
        case TUPEX::WATER: return 'W';
        default: return '?';
    }
}

TUPEX::AtomInfo MakeAtomInfo(Chemistry::Atom const& atom, char const* name) {
    // Zeroing the structure first means that an atom without a type reports charge 0 and element
    // 0, and that a null name yields an empty string.
    TUPEX::AtomInfo info{};
    info.x = atom.position[0];
    info.y = atom.position[1];
    info.z = atom.position[2];
    if (atom.type != nullptr) {
        info.charge = static_cast<float>(atom.type->Charge());
        info.element = atom.type->Element() != nullptr ? atom.type->Element()->tag : 0;
    }
    // At most six characters are copied, and strncpy adds no terminator when the name fills them
    // all, so the next line sets it. A name of eight characters keeps its first six.
    if (name != nullptr) std::strncpy(info.name, name, 6);
    info.name[6] = '\0';
    return info;
}
