// Rotamer creation for residues: library entries at the residue's backbone angles with
// their hydroxyl and phosphate variants, their expansion into rotamer records, and the
// rotamers made from them or from explicit chi angles.
#include "ChainBuilder.h"
#include "CmnDef.h"
#include "InterfaceCall.h"
#include "Residue.h"
#include "RotLib.h"
#include "RotLibBinCheck.h"
#include "Space.h"
#include "UndefinedNumbers.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// 180 divided by pi: the residue gives its angles in radians, the library is asked in degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
// Room of the local library list (the most rotamers of a bin a residue takes, and one
// more) and of the list of standard rotamers.
constexpr std::uint16_t kLibraryRoom = TUPEX::kMostLibraryEntries + 1;
static_assert(TUPEX::kMostLibraryEntries == RotLibCheck::kMostRotamersPerBin);
constexpr std::uint16_t kStandardRoom = 2000;
// Keeps the largest list of standard rotamers strictly below the buffer, as the assertion in
// CreateDefaultRotamers demands.
static_assert(TUPEX::kMostStandardRotamers < kStandardRoom);

float QuietNaN() {
    std::uint32_t const bits = 0x7fc00000u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// All bits set is also a NaN, so such an angle counts as undefined, though its bits differ from
// those of QuietNaN.
float AllOnes() {
    float value;
    std::memset(&value, 0xFF, sizeof value);
    return value;
}

bool isKnown(TUPEX::ResidueType type) { return type.Code >= 0 && type.Code < TupexParams::NumberOfTypes; }

}  // namespace

// The caller's array must have room for kMostLibraryEntries entries, since no size is passed and
// that number is assumed as the capacity.
std::uint16_t CResidue::ReadRotamerLibrary(TUPEX::RotLibEntry* out, TUPEX::ResidueType type, float maxProbSum) const try {
    TUPEX::InterfaceCall const call(space);
    ORV_REQUIRE(out != nullptr, kResidueUnit, "Null pointer argument");
    return ReadRotamerLibrary(out, TUPEX::kMostLibraryEntries, type, maxProbSum);
} catch (...) {
    TUPEX::CallFailed(space);
}

// Looks up the rotamers of the type at the residue's phi and psi, adapts their angles and spreads,
// and splits phosphorylated ones into variants. Returns the number of entries written; 0 means an
// unknown type, a residue outside a workspace or a bin without rotamers.
std::uint16_t CResidue::ReadRotamerLibrary(TUPEX::RotLibEntry* out, std::uint16_t capacity, TUPEX::ResidueType type,
                                           float maxProbSum) const {
    // Without a neighbour the angle does not exist, so a chain start uses phi -60 and a chain end
    // psi 60.
    double const phi = residue.Neighbors.Previous() != nullptr ? residue.Phi(0) * kDegreesPerRadian : -60.0;
    double const psi = residue.Neighbors.Next() != nullptr ? residue.Psi(0) * kDegreesPerRadian : 60.0;
    ORV_REQUIRE(std::isfinite(phi) && std::isfinite(psi), kResidueUnit,
               "Backbone angle is undefined at " << IdString() << " (phi " << phi << ", psi " << psi
                                                 << "): its backbone atoms or its neighbours' lie on one line "
                                                    "or one place");

    // These two have no chi angles and need no library, so they are answered before the workspace
    // and the library are looked at. The one entry carries the full probability, with its angles
    // and variances undefined.
    if (type.Code == Chemistry::ResidueType::ALA || type.Code == Chemistry::ResidueType::GLY) {
        ORV_ASSERT_AS(capacity > 0, "rle_count < SIZEOF_ARRAY(rle_buf)", kResidueUnit, "Buffer overflow");
        TUPEX::RotLibEntry& entry = out[0];
        entry.probability = 1.0f;
        std::memset(entry.chi, 0xFF, sizeof entry.chi);
        std::memset(entry.variance, 0xFF, sizeof entry.variance);
        entry.type = TUPEX::ResidueType(type.Code, 0);
        entry.rotamerClass = 0;
        return 1;
    }
    // Unknown codes index no parameter record and no library table.
    if (!isKnown(type) || space == nullptr) return 0;
    // A workspace restored without its library file has none to read.
    ORV_REQUIRE(space->rotLib != nullptr, kResidueUnit,
                "The workspace \"" << space->name << "\" has no rotamer library: \"" << space->cfg.FilePath
                                   << "\", the library it was saved with, could not be used when it was restored "
                                      "(ResetRotamerLibrary gives it one)");

    // A library's bin may hold up to 255 rotamers; a residue's lists have room for fewer.
    std::uint16_t const held = space->rotLib->NumberOfRotamers(Chemistry::ResidueType(type.Code, 0));
    // Checked before the lookup, so that the message can name the library and the type where the
    // capacity assertion further down could not.
    if (held > TUPEX::kMostLibraryEntries)
        ORV_RAISE(kResidueUnit, "The rotamer library \"" << space->cfg.FilePath << "\" gives " << held
                                                         << " rotamers of " << Chemistry::ResidueType(type.Code, 0).Name()
                                                         << " in a bin, more than the " << TUPEX::kMostLibraryEntries
                                                         << " a residue takes");

    TupexParams::ResidueTypeParams const& params = space->cfg.TypeParams[type.Code];
    // A negative sum asks for the limit configured for the type; zero is taken as given.
    double const cutoff = maxProbSum < 0 ? params.MaxProbabilitySum : maxProbSum;

    Chemistry::ResidueType const chemType = ChemResType(type);
    // The first of the two chi angles a phosphate adds, or -1 without one. Serine and threonine
    // get three variants from index 1 on, tyrosine two from index 2 on.
    int variantIndex = -1;
    int copies = 1;
    if (chemType.isPhosphorylated()) {
        if (type.Code == Chemistry::ResidueType::SER || type.Code == Chemistry::ResidueType::THR) {
            variantIndex = 1;
            copies = 3;
        } else if (type.Code == Chemistry::ResidueType::TYR) {
            variantIndex = 2;
            copies = 2;
        }
    }

    // The library is asked for the unmodified type; the entries below still carry the type the
    // caller gave.
    Chemistry::ResidueType const plain(type.Code, 0);
    RotamerInfo localList[kLibraryRoom];
    RotamerInfo const* records = nullptr;
    int count = 0;
    // Interpolated rotamers are written into the local list, while the other path hands back a
    // pointer and a count. From here on the code reads both through records.
    if (space->cfg.Interpolation) {
        count = space->rotLib->InterpolateRotamers(localList, kLibraryRoom, plain, phi, psi, cutoff);
        records = localList;
    } else {
        std::int16_t binCount = 0;
        records = space->rotLib->GetRotamers(plain, phi, psi, &binCount, cutoff);
        count = binCount;
    }
    if (count < 1 || records == nullptr) return 0;

    // Ten library rotamers of a phosphorylated serine need 10 * 3 = 30 entries; the total is
    // checked once, before the first is written.
    int const rle_count = count * copies;
    ORV_ASSERT_AS(rle_count <= capacity, "rle_count < SIZEOF_ARRAY(rle_buf)", kResidueUnit, "Buffer overflow");

    int const hydroxyl = chemType.HydroxylChi(true);
    std::uint16_t n = 0;
    for (int k = 0; k < count; ++k) {
        RotamerInfo const& record = records[k];
        TUPEX::RotLibEntry entry;
        entry.type = type;
        // The variants share the probability of their rotamer evenly, so the sum is kept: 0.3
        // becomes three times 0.1.
        entry.probability = record.probability / static_cast<float>(copies);
        entry.rotamerClass = record.Id();
        for (int j = 0; j < 4; ++j) {
            entry.chi[j] = static_cast<float>(record.Chi(static_cast<std::int8_t>(j)));
            entry.variance[j] = static_cast<float>(record.Sigma(static_cast<std::int8_t>(j)));
        }
        // The angle of the hydroxyl hydrogen is left undefined with a spread of 10, whatever the
        // record says. Index 0 and negative results mean there is nothing to override.
        if (hydroxyl > 0) {
            entry.chi[hydroxyl] = QuietNaN();
            entry.variance[hydroxyl] = 10.0f;
        }
        // The order matters: the hydroxyl spread set above is scaled by the type's factors
        // together with the library's spreads, whereas the phosphate spread of 15 is set
        // afterwards and stays unscaled.
        for (int j = 0; j < 4; ++j)
            if (orv::isDefined(entry.variance[j])) entry.variance[j] *= static_cast<float>(params.cfrmSB[j]);
        if (variantIndex >= 0) {
            entry.chi[variantIndex] = entry.chi[variantIndex + 1] = 180.0f;
            entry.variance[variantIndex] = entry.variance[variantIndex + 1] = 15.0f;
        }
        out[n++] = entry;
        for (int c = 1; c < copies; ++c) {
            // The step adds up on the same entry: three variants stand at 180, 60 and -60 degrees,
            // two at 180 and 0. The second phosphate angle stays at 180 in all of them.
            entry.chi[variantIndex] += -360.0f / static_cast<float>(copies);
            out[n++] = entry;
        }
    }
    return n;
}

std::uint16_t CResidue::GetStandardRotamers(TUPEX::ResRotInfo* out, TUPEX::ResidueType type, float maxProbSum,
                                            bool flips) const try {
    TUPEX::InterfaceCall const call(space);
    ORV_REQUIRE(out != nullptr, kResidueUnit, "Null pointer argument");
    return GetStandardRotamers(out, TUPEX::kMostStandardRotamers, type, maxProbSum, flips);
} catch (...) {
    TUPEX::CallFailed(space);
}

// Expands each library entry into one or more rotamer records and returns their number. It raises
// when the records exceed the capacity, checking before each copy so that nothing is written past
// the end of the array.
std::uint16_t CResidue::GetStandardRotamers(TUPEX::ResRotInfo* out, std::uint16_t capacity, TUPEX::ResidueType type,
                                            float maxProbSum, bool flips) const {
    TUPEX::RotLibEntry rle_buf[kLibraryRoom];
    // Gives unused entries a type code of -1 and a negative probability, which tells them apart
    // from entries the library filled.
    for (TUPEX::RotLibEntry& entry : rle_buf) {
        entry.probability = -1.0f;
        entry.type = TUPEX::ResidueType(-1, 0);
        entry.rotamerClass = 0;
        for (float& chi : entry.chi) chi = AllOnes();
        for (float& variance : entry.variance) variance = 0.0f;
    }
    // The capacity passed is one less than the array holds, which is what makes the strict
    // comparison below hold.
    std::uint16_t const rle_count = ReadRotamerLibrary(rle_buf, TUPEX::kMostLibraryEntries, type, maxProbSum);
    ORV_ASSERT(rle_count < kLibraryRoom, kResidueUnit, "Buffer overflow");
    bool const withHSP = space != nullptr && space->cfg.EnableProtonation;
    std::uint16_t rotamers_count = 0;
    for (std::uint16_t k = 0; k < rle_count; ++k) {
        TUPEX::ResRotInfo records[TUPEX::kMostRecordsPerEntry];
        std::uint16_t const made = TUPEX::MakeRotamersInfo(records, rle_buf[k], true, flips, withHSP);
        ORV_ASSERT(rotamers_count + made <= capacity, kResidueUnit, "Buffer overflow");
        for (std::uint16_t i = 0; i < made; ++i) out[rotamers_count++] = records[i];
    }
    return rotamers_count;
}

// Creates the library's rotamers of a type on this residue and returns how many were made. A
// positive topProbability rescales them; zero or a negative one leaves the library's probabilities
// alone.
std::uint16_t CResidue::CreateDefaultRotamers(TUPEX::ResidueType type, float maxProbSum, float topProbability) try {
    TUPEX::InterfaceCall const call(space);
    // A NaN is not below zero, so it would not select the type's own limit but reach the library
    // as the cut-off.
    ORV_REQUIRE(!std::isnan(maxProbSum), kResidueUnit,
               "CreateDefaultRotamers on " << IdString() << ": the cut-off is not a number (NaN)");
    ORV_REQUIRE(std::isfinite(topProbability), kResidueUnit,
               "CreateDefaultRotamers on " << IdString() << ": the top probability " << topProbability
                                           << " is not a finite number");
    auto const records = std::make_unique<TUPEX::ResRotInfo[]>(kStandardRoom);
    for (std::uint16_t i = 0; i < kStandardRoom; ++i) records[i].type = TUPEX::ResidueType(-1, 0);
    std::uint16_t const rotamers_count = GetStandardRotamers(records.get(), kStandardRoom, type, maxProbSum, false);
    ORV_ASSERT(rotamers_count < 2000, kResidueUnit, "Buffer overflow");
    if (rotamers_count == 0) return 0;
    // Room is checked for the whole batch before the first rotamer is made, so a lack of it does
    // not leave part of the batch behind.
    CheckRoomFor(rotamers_count);
    // The first record gets the requested probability and the others keep their ratio to it: 0.4
    // and 0.2 with a top of 0.8 are scaled by 2 to 0.8 and 0.4.
    float const scale = topProbability > 0 ? topProbability / records[0].probability : 1.0f;
    std::uint16_t created = 0;
    for (std::uint16_t i = 0; i < rotamers_count; ++i) {
        records[i].probability *= scale;
        if (CreateRotamer(records[i]) != nullptr) ++created;
    }
    return created;
} catch (...) {
    TUPEX::CallFailed(space);
}

TUPEX::IRotamer* CResidue::CreateRotamer(TUPEX::ResRotInfo const& info) {
    return CreateRotamer(info.probability, info.type, info.chi, info.variance, info.rotamerClass);
}

// Builds one rotamer from explicit angles, places its side chain on the residue's N, CA and C and
// adds it to the residue. The returned pointer stays owned by the residue, so the caller must not
// delete it.
TUPEX::IRotamer* CResidue::CreateRotamer(double probability, TUPEX::ResidueType type, float const* chi,
                                         float const* variance, std::uint32_t rotamerClass) try {
    TUPEX::InterfaceCall const call(space);
    // The self energy takes the logarithm of the probability, so zero, negative and undefined
    // values are refused here.
    ORV_REQUIRE(std::isfinite(probability) && probability > 0, kResidueUnit,
               "CreateRotamer on " << IdString() << ": the probability " << probability
                                   << " is not a positive finite number");
    CheckRoomFor(1);
    Chemistry::ChiVector chiVector{};
    Chemistry::ChiVector sigmaVector{};
    // A null chi array gives four undefined angles, as SetRotInfo reads it.
    for (unsigned i = 0; i < 4; ++i) {
        chiVector[i] = chi != nullptr ? chi[i] : QuietNaN();
        // A missing variance array means no spread around the given angles.
        sigmaVector[i] = variance != nullptr ? variance[i] : 0.0;
        // An undefined angle is one the side chain may not have; a given one must be a
        // finite number, and so must its spread.
        if (std::isnan(chiVector[i])) continue;
        ORV_REQUIRE(std::isfinite(chiVector[i]), kResidueUnit,
                   "CreateRotamer on " << IdString() << ": chi" << i + 1 << " is " << chiVector[i]
                                       << ", not a finite angle");
        ORV_REQUIRE(std::isfinite(sigmaVector[i]), kResidueUnit,
                   "CreateRotamer on " << IdString() << ": the spread (variance) of chi" << i + 1 << " is "
                                       << sigmaVector[i] << ", not a finite number");
    }
    auto rotamer = std::make_unique<CResidueRotamer>(ChemResType(type), probability);
    // The constructor leaves the fixed atom set without a cache, so it is pointed at this
    // residue's before the rotamer is added.
    rotamer->fixed.aCache = &cache;
    try {
        rotamer->fsc->Initialize(AtomPosition(Chemistry::AtomId::N), AtomPosition(Chemistry::AtomId::CA),
                                 AtomPosition(Chemistry::AtomId::C), chiVector, sigmaVector, nullptr);
    } catch (char const*) {
        // The side chain refused an angle it needs (name the first one not given), or the
        // backbone it is built from (a client's AddResidue takes any finite atoms).
        int const needed = ChemResType(type).ChiNumber(true);
        for (int i = 0; i < needed && i < 4; ++i)
            ORV_REQUIRE(!std::isnan(chiVector[i]), kResidueUnit,
                       "CreateRotamer on " << IdString() << ": " << ChemResType(type).Name() << " needs chi"
                                           << i + 1 << ", which is undefined (NaN or a null chi array)");
        // Three points that coincide or lie on one line define no plane to count torsions from,
        // which is what isValid is asked about here.
        orv::ChainBuilder const frame(AtomPosition(Chemistry::AtomId::C), AtomPosition(Chemistry::AtomId::N),
                                      AtomPosition(Chemistry::AtomId::CA));
        ORV_REQUIRE(frame.isValid(), kResidueUnit,
                   "CreateRotamer on " << IdString() << ": no side chain can be built on the residue's backbone: "
                                          "its N, CA and C atoms coincide or lie on one line");
        throw;
    }
    rotamer->rotamerClass = rotamerClass;
    // Up to this point the unique_ptr frees the rotamer on a failure; from here on it is handed to
    // the residue.
    CResidueRotamer* const added = rotamer.release();
    AddRotamer(added);
    return added;
} catch (...) {
    TUPEX::CallFailed(space);
}
