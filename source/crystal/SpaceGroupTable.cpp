/*
 * Holds the symmetry operators of the space groups as coordinate triplets in text and expands them
 * into a table of fractional movements keyed by group name. Each definition pairs a list of
 * representatives with the centring vectors of its lattice, and many definitions share one list.
 * Registration parses the text, stores the representatives and then adds one shifted copy of them
 * per centring vector. The order of the text thus fixes the order of the operators that a lookup
 * hands out.
 */
#include "SpaceGroupTable.h"

#include <array>
#include <string_view>

#include "SymmetryTriplet.h"

namespace {

using Chemistry::SymmetryTriplet;

// Lattice centrings: the translations (in twelfths of the cell edges) that follow the
// representatives of a group, each applied to all of them in turn.
using Centring = std::array<std::array<int, 3>, 3>;
// Room for three vectors, as many as the F lattice needs; `count` says how many are in use. The
// unused ones are zero and must not be applied, since they would repeat the representatives.
struct CentringVectors {
    std::size_t count;
    Centring vectors;
};
// With a count of 0 the copying loop does not run, and the group consists of its representatives
// alone.
constexpr CentringVectors kPrimitive{0, {}};
// Six twelfths are half an edge, so this is (0, 1/2, 1/2). Twelfths hold the halves, thirds,
// quarters and sixths of this table as whole numbers.
constexpr CentringVectors kA{1, {{{0, 6, 6}}}};
constexpr CentringVectors kB{1, {{{6, 0, 6}}}};
constexpr CentringVectors kC{1, {{{6, 6, 0}}}};
// The body centre (1/2, 1/2, 1/2): it doubles the group, so "I 2 3" has 12 + 12 = 24 operators.
constexpr CentringVectors kI{1, {{{6, 6, 6}}}};
// The three face centres, which make four times the representatives: "F 4 3 2" grows from 24 to 96
// operators.
constexpr CentringVectors kF{3, {{{0, 6, 6}, {6, 0, 6}, {6, 6, 0}}}};
// (2/3, 1/3, 1/3) and (1/3, 2/3, 2/3), the rhombohedral lattice on hexagonal axes. The second is
// twice the first less whole cells: 16, 8, 8 becomes 4, 8, 8. "H 3" thus has 3 * 3 = 9 operators.
constexpr CentringVectors kH{2, {{{8, 4, 4}, {4, 8, 8}}}};

// How the translations of the centred copies are written: reduced into one cell, or as
// the plain sums of the representative and the centring vector.
enum class CentredTranslation { Reduced, PlainSum };

// One row of the tables below. A row that gives no fourth value gets reduced translations.
struct GroupDefinition {
    // The key of the table. Spellings are not unified, so a group known by two names, such as "P
    // 21" and "P 1 21 1", needs a row for each.
    char const* name;
    char const* representatives;  // coordinate triplets separated by ";"
    CentringVectors centring;
    CentredTranslation centred = CentredTranslation::Reduced;
};

// Representatives shared by several groups (general positions in the standard settings).
constexpr char const* kP1 = "x,y,z";
// A half turn about b: y stays while x and z change sign.
constexpr char const* kTwofoldB = "x,y,z; -x,y,-z";
// A half turn about b with a rise of half a cell; done twice it gives y + 1, a pure lattice step.
constexpr char const* kScrewB = "x,y,z; -x,y+1/2,-z";
// The same half turn with c as the axis, for the settings whose unique axis is c.
constexpr char const* kTwofoldC = "x,y,z; -x,-y,z";
constexpr char const* kScrewC = "x,y,z; -x,-y,z+1/2";
// Half turns about c, b and a. Any two of them combine to the third, so leaving one out would
// break the group.
constexpr char const* kP222 = "x,y,z; -x,-y,z; -x,y,-z; x,-y,-z";
// The half turn about b sits at height z = 1/4, the point that -z+1/2 leaves in place.
constexpr char const* kP2221 = "x,y,z; -x,-y,z+1/2; -x,y,-z+1/2; x,-y,-z";
// Three screw axes that do not meet: the one along c passes through x = 1/4, y = 0, the one along
// b through x = 0, z = 1/4.
constexpr char const* kP212121 = "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z";
// The triplet -y,x,z is a quarter turn about c: (1, 0, 0) goes to (0, 1, 0), and a second turn
// gives -x,-y,z.
constexpr char const* kP4 = "x,y,z; -x,-y,z; -y,x,z; y,-x,z";
// The four turns about c, then four half turns about axes across it: b, a and the two diagonals.
constexpr char const* kP422 = "x,y,z; -x,-y,z; -y,x,z; y,-x,z; -x,y,-z; x,-y,-z; y,x,-z; -y,-x,-z";
// The rotations of kP422 in the same order. The halves move the quarter turn's axis to x = 0, y =
// 1/2, the point that -y+1/2,x+1/2 leaves in place.
constexpr char const* kP4212 =
    "x,y,z; -x,-y,z; -y+1/2,x+1/2,z; y+1/2,-x+1/2,z; -x+1/2,y+1/2,-z; x+1/2,-y+1/2,-z; y,x,-z; "
    "-y,-x,-z";
// Third turns on hexagonal axes: (1, 0) goes to (0, 1), then to (-1, -1), then back. In fractional
// coordinates these matrices are not orthogonal; they become rotations only through a cell with a
// = b and gamma = 120, and with another cell the orthogonality check of the packed matrix is there
// to refuse them.
constexpr char const* kP3 = "x,y,z; -y,x-y,z; -x+y,-x,z";
// The three turns of kP3 followed by three half turns about axes in the a-b plane, which reverse
// z.
constexpr char const* kP321 = "x,y,z; -y,x-y,z; -x+y,-x,z; y,x,-z; x-y,-y,-z; -x,-x+y,-z";
// The four operators of kP222, then the same sign patterns with the axes cycled to z,x,y and
// y,z,x, which are third turns about the body diagonals: 12 in all.
constexpr char const* kP23 =
    "x,y,z; -x,-y,z; -x,y,-z; x,-y,-z; z,x,y; z,-x,-y; -z,-x,y; -z,x,-y; y,z,x; -y,z,-x; "
    "y,-z,-x; -y,-z,x";
// The rotations of kP23 in the same order, with half-cell steps; the first four triplets are those
// of kP212121.
constexpr char const* kP213 =
    "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z; z,x,y; z+1/2,-x+1/2,-y; "
    "-z+1/2,-x,y+1/2; -z,x+1/2,-y+1/2; y,z,x; -y,z+1/2,-x+1/2; y+1/2,-z+1/2,-x; -y+1/2,-z,x+1/2";
// The 12 operators of kP23, then 12 that swap two axes, among them the quarter turns: 24 in all.
constexpr char const* kP432 =
    "x,y,z; -x,-y,z; -x,y,-z; x,-y,-z; z,x,y; z,-x,-y; -z,-x,y; -z,x,-y; y,z,x; -y,z,-x; "
    "y,-z,-x; -y,-z,x; y,x,-z; -y,-x,-z; y,-x,z; -y,x,z; x,z,-y; -x,z,y; -x,-z,-y; x,-z,y; "
    "z,y,-x; z,-y,x; -z,y,x; -z,-y,-x";
constexpr char const* kP4132 =
    "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z; z,x,y; z+1/2,-x+1/2,-y; "
    "-z+1/2,-x,y+1/2; -z,x+1/2,-y+1/2; y,z,x; -y,z+1/2,-x+1/2; y+1/2,-z+1/2,-x; -y+1/2,-z,x+1/2; "
    "y+3/4,x+1/4,-z+1/4; -y+3/4,-x+3/4,-z+3/4; y+1/4,-x+1/4,z+3/4; -y+1/4,x+3/4,z+1/4; "
    "x+3/4,z+1/4,-y+1/4; -x+1/4,z+3/4,y+1/4; -x+3/4,-z+3/4,-y+3/4; x+1/4,-z+1/4,y+3/4; "
    "z+3/4,y+1/4,-x+1/4; z+1/4,-y+1/4,x+3/4; -z+1/4,y+3/4,x+1/4; -z+3/4,-y+3/4,-x+3/4";

// Groups of A, B, C, F and I lattices.
constexpr GroupDefinition kCentredGroups[] = {
    {"A 1", kP1, kA},
    {"A 1 2 1", kTwofoldB, kA},
    {"A 2", kTwofoldB, kA},
    {"B 1 1 2", kTwofoldC, kB},
    {"B 2", kTwofoldC, kB},
    {"B 2 21 2", "x,y,z; -x,y+1/2,-z; x,-y+1/2,-z; -x,-y,z", kB},
    {"C 1 2 1", kTwofoldB, kC},
    {"C 1 21 1", kScrewB, kC},
    {"C 2", kTwofoldB, kC},
    {"C 2 2 2", kP222, kC},
    {"C 2 2 21", kP2221, kC},
    {"C 2(A 112)", kTwofoldB, kA},
    {"C 21", kScrewB, kC},
    {"C 4 21 2", kP4212, kC},
    {"F 2 2 2", kP222, kF},
    {"F 2 3", kP23, kF},
    {"F 4 2 2", kP422, kF},
    {"F 4 3 2",
     "x,y,z; x,-y,-z; -x,y,-z; -x,-y,z; z,x,y; z,-x,-y; -z,x,-y; -z,-x,y; y,z,x; y,-z,-x; "
     "-y,z,-x; -y,-z,x; -x,-z,-y; -x,z,y; x,-z,y; x,z,-y; -y,-x,-z; -y,x,z; y,-x,z; y,x,-z; "
     "-z,-y,-x; -z,y,x; z,-y,x; z,y,-x",
     kF},
    {"F 41 3 2",
     "x,y,z; -x,-y+1/2,z+1/2; -x+1/2,y+1/2,-z; x+1/2,-y,-z+1/2; z,x,y; z+1/2,-x,-y+1/2; "
     "-z,-x+1/2,y+1/2; -z+1/2,x+1/2,-y; y,z,x; -y+1/2,z+1/2,-x; y+1/2,-z,-x+1/2; -y,-z+1/2,x+1/2; "
     "y+3/4,x+1/4,-z+3/4; -y+1/4,-x+1/4,-z+1/4; y+1/4,-x+3/4,z+3/4; -y+3/4,x+3/4,z+1/4; "
     "x+3/4,z+1/4,-y+3/4; -x+3/4,z+3/4,y+1/4; -x+1/4,-z+1/4,-y+1/4; x+1/4,-z+3/4,y+3/4; "
     "z+3/4,y+1/4,-x+3/4; z+1/4,-y+3/4,x+3/4; -z+3/4,y+3/4,x+1/4; -z+1/4,-y+1/4,-x+1/4",
     kF},
    {"I 1 2 1", kTwofoldB, kI},
    {"I 1 21 1", kScrewB, kI},
    {"I 2", kTwofoldB, kI},
    {"I 2 2 2", kP222, kI},
    {"I 2 3", kP23, kI},
    {"I 21", kScrewB, kI},
    {"I 21 21 21", kP212121, kI},
    {"I 21 3", kP213, kI},
    {"I 4", kP4, kI},
    {"I 4 2 2", kP422, kI},
    {"I 4 3 2", kP432, kI},
    {"I 41", "x,y,z; -y,x+1/2,z+1/4; -x+1/2,-y+1/2,z+1/2; y+1/2,-x,z+3/4", kI,
     CentredTranslation::PlainSum},
    {"I 41 2 2",
     "x,y,z; -x+1/2,-y+1/2,z+1/2; -y,x+1/2,z+1/4; y+1/2,-x,z+3/4; -x+1/2,y,-z+3/4; "
     "x,-y+1/2,-z+1/4; y+1/2,x+1/2,-z+1/2; -y,-x,-z",
     kI, CentredTranslation::PlainSum},
    {"I 41 3 2", kP4132, kI},
};

// Groups of P lattices and the rhombohedral groups.
constexpr GroupDefinition kPrimitiveGroups[] = {
    {"P 1", kP1, kPrimitive},
    {"P 1 1 2", kTwofoldC, kPrimitive},
    {"P 1 1 21", kScrewC, kPrimitive},
    {"P 1 2 1", kTwofoldB, kPrimitive},
    {"P 1 21 1", kScrewB, kPrimitive},
    {"P 1-", "x,y,z; -x,-y,-z", kPrimitive},
    {"P 2", kTwofoldB, kPrimitive},
    {"P 2 2 2", kP222, kPrimitive},
    {"P 2 2 21", kP2221, kPrimitive},
    {"P 2 21 21", "x,y,z; x,-y,-z; -x,y+1/2,-z+1/2; -x,-y+1/2,z+1/2", kPrimitive},
    {"P 2 3", kP23, kPrimitive},
    {"P 21", kScrewB, kPrimitive},
    {"P 21 2 21", "x,y,z; -x,y,-z; -x+1/2,-y,z+1/2; x+1/2,-y,-z+1/2", kPrimitive},
    {"P 21 21 2", "x,y,z; -x,-y,z; -x+1/2,y+1/2,-z; x+1/2,-y+1/2,-z", kPrimitive},
    {"P 21 21 2 A", "x,y,z; -x+1/2,-y+1/2,z; -x,y+1/2,-z; x+1/2,-y,-z", kPrimitive},
    {"P 21 21 21", kP212121, kPrimitive},
    {"P 21 3", kP213, kPrimitive},
    {"P 21(C)", kScrewC, kPrimitive},
    {"P 3", kP3, kPrimitive},
    {"P 3 1 2", "x,y,z; -y,x-y,z; -x+y,-x,z; -y,-x,-z; -x+y,y,-z; x,x-y,-z", kPrimitive},
    {"P 3 2 1", kP321, kPrimitive},
    {"P 31", "x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3", kPrimitive},
    {"P 31 1 2", "x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; -y,-x,-z+2/3; -x+y,y,-z+1/3; x,x-y,-z",
     kPrimitive},
    {"P 31 2 1", "x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; y,x,-z; x-y,-y,-z+2/3; -x,-x+y,-z+1/3",
     kPrimitive},
    {"P 32", "x,y,z; -y,x-y,z+2/3; -x+y,-x,z+1/3", kPrimitive},
    {"P 32 1 2", "x,y,z; -y,x-y,z+2/3; -x+y,-x,z+1/3; -y,-x,-z+1/3; -x+y,y,-z+2/3; x,x-y,-z",
     kPrimitive},
    {"P 32 2 1", "x,y,z; -y,x-y,z+2/3; -x+y,-x,z+1/3; y,x,-z; x-y,-y,-z+1/3; -x,-x+y,-z+2/3",
     kPrimitive},
    {"P 4", kP4, kPrimitive},
    {"P 4 2 2", kP422, kPrimitive},
    {"P 4 21 2", kP4212, kPrimitive},
    {"P 4 3 2", kP432, kPrimitive},
    {"P 41", "x,y,z; -x,-y,z+1/2; -y,x,z+1/4; y,-x,z+3/4", kPrimitive},
    {"P 41 2 2",
     "x,y,z; -x,-y,z+1/2; -y,x,z+1/4; y,-x,z+3/4; -x,y,-z; x,-y,-z+1/2; y,x,-z+3/4; "
     "-y,-x,-z+1/4",
     kPrimitive},
    {"P 41 21 2",
     "x,y,z; -x,-y,z+1/2; -y+1/2,x+1/2,z+1/4; y+1/2,-x+1/2,z+3/4; -x+1/2,y+1/2,-z+1/4; "
     "x+1/2,-y+1/2,-z+3/4; y,x,-z; -y,-x,-z+1/2",
     kPrimitive},
    {"P 41 3 2", kP4132, kPrimitive},
    {"P 42", "x,y,z; -x,-y,z; -y,x,z+1/2; y,-x,z+1/2", kPrimitive},
    {"P 42 2 2",
     "x,y,z; -x,-y,z; -y,x,z+1/2; y,-x,z+1/2; -x,y,-z; x,-y,-z; y,x,-z+1/2; -y,-x,-z+1/2",
     kPrimitive},
    {"P 42 21 2",
     "x,y,z; -x,-y,z; -y+1/2,x+1/2,z+1/2; y+1/2,-x+1/2,z+1/2; -x+1/2,y+1/2,-z+1/2; "
     "x+1/2,-y+1/2,-z+1/2; y,x,-z; -y,-x,-z",
     kPrimitive},
    {"P 42 3 2",
     "x,y,z; -x,-y,z; -x,y,-z; x,-y,-z; z,x,y; z,-x,-y; -z,-x,y; -z,x,-y; y,z,x; -y,z,-x; "
     "y,-z,-x; -y,-z,x; y+1/2,x+1/2,-z+1/2; -y+1/2,-x+1/2,-z+1/2; y+1/2,-x+1/2,z+1/2; "
     "-y+1/2,x+1/2,z+1/2; x+1/2,z+1/2,-y+1/2; -x+1/2,z+1/2,y+1/2; -x+1/2,-z+1/2,-y+1/2; "
     "x+1/2,-z+1/2,y+1/2; z+1/2,y+1/2,-x+1/2; z+1/2,-y+1/2,x+1/2; -z+1/2,y+1/2,x+1/2; "
     "-z+1/2,-y+1/2,-x+1/2",
     kPrimitive},
    {"P 43", "x,y,z; -x,-y,z+1/2; -y,x,z+3/4; y,-x,z+1/4", kPrimitive},
    {"P 43 2 2",
     "x,y,z; -x,-y,z+1/2; -y,x,z+3/4; y,-x,z+1/4; -x,y,-z; x,-y,-z+1/2; y,x,-z+1/4; "
     "-y,-x,-z+3/4",
     kPrimitive},
    {"P 43 21 2",
     "x,y,z; -x,-y,z+1/2; -y+1/2,x+1/2,z+3/4; y+1/2,-x+1/2,z+1/4; -x+1/2,y+1/2,-z+3/4; "
     "x+1/2,-y+1/2,-z+1/4; y,x,-z; -y,-x,-z+1/2",
     kPrimitive},
    {"P 43 3 2",
     "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z; z,x,y; z+1/2,-x+1/2,-y; "
     "-z+1/2,-x,y+1/2; -z,x+1/2,-y+1/2; y,z,x; -y,z+1/2,-x+1/2; y+1/2,-z+1/2,-x; "
     "-y+1/2,-z,x+1/2; y+1/4,x+3/4,-z+3/4; -y+1/4,-x+1/4,-z+1/4; y+3/4,-x+3/4,z+1/4; "
     "-y+3/4,x+1/4,z+3/4; x+1/4,z+3/4,-y+3/4; -x+3/4,z+1/4,y+3/4; -x+1/4,-z+1/4,-y+1/4; "
     "x+3/4,-z+3/4,y+1/4; z+1/4,y+3/4,-x+3/4; z+3/4,-y+3/4,x+1/4; -z+3/4,y+1/4,x+3/4; "
     "-z+1/4,-y+1/4,-x+1/4",
     kPrimitive},
    {"P 6", "x,y,z; -y,x-y,z; -x+y,-x,z; -x,-y,z; y,-x+y,z; x-y,x,z", kPrimitive},
    {"P 6 2 2",
     "x,y,z; -y,x-y,z; -x+y,-x,z; -x,-y,z; y,-x+y,z; x-y,x,z; y,x,-z; x-y,-y,-z; -x,-x+y,-z; "
     "-y,-x,-z; -x+y,y,-z; x,x-y,-z",
     kPrimitive},
    {"P 61", "x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; -x,-y,z+1/2; y,-x+y,z+5/6; x-y,x,z+1/6",
     kPrimitive},
    {"P 61 2 2",
     "x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; -x,-y,z+1/2; y,-x+y,z+5/6; x-y,x,z+1/6; "
     "y,x,-z+1/3; x-y,-y,-z; -x,-x+y,-z+2/3; -y,-x,-z+5/6; -x+y,y,-z+1/2; x,x-y,-z+1/6",
     kPrimitive},
    {"P 62", "x,y,z; -y,x-y,z+2/3; -x+y,-x,z+1/3; -x,-y,z; y,-x+y,z+2/3; x-y,x,z+1/3",
     kPrimitive},
    {"P 62 2 2",
     "x,y,z; -y,x-y,z+2/3; -x+y,-x,z+1/3; -x,-y,z; y,-x+y,z+2/3; x-y,x,z+1/3; "
     "y,x,-z+2/3; x-y,-y,-z; -x,-x+y,-z+1/3; -y,-x,-z+2/3; -x+y,y,-z; x,x-y,-z+1/3",
     kPrimitive},
    {"P 63", "x,y,z; -y,x-y,z; -x+y,-x,z; -x,-y,z+1/2; y,-x+y,z+1/2; x-y,x,z+1/2", kPrimitive},
    {"P 63 2 2",
     "x,y,z; x-y,x,z+1/2; -y,x-y,z; -x,-y,z+1/2; -x+y,-x,z; y,-x+y,z+1/2; x-y,-y,-z; "
     "-y,-x,-z+1/2; -x,-x+y,-z; -x+y,y,-z+1/2; y,x,-z; x,x-y,-z+1/2",
     kPrimitive},
    {"P 64", "x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; -x,-y,z; y,-x+y,z+1/3; x-y,x,z+2/3",
     kPrimitive},
    {"P 64 2 2",
     "x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; -x,-y,z; y,-x+y,z+1/3; x-y,x,z+2/3; "
     "y,x,-z+1/3; x-y,-y,-z; -x,-x+y,-z+2/3; -y,-x,-z+1/3; -x+y,y,-z; x,x-y,-z+2/3",
     kPrimitive},
    {"P 65", "x,y,z; x-y,x,z+5/6; -y,x-y,z+2/3; -x,-y,z+1/2; -x+y,-x,z+1/3; y,-x+y,z+1/6",
     kPrimitive},
    {"P 65 2 2",
     "x,y,z; -y,x-y,z+2/3; -x+y,-x,z+1/3; -x,-y,z+1/2; y,-x+y,z+1/6; x-y,x,z+5/6; "
     "y,x,-z+2/3; x-y,-y,-z; -x,-x+y,-z+1/3; -y,-x,-z+1/6; -x+y,y,-z+1/2; x,x-y,-z+5/6",
     kPrimitive},
    {"R 3", "x,y,z; z,x,y; y,z,x", kPrimitive},
    {"H 3", kP3, kH},
    {"H 3 2", kP321, kH},
};

// Appends the operators of one group to its list: the representatives, then for every
// centring vector the representatives shifted by it.
void Register(SymOpsTable& db, GroupDefinition const& group) {
    // Creates the list on first use. A name that stood in two rows would append to the same list
    // and double its operators, so names must be unique across both tables.
    std::list<orv::Math::SpatialMovement3D>& operators = db[group.name];
    // Kept as triplets until the end, because the centring shift is applied to a triplet, in
    // twelfths, and not to a finished movement.
    std::list<SymmetryTriplet> representatives;
    std::string_view rest = group.representatives;
    while (!rest.empty()) {
        std::size_t const end = rest.find(';');
        // Without a further ";" the end is npos, and substr takes all that is left. Pieces after
        // the first begin with the blank that follows the ";", so the parser has to accept it.
        representatives.push_back(SymmetryTriplet::Parse(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    // Each list of representatives starts with x,y,z, so the identity comes first; the lookup
    // skips it later.
    for (SymmetryTriplet const& op : representatives) operators.push_back(op.Movement());
    // For "I 41" the plain sum keeps 3/4 + 1/2 as 5/4, where reduction would give 1/4.
    bool const reduce = group.centred == CentredTranslation::Reduced;
    // The vector runs outside and the representatives inside, so each centred copy of the group
    // stays together. The shifted x,y,z is a pure translation, not the identity, and so remains a
    // neighbour in its own right.
    for (std::size_t c = 0; c < group.centring.count; ++c)
        for (SymmetryTriplet const& op : representatives)
            operators.push_back(op.Shifted(group.centring.vectors[c], reduce).Movement());
}

}  // namespace

// May run before or after its sister function, since no group name occurs in both tables.
void init_sym_ops_1(SymOpsTable& db) {
    for (GroupDefinition const& group : kCentredGroups) Register(db, group);
}

// The H groups are registered here although they are centred: the row's vectors, not the table it
// stands in, decide the copies.
void init_sym_ops_2(SymOpsTable& db) {
    for (GroupDefinition const& group : kPrimitiveGroups) Register(db, group);
}

int InitializeSymOps(SymOpsTable& db) {
    // Registration appends, so a second run after one that failed midway has to start empty, or
    // the groups already entered would hold their operators twice.
    db.clear();
    init_sym_ops_1(db);
    init_sym_ops_2(db);
    // The number of group names, aliases included, not the number of operators.
    return static_cast<int>(db.size());
}
