/*
 * Implements plain atoms and the hydrogen and oxygen variants, which add one and two hydrogen-bond
 * directions. The variants reuse the base code for substance, position and radius, then handle
 * their directions themselves in storing, moving, comparing and printing. A stored record is a
 * kind byte, the substance, the position, any directions and a closing tag; Deserialize reads the
 * kind byte and picks the constructor that reads the rest. Energies come from a table by squared
 * distance, except between oxygen and hydrogen, where the hydrogen-bond criterion in force
 * decides.
 */
#include "Atoms.h"

#include "CmnDef.h"
#include "Elements.h"
#include "HBond.h"
#include "NumberText.h"
#include "PairEnergy.h"
#include "Substance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace Chemistry {

namespace {

// These bytes open each stored record and select the class in Deserialize, so changing one makes
// existing records unreadable.
constexpr unsigned char kAtomKind = 0;
constexpr unsigned char kHydrogenKind = 1;
constexpr unsigned char kOxygenKind = 8;
constexpr double kReach = 1.333333333;

// NaN marks a vector as not set. Comparisons with NaN are false, so an atom with an undefined
// position equals only itself in isEqual.
Atom::Vector UndefinedVector() {
    double const nan = orv::MakeNaN<double>();
    Atom::Vector v;
    v[0] = v[1] = v[2] = nan;
    return v;
}

Substance const* ReadType(orv::deserlztn_stream& ds) { return Substance::Deserialize(ds); }

// A stored hydrogen-bond direction is a unit vector, or undefined as a whole.
void CheckStoredDirection(Atom::Vector const& d) {
    if (std::isnan(d[0]) && std::isnan(d[1]) && std::isnan(d[2])) return;
    // The negated test also rejects a direction with only some NaN components, since its length is
    // NaN. For example, (0.6, 0.8, 0) has squared length 1 and passes, while (0.6, 0.8, 0.1) has
    // 1.01 and raises.
    double const length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(std::fabs(length2 - 1) <= 1e-6))
        orv::deserlztn_stream::RaiseInvalid("hydrogen-bond direction", "is not a unit vector");
}

// Copies the text into the buffer with its NUL; returns its length.
int Put(char* buffer, std::string const& text) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

// printf's "%<width>.3f" in the "C" locale.
std::string Coordinate(double value, std::size_t width) {
    std::string text = orv::Numbers::Fixed(value, 3);
    // Pads on the left and never cuts: -12.5 at width 8 becomes " -12.500", and a longer number
    // pushes the following columns to the right.
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

int WriteDirection(char* buffer, Atom::Vector const& d) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += ' ';
        text += Coordinate(d[i], 6);
    }
    return Put(buffer, text);
}

// One object serves as both defaults below, as a calculator can also be used as a radius resolver.
constinit Atom::PwEnergyCalculator const g_calculator;

}  // namespace

Atom::RadiusResolver const* const Atom::RadiusResolver::Default = &g_calculator;
Atom::PwEnergyCalculator const* const Atom::PwEnergyCalculator::Default = &g_calculator;

Atom::Atom() : position(UndefinedVector()) {}

Atom::Atom(Substance const* type_, Vector const& position_) : position(position_), type(type_) {}

// Reads neither the kind byte, which Deserialize has already consumed, nor the closing tag, so
// that the variants can read their directions in between.
Atom::Atom(orv::deserlztn_stream& ds, BodyOnly) {
    type = ReadType(ds);
    ds >> position;
}

Atom::Atom(orv::deserlztn_stream& ds) : Atom(ds, BodyOnly{}) { ORV_EXPECT_TAG(ds, "AE", "Atoms"); }

// The caller owns the new atom. An unknown kind gives null with only the kind byte consumed, so
// the stream then stands inside that record.
Atom* Atom::Deserialize(orv::deserlztn_stream& ds) {
    unsigned char kind = 0;
    ds >> kind;
    switch (kind) {
    case kAtomKind: return new Atom(ds);
    case kHydrogenKind: return new Hydrogen(ds);
    case kOxygenKind: return new Oxygen(ds);
    default: return nullptr;
    }
}

// The order of writing must match Deserialize and the BodyOnly constructor. An atom without a type
// cannot be stored because the substance is part of the record.
void Atom::SerializeBody(orv::serialztn_stream& ss, unsigned char kind) const {
    ORV_ASSERT(type != nullptr, "Atoms", "An atom without atom type can not be serialized");
    ss << kind;
    type->Serialize(ss);
    ss << position;
}

void Atom::Serialize(orv::serialztn_stream& ss) const {
    SerializeBody(ss, kAtomKind);
    ss << "AE";
}

int Atom::WriteCharge(char* buffer) const {
    double const charge = type != nullptr ? type->Charge() : 0.0;
    // The fixed text is as wide as a charge with one digit before the point: 0.25 prints as
    // "[+0.25]  ", also nine characters, so the positions after it line up.
    if (charge == 0) return std::sprintf(buffer, "[ 0.0 ]  ");
    std::string text = "[";
    if (!(charge < 0)) text += '+';
    text += orv::Numbers::Fixed(charge, 2);
    text += "]  ";
    return Put(buffer, text);
}

int Atom::WritePosition(char* buffer) const {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += Coordinate(position[i], 8);
        text += ' ';
    }
    return Put(buffer, text);
}

// The buffer must have room for the whole text, as no length is passed. The returned count
// excludes the NUL, which lets each piece start where the last one ended.
int Atom::Write(char* buffer) const {
    char const* symbol = type != nullptr ? type->Element()->symbol : ElementInfo::FromTag(0)->symbol;
    int n = std::sprintf(buffer, "Atom  %2s ", symbol);
    n += WriteCharge(buffer + n);
    return n + WritePosition(buffer + n);
}

void Atom::Move(orv::Math::SpatialMovement3D const& movement) { position = movement.Apply(position); }

void Atom::Rotate(orv::Math::Matrix3x3 const& rotation) { position = rotation * position; }

// Directions are unaffected by a shift, so changing the position is enough for hydrogens and
// oxygens too.
void Atom::Translate(Vector const& shift) { position += shift; }

double Atom::SquaredDistance(Vector const& a, Vector const& b) {
    Vector const d = a - b;
    return Dot(d, d);
}

bool Atom::isEqual(Atom const& other, double tolerance) const {
    if (&other == this) return true;
    // Substances are compared by address. The distance test is strict: with tolerance 0.1, a
    // distance of 0.05 passes (0.0025 < 0.01), and with tolerance 0 an atom equals only itself.
    return type == other.type && SquaredDistance(position, other.position) < tolerance * tolerance;
}

void Atom::SaveSpatialState(orv::Memory::MStream& ms) const { ms.Save(position); }

void Atom::LoadSpatialState(orv::Memory::MStream& ms) { ms.Load(position); }

// The substance's radius is enlarged by about a third, so 1.5 gives about 2.0; an atom without a
// type reaches nowhere.
double Atom::InteractionRadius() const { return type != nullptr ? type->Radius() * kReach : 0.0; }

double Atom::InteractionEnergy(Atom const& other) const {
    // This test must come first, because the element is read through both types below.
    if (type == nullptr || other.type == nullptr) return 0;
    if (type->Element()->tag == 1 || other.type->Element()->tag == 1) return 0;
    // The table takes the squared distance, which saves a square root for each pair.
    return EnergyTable::Item(type, other.type)->Energy(SquaredDistance(position, other.position));
}

// The undefined direction is all NaN, which CheckStoredDirection accepts, so a hydrogen without a
// direction can be stored and read back.
Hydrogen::Hydrogen()
    : Atom(Substance::Make(ElementInfo::H, 0, 0), UndefinedVector()), direction(UndefinedVector()) {}

Hydrogen::Hydrogen(Substance const* type_, Vector const& position_, Vector const& direction_)
    : Atom(type_, position_), direction(direction_) {}

Hydrogen::Hydrogen(orv::deserlztn_stream& ds) : Atom(ds, BodyOnly{}) {
    ds >> direction;
    CheckStoredDirection(direction);
    ORV_EXPECT_TAG(ds, "HE", "Atoms");
}

void Hydrogen::Serialize(orv::serialztn_stream& ss) const {
    SerializeBody(ss, kHydrogenKind);
    ss << direction << "HE";
}

int Hydrogen::Write(char* buffer) const {
    int n = std::sprintf(buffer, "Hydrogen ");
    n += WriteCharge(buffer + n);
    n += WritePosition(buffer + n);
    return n + WriteDirection(buffer + n, direction);
}

void Hydrogen::Move(orv::Math::SpatialMovement3D const& movement) {
    Atom::Move(movement);
    // ApplyToDirection is used instead of Apply because a direction must turn with the movement
    // but not be shifted by it.
    direction = movement.ApplyToDirection(direction);
}

void Hydrogen::Rotate(orv::Math::Matrix3x3 const& rotation) {
    Atom::Rotate(rotation);
    direction = rotation * direction;
}

bool Hydrogen::isEqual(Atom const& other, double tolerance) const {
    if (&other == this) return true;
    // Another kind of atom is never equal, even at the same place; the substance is not compared
    // here.
    Hydrogen const* h = other.AsHydrogen();
    if (h == nullptr) return false;
    double const limit = tolerance * tolerance;
    return SquaredDistance(position, h->position) < limit &&
           SquaredDistance(direction, h->direction) < limit;
}

// LoadSpatialState must read back in this same order, position first.
void Hydrogen::SaveSpatialState(orv::Memory::MStream& ms) const {
    Atom::SaveSpatialState(ms);
    ms.Save(direction);
}

void Hydrogen::LoadSpatialState(orv::Memory::MStream& ms) {
    Atom::LoadSpatialState(ms);
    ms.Load(direction);
}

double Hydrogen::InteractionRadius() const {
    double const radius = Atom::InteractionRadius();
    HBondCriterion const& hb = CurrentHBondCriterion();
    // Taking the larger value means that switching detection on can widen the radius but never
    // shrink it.
    return hb.detect ? std::max<double>(radius, hb.dc[3]) : radius;
}

// A hydrogen contributes energy only with an oxygen, and only while detection is on; every other
// pairing gives 0 without consulting the energy table.
double Hydrogen::InteractionEnergy(Atom const& other) const {
    Oxygen const* oxygen = other.AsOxygen();
    if (oxygen == nullptr || !CurrentHBondCriterion().detect) return 0;
    return GetHBondEnergy(oxygen, this);
}

Oxygen::Oxygen()
    : Atom(Substance::Make(ElementInfo::O, 0, 0), UndefinedVector()),
      directions{UndefinedVector(), UndefinedVector()} {}

Oxygen::Oxygen(Substance const* type_, Vector const& position_, Vector const& first, Vector const& second)
    : Atom(type_, position_), directions{first, second} {}

Oxygen::Oxygen(orv::deserlztn_stream& ds) : Atom(ds, BodyOnly{}) {
    ds >> directions[0] >> directions[1];
    CheckStoredDirection(directions[0]);
    CheckStoredDirection(directions[1]);
    ORV_EXPECT_TAG(ds, "OE", "Atoms");
}

void Oxygen::Serialize(orv::serialztn_stream& ss) const {
    SerializeBody(ss, kOxygenKind);
    ss << directions[0] << directions[1] << "OE";
}

int Oxygen::Write(char* buffer) const {
    int n = std::sprintf(buffer, "Oxygen   ");
    n += WriteCharge(buffer + n);
    n += WritePosition(buffer + n);
    n += WriteDirection(buffer + n, directions[0]);
    return n + WriteDirection(buffer + n, directions[1]);
}

void Oxygen::Move(orv::Math::SpatialMovement3D const& movement) {
    Atom::Move(movement);
    for (Vector& d : directions) d = movement.ApplyToDirection(d);
}

void Oxygen::Rotate(orv::Math::Matrix3x3 const& rotation) {
    Atom::Rotate(rotation);
    for (Vector& d : directions) d = rotation * d;
}

bool Oxygen::isEqual(Atom const& other, double tolerance) const {
    if (&other == this) return true;
    Oxygen const* o = other.AsOxygen();
    if (o == nullptr) return false;
    double const limit = tolerance * tolerance;
    // The two directions are compared in order, so the same pair swapped counts as different.
    return SquaredDistance(position, o->position) < limit &&
           SquaredDistance(directions[0], o->directions[0]) < limit &&
           SquaredDistance(directions[1], o->directions[1]) < limit;
}

void Oxygen::SaveSpatialState(orv::Memory::MStream& ms) const {
    Atom::SaveSpatialState(ms);
    ms.Save(directions[0]);
    ms.Save(directions[1]);
}

void Oxygen::LoadSpatialState(orv::Memory::MStream& ms) {
    Atom::LoadSpatialState(ms);
    ms.Load(directions[0]);
    ms.Load(directions[1]);
}

double Oxygen::InteractionRadius() const {
    double const radius = Atom::InteractionRadius();
    HBondCriterion const& hb = CurrentHBondCriterion();
    return hb.detect ? std::max<double>(radius, hb.dc[2]) : radius;
}

double Oxygen::InteractionEnergy(Atom const& other) const {
    Hydrogen const* hydrogen = other.AsHydrogen();
    // The oxygen goes first here as in Hydrogen::InteractionEnergy, so a pair gives the same
    // energy whichever atom is asked. With detection off, the call falls through to the general
    // rule, which gives 0 for an element with tag 1.
    if (hydrogen != nullptr && CurrentHBondCriterion().detect) return GetHBondEnergy(this, hydrogen);
    return Atom::InteractionEnergy(other);
}

}  // namespace Chemistry
