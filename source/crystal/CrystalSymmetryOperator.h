// One crystal-closure movement: the rigid movement that carries the molecule onto one of
// its copies in the crystal, kept as packed rotation angles and a Cartesian translation,
// with the quality of the packing, the lattice shift that produced it and a tag of origin.
#pragma once

#include <cstdint>

namespace Chemistry {

struct CrystalSymmetryOperator {
    // Longest line that Write produces, with its NUL.
    static constexpr int kLineCapacity = 146;

    // The largest translation along an axis, in Angstrom, that an operator of a file may
    // have. An atom within the PDB coordinate columns (-999.999 to 9999.999 on each axis)
    // lies less than 17321 A from the origin, and so does its image under any rotation:
    // only a translation from -18321 to 27321 A along each axis can bring the image of
    // such an atom back within the columns, near the structure. A larger one puts every
    // image out of reach, and numbers far larger still would swamp the precision of the
    // movement chain that walks the images one after the other.
    static constexpr double kLargestTranslation = 30000;

    double angles[3];       // packed rotation, degrees
    double translation[3];  // Cartesian, applied after the rotation
    struct {
        double ortho;  // orthogonality error of the packed matrix
        double pack;   // packing error of that matrix
    } error;
    std::int8_t shift[3];  // lattice shift along a, b, c: -1, 0, +1 (2: unreadable)
    char tag;              // "#" when computed from a crystal cell

    // Fills the operator from one symmetry-operator line: a tag character, six numbers,
    // optionally "[a:b:c" shift characters and "ortho =" / "packing =" figures. Returns
    // 0 for a null text, else 1; a missing or non-finite number raises an error text.
    int Read(char const* line);

    // Writes the operator's line, without a tag, into `buffer` (kLineCapacity characters);
    // returns its length.
    int Write(char* buffer) const;

    // Sets hold one operator per movement: the angles, then the translation decide,
    // compared exactly.
    friend bool operator<(CrystalSymmetryOperator const& a, CrystalSymmetryOperator const& b);
};

}  // namespace Chemistry
