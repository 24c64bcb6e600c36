/*
 * Fills one conformation of a residue from the records of an alternate location, writes its atoms
 * back as records and compares its side chain with another's. Reading first sets the owner and the
 * fallback to the owner's atoms, because records are checked against the atom already known under
 * their name. Weights found on the way are gathered in two running products, for backbone and side
 * chain, which yield a value only when complete. Writing and comparing leave the conformation
 * unchanged.
 */
#include "ResidueRotamer.h"

#include "CmnDef.h"
#include "NumberText.h"
#include "Elements.h"
#include "InputWarning.h"
#include "RecordAtomName.h"
#include "Residue.h"
#include "Substance.h"
#include "TextStream.h"
#include "UndefinedNumbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace Chemistry {

namespace {

// Atoms whose redefinition moves them farther (squared angstroms) are rejected.
constexpr double kRedefinitionTolerance = 0.001;

double SquaredDistance(Atom::Vector const& a, Atom::Vector const& b) {
    Atom::Vector const d = a - b;
    return Dot(d, d);
}

double SquaredDistance(Atom const& a, Atom const& b) { return SquaredDistance(a.position, b.position); }

bool IsHydrogen(Atom const& atom) { return atom.type != nullptr && atom.type->Element()->tag == 1; }

// The weight given as "a=<number>" in the text behind the columns of an atom line,
// read only inside the text; 0 when there is none.
double WeightFromExtraText(char const* text) {
    // For the text [a= 0.5] the number is read from the fourth character on and gives 0.5, while
    // [a=] ends too early and gives 0.
    char const* field = std::strstr(text, "a=");
    if (field == nullptr) return 0;
    // One character after the equals sign is skipped.
    if (static_cast<std::size_t>(field - text) + 3 > std::strlen(text)) return 0;
    // As far as the text after it reads as a number, in every locale.
    return static_cast<float>(orv::Numbers::LeadingReal(field + 3));
}

}  // namespace

void ResidueRotamer::WCData::Reset(std::uint8_t expectedCount) {
    count = 0;
    expected = expectedCount;
    product = 1.0;
}

ResidueRotamer::WCData& ResidueRotamer::WCData::operator<<(double weight) {
    ++count;
    product *= weight;
    return *this;
}

ResidueRotamer::WCData& ResidueRotamer::WCData::operator+=(WCData const& other) {
    // The expected count stays that of the left side, so weights shared from the blank location
    // can complete it.
    count = static_cast<std::uint8_t>(count + other.count);
    product *= other.product;
    return *this;
}

ResidueRotamer::WCData::operator float() const {
    // A geometric mean, given only when the count matches the expected one: 0.5, 0.5, 1 and 1
    // multiply to 0.25, whose fourth root is about 0.71. With three weights of four, or with none,
    // the result is NaN.
    if (count != 0 && count == expected && product > 0)
        return static_cast<float>(std::pow(product, 1.0 / count));
    return orv::MakeNaN<float>();
}

ResidueRotamer::ResidueRotamer(pdbData::RESIDUE::AltLocation const* location, Residue* owner_) {
    if (location != nullptr) Init(*location, owner_, nullptr);
}

void ResidueRotamer::Init(char location, ResidueType residueType, Residue* owner_) {
    altLoc = location;
    type = residueType;
    owner = owner_;
    atomMap.parent = owner != nullptr ? &owner->atomMap : nullptr;
    OnAtomsChange();
}

std::uint16_t ResidueRotamer::Init(pdbData::RESIDUE::AltLocation const& location, Residue* owner_,
                                    ICustomAtomsFilter const* filter) {
    owner = owner_;
    altLoc = location.altLoc;
    type = ResidueType(location.resName, false);
    std::memcpy(inputName, location.resName, sizeof inputName);
    bbWeights.Reset(4);
    bool const known = type.Code >= 0 && type.Code < ResidueType::NumberOfTypes;
    // An unknown type expects no side-chain weights, and as a count of zero yields NaN too, its
    // side-chain weight is NaN in any case.
    scWeights.Reset(static_cast<std::uint8_t>(known ? type.HavyAtomsNumber() : 0));
    atomMap.parent = owner != nullptr ? &owner->atomMap : nullptr;

    for (pdbData::ATOM const* record : location.atoms) {
        AtomId name;
        try {
            name = HeldAtomName(*record).data();
        } catch (char const*) {
            // An atom whose name the model cannot hold (a nucleotide's [ O1P], a patched
            // serine's phosphate) is of no amino acid and is left out, while a field that
            // names no atom at all in an amino acid stops the build.
            if (known && !IsOneWordName(*record)) throw;
            continue;
        }
        // No atom exists yet, so the filter gets null here and has to decide by the name alone.
        if (filter != nullptr && !filter->AtomIsEligable(name, nullptr)) continue;
        Atom::Vector position;
        position[0] = record->x;
        position[1] = record->y;
        position[2] = record->z;
        // The look-up reaches the residue's atoms as well, so a conformation cannot move a shared
        // atom: the position already held stands, and a later one more than about 0.03 A away is
        // dropped.
        if (Atom const* existing = atomMap.resolve(name);
            existing != nullptr && SquaredDistance(existing->position, position) > kRedefinitionTolerance) {
            orv::TextStream warning;
            warning << "\nWarning: " << record->origin.Text()
                    << ": Inconsistent redefinition of the ATOM. The following line will be ignored:\n"
                    << *record << "\n";
            PrintInputWarning(warning.str());
            continue;
        }
        ElementInfo const* element = RecordElement(*record);
        Atom& atom = atomMap[name];
        atom.type = Substance::Make(element, 0, -1);
        atom.position = position;
        // Hydrogens are placed but add no weight, because the expected counts are of heavy atoms.
        if (element->tag == 1) continue;
        double const weight = WeightFromExtraText(record->extraText);
        // A missing or zero weight is not counted, which leaves the count short and the whole mean
        // NaN.
        if (weight > 0) (name.isAnyOfBackbone() ? bbWeights : scWeights) << weight;
    }
    OnAtomsChange();
    return static_cast<std::uint16_t>(atomMap.size());
}

// The atom may belong to the residue rather than to this conformation, since its name is resolved
// through the parent; Residue::ConvertToPDB depends on this for the shared atoms.
bool ResidueRotamer::ConvertToPDB(AtomMap::const_iterator atom, pdbData::ATOM* record) const {
    // Without an owner there is no residue position to write.
    if (owner == nullptr || atomMap.resolve(atom->first) == nullptr) return false;
    std::memcpy(record->name, atom->first.Text(), 5);
    record->res_pos = owner->pdbPos;
    record->x = static_cast<float>(atom->second.position[0]);
    record->y = static_cast<float>(atom->second.position[1]);
    record->z = static_cast<float>(atom->second.position[2]);
    record->occupancy = record->tempFactor = orv::MakeNaN<float>();
    record->charge[0] = '\0';
    char const* symbol = atom->second.type != nullptr ? atom->second.type->Element()->symbol : "";
    std::snprintf(record->element, sizeof record->element, "%s", symbol);
    // Element symbols stand in upper case in PDB files ("HG", not "Hg").
    for (char& c : record->element) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    record->altLoc = altLoc;
    // A residue the model cannot type keeps the name it was read with.
    bool const typed = type.Code != ResidueType::Unknown || inputName[0] == '\0';
    std::snprintf(record->resName, sizeof record->resName, "%s", typed ? type.Name() : inputName);
    std::memset(record->extraText, 0, sizeof record->extraText);
    return true;
}

std::uint8_t ResidueRotamer::RMSD(double& out, ResidueRotamer const& other, bool flip,
                                  bool flipAmides) const {
    bool const symmetric = type.isSymmetric(!flip);
    bool const amide = flipAmides && (type.Code == ResidueType::ASN || type.Code == ResidueType::GLN ||
                                      type.Code == ResidueType::HIS);
    double sum = 0, sameSum = 0, flippedSum = 0;
    unsigned pairs = 0;
    for (auto const& [name, atom] : atomMap) {
        if (IsHydrogen(atom) || name.isAnyOfBackbone() || name == AtomId::CB) continue;
        if (symmetric) {
            AtomId const& partner = type.FlipAtomId(name, flip);
            Atom const* same = other.Find(name);
            if (partner == name) {
                if (same == nullptr) continue;
                sum += SquaredDistance(atom, *same);
                ++pairs;
                continue;
            }
            Atom const* swapped = other.Find(partner);
            // An atom lacking either counterpart is left out of both sums, so that they cover the
            // same pairs and can be compared.
            if (same == nullptr || swapped == nullptr) continue;
            sameSum += SquaredDistance(atom, *same);
            flippedSum += SquaredDistance(atom, *swapped);
            ++pairs;
        } else {
            // ASN, GLN and HIS get no choice of the better fit here: with flipAmides set, the
            // flipped partner is the one compared.
            Atom const* match = other.Find(amide ? type.FlipAtomId(name, true) : name);
            if (match == nullptr) continue;
            sum += SquaredDistance(atom, *match);
            ++pairs;
        }
    }
    if (pairs == 0) {
        out = orv::MakeNaN<double>();
        return 0;
    }
    // The swap is taken for the whole side chain at once, not atom by atom: with a sum of 1, a
    // sameSum of 8 and a flippedSum of 2 over three pairs, the result is the root of 3/3, which is
    // 1.
    if (symmetric) sum += std::min(sameSum, flippedSum);
    out = std::sqrt(sum / pairs);
    return static_cast<std::uint8_t>(pairs);
}

}  // namespace Chemistry
