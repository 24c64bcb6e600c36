// The type of an amino-acid residue: one of the 20 standard amino acids plus a variant
// byte for histidine protonation and phosphorylation, with the per-type tables of names,
// side-chain sizes, chi-defining atoms and the symmetry of each chi under a half turn.
#pragma once

#include "AtomID.h"

namespace Chemistry {

class ResidueType {
public:
    static constexpr int NumberOfTypes = 20;

    static constexpr signed char Unknown = -1;
    static constexpr signed char ARG = 0, ASN = 1, ASP = 2, CYS = 3, GLN = 4, GLU = 5, HIS = 6,
                                 ILE = 7, LEU = 8, LYS = 9, MET = 10, PHE = 11, PRO = 12,
                                 SER = 13, THR = 14, TRP = 15, TYR = 16, VAL = 17, ALA = 18,
                                 GLY = 19;

    // Variant byte: histidine protons, and the phosphate of SER, THR and TYR.
    static constexpr unsigned char ProtonOnND1 = 4, ProtonOnNE2 = 5, ProtonsOnBoth = 8;
    static constexpr unsigned char Phosphorylated = 0x10;

    // The one-letter codes in code order.
    static constexpr char LettersSequence[] = "RNDCQEHILKMFPSTWYVAG";

    signed char Code;
    unsigned char Variant;

    constexpr ResidueType() : Code(Unknown), Variant(0) {}
    // Takes the low byte of the code and the variant unchanged, without any check.
    constexpr ResidueType(int code, char variant)
        : Code(static_cast<signed char>(code)), Variant(static_cast<unsigned char>(variant)) {}
    // From a three-letter name (trailing blanks ignored) or one of the variant names
    // CYX, HSD, HID, HSE, HIE, HSP, HIP, SEP, THP, TYP, or one of the names force fields
    // give protonation states whose heavy atoms are the amino acid's own: ASH (ASP), GLH
    // (GLU), LYN and LSN (LYS), CYM (CYS), each with variant 0. An unknown name gives
    // the unknown type, or raises the error text when the type must exist; a null name
    // raises "Null pointer argument".
    ResidueType(char const* name, bool mustExist);

    ResidueType& operator=(int code);
    ResidueType& operator++();
    ResidueType operator++(int);

    // From a one-letter code of either case, variant 0.
    static ResidueType FromLetter(char letter, bool mustExist);
    // Prints the 20 names, ARG to GLY, each with the given printf format.
    static void PrintBasicNames(char const* format);

    // Three-letter name, variants included ("HSD", "SEP" ...); three blanks when unknown.
    char const* Name() const;
    // On a type that is no amino acid (made from another name, as "HOH", or with a code
    // outside 0 to 19) the chi counts are 0, and the calls that read the type's table
    // (Letter, HavyAtomsNumber, MainChainAtomNames, FlippingFactor, SubstractChiAngles and
    // SquareDistance) raise an error text naming the call and the type's code.
    char Letter() const;
    // Chi angles; the full count includes the chi turning a hydroxyl hydrogen.
    int ChiNumber(bool full) const;
    // Chi angles defined by heavy atoms: the count of rotamer-library records.
    int ChiNumberRLE() const;
    // Side-chain heavy atoms, the phosphate included.
    int HavyAtomsNumber() const;
    // Number of the hydroxyl chi (TYR 3, SER and THR 2, else 0), zero-based on request.
    int HydroxylChi(bool zeroBased) const;
    bool isPhosphorylated() const { return (Variant & Phosphorylated) != 0; }
    // Whether some chi has a period of 180 degrees; the amide and imidazole groups of
    // ASN, GLN and HIS count only when not strict.
    bool isSymmetric(bool strict) const;
    // CB, then the atom each chi places, as four-character texts; null-terminated.
    char const* const* MainChainAtomNames(short* count) const;

    // Symmetry of chi `chi` (0 for chi1): 0 no such chi, 1 period of 360 degrees,
    // 2 period of 180 degrees (pseudo-symmetric groups only when not strict).
    unsigned char FlippingFactor(unsigned char chi, bool strict) const;
    // The name an atom takes when the symmetric chis turn by half a turn.
    AtomId const& FlipAtomId(AtomId const& id, bool allowPseudoSymmetry) const;

    // An angle is undefined when it is NaN, infinite or marked undefined, and so is a
    // pair whose difference is so large that taking a turn off it leaves it unchanged
    // (as 1e30 in either precision): it holds no angle. The arrays hold ChiNumber(true)
    // angles (at most 4); a null array where the type has chis raises "Null pointer
    // argument", and a refused call leaves `out` as it was.
    // a - b per chi (radians), each wrapped to the chi's period; stops at the first
    // undefined angle, filling the rest with NaN. Returns the chis computed.
    signed char SubstractChiAngles(float* out, float const* a, float const* b, bool strict) const;
    signed char SubstractChiAngles(double* out, double const* a, double const* b, bool strict) const;
    // Squared chi distance in degrees, weighted 9, 8, 7, 6 for chi1 to chi4; stops at
    // the first undefined angle. Returns the chis summed.
    signed char SquareDistance(float& out, float const* a, float const* b, bool strict) const;
    signed char SquareDistance(double& out, double const* a, double const* b, bool strict) const;
};

static_assert(sizeof(ResidueType) == 2);

}  // namespace Chemistry
