/*
 * Matches a side chain taken from a structure against rotamer library records and turns the winner
 * into output records. Approximate runs the whole path: it reads the library entries of the
 * residue type, derives further records from each, and picks one either through FindBFR::via_Dihe
 * or by building a model per candidate and taking the lowest StandardRMSD. The winner's chi angles
 * are then replaced by those ComputeCrystalDihedrals measures on the input, and the result is
 * expanded. An undefined angle travels between these functions as a NaN, so it has to be tested
 * with orv::isNaN and not compared.
 */
#include "SideChainFitting.h"

#include "AtomID.h"
#include "CmnDef.h"
#include "Elements.h"
#include "FlexibleSC.h"
#include "Residue.h"
#include "ResidueRotamer.h"
#include "Substance.h"
#include "UndefinedNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>

namespace {

char const* const kUnit = "TupexEx";

using Chemistry::ResidueType;

// Library entries a fit may use, and records derived from them.
constexpr std::size_t kLibraryEntries = 300;
// Has to stay below 65536, because Approximate narrows the number of derived records to unsigned
// short when it calls via_Dihe.
constexpr std::size_t kDerivedRecords = 20000;
// A residue's library read returns an unsigned 16-bit count: an array of this size
// holds any read whole, so the count can be tested before anything is used.
constexpr std::size_t kLibraryReadCapacity = 65536;

// A float with every bit set is a NaN in IEEE format, which is what the orv::isNaN tests in this
// file detect.
float AllOnes() {
    float value;
    std::memset(&value, 0xFF, sizeof value);
    return value;
}

// An atom without a type or an element counts as not hydrogen, so Compared does not drop it on
// that ground.
bool isHydrogen(Chemistry::Atom const& atom) {
    return atom.type != nullptr && atom.type->Element() != nullptr &&
           atom.type->Element()->tag == 1;
}

// Side-chain atoms beyond CB that take part in an RMSD.
bool Compared(Chemistry::AtomId const& id, Chemistry::Atom const& atom) {
    // CB lies on the axis of chi1, so no chi angle moves it and it says nothing about how well the
    // angles fit.
    return !isHydrogen(atom) && !(id == Chemistry::AtomId::CB) && !id.isAnyOfBackbone();
}

// Left squared so that StandardRMSD can sum over atoms and take a single root at the end.
double SquaredDistance(Chemistry::Atom const* a, Chemistry::Atom const* b) {
    double sum = 0;
    for (unsigned k = 0; k < 3; ++k) {
        double const d = a->position[k] - b->position[k];
        sum += d * d;
    }
    return sum;
}

void PrintIncompleteWarning(Chemistry::ResidueRotamer const* sc) {
    orv::Color::Scope const colour(163);
    std::ostream& out = orv::ConsoleOut();
    out << "\nWarning! Unable to find a best-fit rotamer for incomplite sidechain at ";
    if (sc->owner != nullptr) out << sc->owner->pdbPos;
    out << "\n";
}

}  // namespace

// `chi` needs room for four floats. The result counts the defined angles wherever they stand: with
// chi1 and chi3 known and chi2 missing it is 2, and chi[1] keeps its NaN.
int ComputeCrystalDihedrals(Chemistry::ResidueRotamer const* sc, float* chi, bool radians) {
    for (int c = 0; c < 4; ++c) chi[c] = AllOnes();
    ORV_ASSERT_AS(sc->type.Code != Chemistry::ResidueType::ALA,
                  "sc->type.Code != Chemistry::ResidueType::ALA", kUnit,
                  "ALA does not have chi angles");
    ORV_ASSERT_AS(sc->type.Code != Chemistry::ResidueType::GLY,
                  "sc->type.Code != Chemistry::ResidueType::GLY", kUnit,
                  "GLY does not have chi angles");
    // C-N-CA-CB first, then chi1 onward.
    float angles[5];
    sc->ComputeChiAngles_NEW(angles);
    int defined = 0;
    for (int c = 0; c < 4; ++c) {
        float const angle = angles[c + 1];
        if (orv::isNaN(angle)) continue;
        // For example, -1.0472 radians is stored as about -60 degrees.
        chi[c] = radians ? angle : angle * 57.29578f;
        ++defined;
    }
    return defined;
}

// Scans the records in order and keeps the smallest squared chi distance. The records' angles are
// used as they stand, so `radians` must select the unit they are stored in; Approximate passes
// false for degrees.
int FindBFR::via_Dihe(Chemistry::ResidueRotamer const* sc, TUPEX::ResRotInfo const* rri,
                      unsigned short count, bool radians) {
    float Chi[4];
    int const defined = ComputeCrystalDihedrals(sc, Chi, radians);
    ResidueType const aa_type = sc->type;
    if (defined < aa_type.ChiNumber(false)) {
        PrintIncompleteWarning(sc);
        return -1;
    }
    float best = 1e10f;
    int bestIndex = -1;
    for (unsigned short i = 0; i < count; ++i) {
        if (rri[i].type.Code != aa_type.Code) continue;
        float d2 = 0;
        ORV_ASSERT_AS(aa_type.SquareDistance(d2, Chi, rri[i].chi, true),
                      "aa_type.SquareDistance( d2, Chi, rri[i].chi, true )", kUnit,
                      "Unable to compute chi distance. Input Chi might be NaN");
        // Another variant of the same residue type may match but is held back by 0.1%: a squared
        // distance of 100 counts as 100.1, so an equally near record of the right variant wins.
        if (rri[i].type.Variant != aa_type.Variant) d2 *= 1.001f;
        // The strict comparison keeps the earlier of two equal records, and a NaN distance is
        // never taken.
        if (d2 < best) {
            best = d2;
            bestIndex = i;
        }
    }
    return bestIndex;
}

// Builds a fresh side chain on the input's own backbone atoms, so the deviation comes from the
// side chain and not from a superposition. N, CA and C must therefore be present.
double StandardRMSD(Chemistry::ResidueRotamer const* sc, float const* chi, bool radians) {
    std::unique_ptr<Chemistry::FlexibleSideChain> model(
        Chemistry::FlexibleSideChain::CreateNew(sc->type));

    Chemistry::ChiVector angles;
    Chemistry::ChiVector spreads;
    for (unsigned c = 0; c < 4; ++c) {
        angles[c] = chi[c];
        spreads[c] = 0;
    }
    // The hydroxyl proton does not move heavy atoms: an unknown one is taken as 0.
    int const hydroxyl = sc->type.HydroxylChi(false);
    // HydroxylChi counts from 1 and gives 0 for none, so a result of 2 refers to angles[1]. Zero
    // is the same angle in both units, so this can precede the conversion.
    if (hydroxyl != 0 && orv::isNaN(angles[hydroxyl - 1])) angles[hydroxyl - 1] = 0;
    if (radians)
        for (unsigned c = 0; c < 4; ++c) angles[c] *= 57.29577951308232;

    Chemistry::BackbonePointers const& bb = sc->backbone;
    ORV_ASSERT_AS(bb.N != nullptr && bb.CA != nullptr && bb.C != nullptr,
                  "bb.N != NULL && bb.CA != NULL && bb.C != NULL", kUnit, "Incomplete backbone");
    model->Initialize(bb.N->position, bb.CA->position, bb.C->position, angles, spreads, nullptr);
    model->BuildConformation(-1);

    // The owner's atoms go in first and the rotamer's own second, so where both hold the same
    // identifier the rotamer's atom replaces the owner's.
    NamedAtoms input;
    if (sc->owner != nullptr)
        for (auto const& [id, atom] : sc->owner->atomMap)
            if (Compared(id, atom)) input[id] = &atom;
    for (auto const& [id, atom] : sc->atomMap)
        if (Compared(id, atom)) input[id] = &atom;

    // These pointers are borrowed from `model`, which has to live until the comparison below is
    // done.
    NamedAtoms built;
    for (auto const* atoms : {&model->FixedAtoms(), &model->LevelAtoms()})
        for (auto const& [id, atom] : *atoms)
            if (atom != nullptr && Compared(id, *atom)) built[id] = atom;

    return StandardRMSD(sc->type, input, built, false);
}

// Atoms found in one set alone are left out of both the sum and the count. Symmetric pairs are
// swapped together, never one by one: with a common sum of 0.6, a direct sum of 4 and a swapped
// sum of 0.2 over 4 atoms, the result is sqrt(0.8 / 4), about 0.45.
double StandardRMSD(Chemistry::ResidueType type, NamedAtoms const& first, NamedAtoms const& second,
                    bool widen) {
    bool const symmetric = type.isSymmetric(!widen);
    NamedAtoms const& smaller = first.size() <= second.size() ? first : second;
    NamedAtoms const& other = &smaller == &first ? second : first;
    double common = 0, direct = 0, swapped = 0;
    unsigned count = 0;
    for (auto const& [id, atom] : smaller) {
        auto const same = other.find(id);
        if (same == other.end()) continue;
        if (symmetric) {
            Chemistry::AtomId const& partner = type.FlipAtomId(id, false);
            if (!(partner == id)) {
                auto const swap = other.find(partner);
                // An atom whose partner is absent is skipped before either sum grows, so `direct`
                // and `swapped` cover the same atoms and can be compared.
                if (swap == other.end()) continue;
                direct += SquaredDistance(atom, same->second);
                swapped += SquaredDistance(atom, swap->second);
                ++count;
                continue;
            }
        }
        common += SquaredDistance(atom, same->second);
        ++count;
    }
    // Without a shared atom there is no deviation to give; the NaN also loses the `<` test in
    // Approximate, so such a candidate is not chosen.
    if (count == 0) return std::numeric_limits<double>::quiet_NaN();
    if (symmetric) common += std::min(direct, swapped);
    return std::sqrt(common / count);
}

unsigned short Approximate(TUPEX::ResRotInfo* out, TUPEX::IResidue const* residue,
                           Chemistry::ResidueRotamer const* sc, bool enumerate, bool flips,
                           bool byRMSD, char maxDev) {
    std::unique_ptr<TUPEX::RotLibEntry[]> rle(new TUPEX::RotLibEntry[kLibraryReadCapacity]);
    unsigned short const count = residue->ReadRotamerLibrary(rle.get(), sc->type, -2.0f);
    // The read itself fits the larger buffer, so this limits how many entries are used: 299 pass,
    // 300 do not.
    ORV_ASSERT_AS(count < kLibraryEntries, "count < SIZEOF_ARRAY(rle)", kUnit,
                  "Buffer overflow: too many rotamers in rotamer library");

    std::unique_ptr<TUPEX::ResRotInfo[]> rri(new TUPEX::ResRotInfo[kDerivedRecords]);
    std::size_t derived = 0;
    for (unsigned short k = 0; k < count; ++k) {
        TUPEX::ResRotInfo base;
        // The bytes are copied here by the size of one record type and further down, in the other
        // direction, by the size of the other, so both types must keep the same size and layout.
        std::memcpy(&base, &rle[k], sizeof base);
        // Each entry's records are appended behind those of the entries before it, and the room
        // passed on shrinks by the same amount.
        derived += DeriveSubrotamers(rri.get() + derived, kDerivedRecords - derived, base,
                                     static_cast<unsigned char>(maxDev), nullptr, nullptr);
    }

    int best = -1;
    if (byRMSD) {
        double bestRMSD = 1e10;
        for (std::size_t i = 0; i < derived; ++i) {
            if (rri[i].type.Code != sc->type.Code) continue;
            double rmsd = StandardRMSD(sc, rri[i].chi, false);
            if (rri[i].type.Variant != sc->type.Variant) rmsd *= 1.001;
            if (rmsd < bestRMSD) {
                bestRMSD = rmsd;
                best = static_cast<int>(i);
            }
        }
    } else {
        best = FindBFR::via_Dihe(sc, rri.get(), static_cast<unsigned short>(derived), false);
    }

    TUPEX::ResRotInfo fitted;
    if (best >= 0) {
        fitted = rri[best];
    } else {
        float const zeros[4] = {0, 0, 0, 0};
        TUPEX::SetRotInfo(&fitted, -1.0, TUPEX::ResidueType(-1, 0), nullptr, zeros, 0);
        for (float& angle : fitted.chi) angle = AllOnes();
    }
    // From here the library record supplies its other fields only; its chi angles are overwritten
    // with the measured ones, in degrees.
    int const defined = ComputeCrystalDihedrals(sc, fitted.chi, false);
    if (defined < sc->type.ChiNumber(false)) return 0;
    // Nothing of the library fits: there is no rotamer type to expand.
    if (best < 0) return 0;

    TUPEX::RotLibEntry entry;
    std::memcpy(&entry, &fitted, sizeof entry);
    return TUPEX::MakeRotamersInfo(out, entry, enumerate, flips, false);
}
