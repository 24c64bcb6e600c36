// Atoms: a position with an interned atom type, and the two kinds that carry the
// directions of the hydrogen-bond term: a donor hydrogen with one direction and an
// acceptor oxygen with two. Pair energies and interaction radii are virtual, so every
// caller gets the right term for a pair without knowing the kinds.
#pragma once

#include "FastMatrix.h"
#include "Serialization.h"

namespace Chemistry {

class Substance;
class Hydrogen;
class Oxygen;

class Atom : public orv::ISerializable {
public:
    using Vector = orv::Math::Vector3D;

    class RadiusResolver;
    class PwEnergyCalculator;

    // No type and an undefined position.
    Atom();
    Atom(Substance const* type, Vector const& position);
    // Reads the record after its kind byte.
    explicit Atom(orv::deserlztn_stream& ds);
    virtual ~Atom() = default;
    Atom(Atom const&) = default;
    Atom& operator=(Atom const&) = default;

    // Reads a kind byte and builds the atom, hydrogen or oxygen of the record on the
    // heap (the caller owns it); an unknown kind gives null.
    static Atom* Deserialize(orv::deserlztn_stream& ds);

    // Kind byte, type key, position, end tag; an atom without a type raises.
    void Serialize(orv::serialztn_stream& ss) const override;

    virtual Oxygen* AsOxygen() { return nullptr; }
    virtual Hydrogen* AsHydrogen() { return nullptr; }
    virtual Oxygen const* AsOxygen() const { return nullptr; }
    virtual Hydrogen const* AsHydrogen() const { return nullptr; }

    // Prints the atom's text into a caller's buffer large enough for it; returns its length.
    virtual int Write(char* buffer) const;
    virtual Atom* Clone() const { return new Atom(*this); }

    virtual void Move(orv::Math::SpatialMovement3D const& movement);
    virtual void Rotate(orv::Math::Matrix3x3 const& rotation);
    virtual void Translate(Vector const& shift);

    // Same object, or same type and closer than the tolerance.
    virtual bool isEqual(Atom const& other, double tolerance) const;

    // Copies the position (and directions) at the cursor and advances it.
    virtual void SaveSpatialState(orv::Memory::MStream& ms) const;
    virtual void LoadSpatialState(orv::Memory::MStream& ms);
    virtual unsigned SpatialStateSize() const { return sizeof(Vector); }

    // Atoms farther apart than the sum of their interaction radii do not interact.
    virtual double InteractionRadius() const;
    // The pair energy with another atom.
    virtual double InteractionEnergy(Atom const& other) const;

    Vector position;
    Substance const* type = nullptr;

protected:
    struct BodyOnly {};
    // Reads the type key and the position, leaving the end tag to the kind.
    Atom(orv::deserlztn_stream& ds, BodyOnly);
    void SerializeBody(orv::serialztn_stream& ss, unsigned char kind) const;
    // Text of the charge as "[%+.2f]", or "[ 0.0 ]" for no charge.
    int WriteCharge(char* buffer) const;
    int WritePosition(char* buffer) const;
    static double SquaredDistance(Vector const& a, Vector const& b);
};

// A polar hydrogen with the donor direction: a unit vector from its heavy atom to it.
class Hydrogen : public Atom {
public:
    // The hydrogen type of charge 0 and default radius; undefined position and direction.
    Hydrogen();
    Hydrogen(Substance const* type, Vector const& position, Vector const& direction);
    explicit Hydrogen(orv::deserlztn_stream& ds);

    void Serialize(orv::serialztn_stream& ss) const override;
    Hydrogen* AsHydrogen() override { return this; }
    Hydrogen const* AsHydrogen() const override { return this; }
    int Write(char* buffer) const override;
    Atom* Clone() const override { return new Hydrogen(*this); }
    void Move(orv::Math::SpatialMovement3D const& movement) override;
    void Rotate(orv::Math::Matrix3x3 const& rotation) override;
    bool isEqual(Atom const& other, double tolerance) const override;
    void SaveSpatialState(orv::Memory::MStream& ms) const override;
    void LoadSpatialState(orv::Memory::MStream& ms) override;
    unsigned SpatialStateSize() const override { return 2 * sizeof(Vector); }
    double InteractionRadius() const override;
    // Only hydrogen bonds with oxygens count.
    double InteractionEnergy(Atom const& other) const override;

    Vector direction;
};

// An acceptor oxygen with two unit directions towards where donors are accepted.
class Oxygen : public Atom {
public:
    // The oxygen type of charge 0 and default radius; undefined position and directions.
    Oxygen();
    Oxygen(Substance const* type, Vector const& position, Vector const& first, Vector const& second);
    explicit Oxygen(orv::deserlztn_stream& ds);

    void Serialize(orv::serialztn_stream& ss) const override;
    Oxygen* AsOxygen() override { return this; }
    Oxygen const* AsOxygen() const override { return this; }
    int Write(char* buffer) const override;
    Atom* Clone() const override { return new Oxygen(*this); }
    void Move(orv::Math::SpatialMovement3D const& movement) override;
    void Rotate(orv::Math::Matrix3x3 const& rotation) override;
    bool isEqual(Atom const& other, double tolerance) const override;
    void SaveSpatialState(orv::Memory::MStream& ms) const override;
    void LoadSpatialState(orv::Memory::MStream& ms) override;
    unsigned SpatialStateSize() const override { return 3 * sizeof(Vector); }
    double InteractionRadius() const override;
    // Hydrogen bonds with hydrogens, the van der Waals term with everything else.
    double InteractionEnergy(Atom const& other) const override;

    Vector directions[2];
};

// The interaction radius the collision detection grows atom shapes by.
class Atom::RadiusResolver {
public:
    virtual double ComputeAtomRadius(Atom const* atom) const { return atom->InteractionRadius(); }
    static RadiusResolver const* const Default;

protected:
    ~RadiusResolver() = default;
};

// The energy of an atom pair, handed to every energy routine; the program always uses
// the one process-wide instance.
class Atom::PwEnergyCalculator : public Atom::RadiusResolver {
public:
    virtual double ComputeAtomAtomEnergy(Atom const* a, Atom const* b) const {
        return a->InteractionEnergy(*b);
    }
    static PwEnergyCalculator const* const Default;
};

}  // namespace Chemistry
