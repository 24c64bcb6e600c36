/*
 * Checks the built-in table of space-group operators with exact integer arithmetic. Table() builds
 * the table once, and Exact turns each stored floating-point movement into a SymmetryTriplet with
 * translations counted in twelfths, so later comparisons need no tolerance. Lists are then
 * compared either as they stand, order and whole cells included, or through ReducedSet, which
 * ignores both. The tests go from names and counts, through group closure and written-out lists,
 * to a comparison with a library file that has to be installed. That last test carries both tables
 * into one setting with Transformed before it compares them.
 */
#include "SpaceGroupTable.h"
#include "SymmetryTriplet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Chemistry::SymmetryTriplet;
using Operators = std::list<orv::Math::SpatialMovement3D>;

// Built on the first call and then shared by the tests, which is why it is handed out as const. A
// test that needs to fill a table makes one of its own.
SymOpsTable const& Table() {
    static SymOpsTable const table = [] {
        SymOpsTable db;
        InitializeSymOps(db);
        return db;
    }();
    return table;
}

// The exact operator behind a stored movement; fails the test when an entry is not an
// exact 0 or 1 or when a translation is not the double nearest to a number of twelfths.
SymmetryTriplet Exact(orv::Math::SpatialMovement3D const& m) {
    SymmetryTriplet op;
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            double const r = m.rotation(i, j);
            EXPECT_TRUE(r == 0.0 || r == 1.0 || r == -1.0) << r;
            // Negative zero equals 0.0 and so passes the check above; only its sign bit tells it
            // apart. The alias test compares raw bytes, where the two zeros differ.
            EXPECT_FALSE(r == 0.0 && std::signbit(r));
            op.rotation[i][j] = static_cast<int>(r);
        }
        double const t = m.translation[i];
        // Rounding alone would hide a badly typed constant, so the next line divides back. 1/3
        // gives 4 and 4/12 is the same double, while 0.3333 also rounds to 4 but differs from 4/12
        // and fails.
        op.translation[i] = static_cast<int>(std::lround(t * SymmetryTriplet::kDenominator));
        EXPECT_EQ(t, static_cast<double>(op.translation[i]) / SymmetryTriplet::kDenominator) << t;
        EXPECT_FALSE(t == 0.0 && std::signbit(t));
    }
    return op;
}

// Operators taken modulo whole cell translations.
SymmetryTriplet Reduced(SymmetryTriplet const& op) { return op.Shifted({0, 0, 0}, true); }

// With a(x) = A x + s and b(x) = B x + t, the product is A B x + A t + s. The rotation is summed
// up without being set first, so a new SymmetryTriplet has to start with a zero rotation. The
// result is reduced to make it comparable with the members of a ReducedSet: -x,y+1/2,-z applied
// twice moves y by 6 + 6 = 12 twelfths, which reduces to the identity.
SymmetryTriplet Compose(SymmetryTriplet const& a, SymmetryTriplet const& b) {  // a after b
    SymmetryTriplet r;
    for (int i = 0; i < 3; ++i) {
        r.translation[i] = a.translation[i];
        for (int j = 0; j < 3; ++j) {
            r.translation[i] += a.rotation[i][j] * b.translation[j];
            for (int k = 0; k < 3; ++k) r.rotation[i][j] += a.rotation[i][k] * b.rotation[k][j];
        }
    }
    return Reduced(r);
}

// Expansion along the first row. A rotation that maps the lattice onto itself gives 1, or -1 when
// it includes an inversion or a mirror.
int Determinant(SymmetryTriplet const& op) {
    auto const& m = op.rotation;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

using OperatorSet = std::set<std::pair<std::array<std::array<int, 3>, 3>, std::array<int, 3>>>;

// The set drops order and merges operators that differ by whole cells only, so a result smaller
// than the input list reveals such a pair.
OperatorSet ReducedSet(std::vector<SymmetryTriplet> const& ops) {
    OperatorSet set;
    for (auto const& op : ops) {
        SymmetryTriplet const r = Reduced(op);
        set.insert({r.rotation, r.translation});
    }
    return set;
}

// Keeps the order of the list. Each conversion also runs the checks in Exact, so failures appear
// under the trace of the calling test.
std::vector<SymmetryTriplet> ExactList(Operators const& list) {
    std::vector<SymmetryTriplet> ops;
    for (auto const& m : list) ops.push_back(Exact(m));
    return ops;
}

// Pieces after the first keep the blank that follows the semicolon, so Parse has to accept leading
// blanks.
std::vector<SymmetryTriplet> ParseList(std::string const& triplets) {
    std::vector<SymmetryTriplet> ops;
    std::istringstream in(triplets);
    std::string one;
    while (std::getline(in, one, ';')) ops.push_back(SymmetryTriplet::Parse(one));
    return ops;
}

TEST(SpaceGroupTable, NamesAndOperatorCounts) {
    // Listed in the table's iteration order, because the comparison below covers order as well: a
    // new group goes in at its sorted place, with a blank before "-", "(" and the digits. Centred
    // cells count each operator once per lattice point: "P 2 3" has 12, "I 2 3" 24 and "F 2 3" 48.
    std::vector<std::pair<std::string, std::size_t>> const expected = {
        {"A 1", 2}, {"A 1 2 1", 4}, {"A 2", 4}, {"B 1 1 2", 4}, {"B 2", 4}, {"B 2 21 2", 8},
        {"C 1 2 1", 4}, {"C 1 21 1", 4}, {"C 2", 4}, {"C 2 2 2", 8}, {"C 2 2 21", 8},
        {"C 2(A 112)", 4}, {"C 21", 4}, {"C 4 21 2", 16}, {"F 2 2 2", 16}, {"F 2 3", 48},
        {"F 4 2 2", 32}, {"F 4 3 2", 96}, {"F 41 3 2", 96}, {"H 3", 9}, {"H 3 2", 18},
        {"I 1 2 1", 4}, {"I 1 21 1", 4}, {"I 2", 4}, {"I 2 2 2", 8}, {"I 2 3", 24}, {"I 21", 4},
        {"I 21 21 21", 8}, {"I 21 3", 24}, {"I 4", 8}, {"I 4 2 2", 16}, {"I 4 3 2", 48},
        {"I 41", 8}, {"I 41 2 2", 16}, {"I 41 3 2", 48}, {"P 1", 1}, {"P 1 1 2", 2},
        {"P 1 1 21", 2}, {"P 1 2 1", 2}, {"P 1 21 1", 2}, {"P 1-", 2}, {"P 2", 2},
        {"P 2 2 2", 4}, {"P 2 2 21", 4}, {"P 2 21 21", 4}, {"P 2 3", 12}, {"P 21", 2},
        {"P 21 2 21", 4}, {"P 21 21 2", 4}, {"P 21 21 2 A", 4}, {"P 21 21 21", 4},
        {"P 21 3", 12}, {"P 21(C)", 2}, {"P 3", 3}, {"P 3 1 2", 6}, {"P 3 2 1", 6}, {"P 31", 3},
        {"P 31 1 2", 6}, {"P 31 2 1", 6}, {"P 32", 3}, {"P 32 1 2", 6}, {"P 32 2 1", 6},
        {"P 4", 4}, {"P 4 2 2", 8}, {"P 4 21 2", 8}, {"P 4 3 2", 24}, {"P 41", 4},
        {"P 41 2 2", 8}, {"P 41 21 2", 8}, {"P 41 3 2", 24}, {"P 42", 4}, {"P 42 2 2", 8},
        {"P 42 21 2", 8}, {"P 42 3 2", 24}, {"P 43", 4}, {"P 43 2 2", 8}, {"P 43 21 2", 8},
        {"P 43 3 2", 24}, {"P 6", 6}, {"P 6 2 2", 12}, {"P 61", 6}, {"P 61 2 2", 12},
        {"P 62", 6}, {"P 62 2 2", 12}, {"P 63", 6}, {"P 63 2 2", 12}, {"P 64", 6},
        {"P 64 2 2", 12}, {"P 65", 6}, {"P 65 2 2", 12}, {"R 3", 3}};
    std::vector<std::pair<std::string, std::size_t>> actual;
    for (auto const& [name, ops] : Table()) actual.emplace_back(name, ops.size());
    EXPECT_EQ(actual, expected);

    // Each filler is also checked alone. Their 33 + 58 groups and 590 + 428 operators add up to
    // the 91 and 1018 expected of the whole table, so a group moved from one to the other changes
    // these numbers too.
    SymOpsTable first, second;
    init_sym_ops_1(first);
    init_sym_ops_2(second);
    auto operator_count = [](SymOpsTable const& t) {
        std::size_t n = 0;
        for (auto const& entry : t) n += entry.second.size();
        return n;
    };
    EXPECT_EQ(first.size(), 33u);
    EXPECT_EQ(operator_count(first), 590u);
    EXPECT_EQ(second.size(), 58u);
    EXPECT_EQ(operator_count(second), 428u);

    SymOpsTable rebuilt;
    EXPECT_EQ(InitializeSymOps(rebuilt), 91);
    // Filling a table that is already full must change nothing: appending to the existing lists
    // would give 2036 operators instead of 1018.
    EXPECT_EQ(InitializeSymOps(rebuilt), 91);
    EXPECT_EQ(operator_count(rebuilt), 1018u);
}

TEST(SpaceGroupTable, EveryGroupClosesModuloLatticeTranslations) {
    for (auto const& [name, list] : Table()) {
        SCOPED_TRACE(name);
        std::vector<SymmetryTriplet> const ops = ExactList(list);
        // Stops here on an empty list, since front() is used below.
        ASSERT_FALSE(ops.empty());
        // The identity has to come first: the search for inverses below takes ops.front() as the
        // identity.
        EXPECT_TRUE(list.front().IsIdentity());
        OperatorSet const group = ReducedSet(ops);
        EXPECT_EQ(group.size(), ops.size()) << "two operators differ by whole cells only";
        for (auto const& a : ops) {
            EXPECT_EQ(std::abs(Determinant(a)), 1);
            // "P 1-" is the one group of the table with an inversion; in the others every operator
            // must be a proper rotation.
            EXPECT_TRUE(Determinant(a) == 1 || std::string(name) == "P 1-");
            bool has_inverse = false;
            for (auto const& b : ops) {
                SymmetryTriplet const ab = Compose(a, b);
                // Products are looked up modulo whole cells, because a list holds one
                // representative per operator: the product of two members may come out a full cell
                // away from the one listed.
                EXPECT_TRUE(group.count({ab.rotation, ab.translation}));
                has_inverse = has_inverse || Reduced(ab) == Reduced(ops.front());
            }
            EXPECT_TRUE(has_inverse);
        }
    }
}

// Compares without reducing, so order and whole-cell parts count. "I 41" has to keep x+1 and z+5/4
// as written, although the closure test would accept x and z+1/4 just as well.
TEST(SpaceGroupTable, ListsGivenOperatorByOperator) {
    struct Case {
        char const* name;
        char const* operators;
    };
    Case const cases[] = {
        {"P 21 21 21", "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z"},
        {"C 2", "x,y,z; -x,y,-z; x+1/2,y+1/2,z; -x+1/2,y+1/2,-z"},
        {"C 1 21 1", "x,y,z; -x,y+1/2,-z; x+1/2,y+1/2,z; -x+1/2,y,-z"},
        {"I 21 21 21",
         "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z; x+1/2,y+1/2,z+1/2; "
         "-x,-y+1/2,z; -x+1/2,y,-z; x,-y,-z+1/2"},
        {"P 31 2 1", "x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; y,x,-z; x-y,-y,-z+2/3; -x,-x+y,-z+1/3"},
        {"P 43 21 2",
         "x,y,z; -x,-y,z+1/2; -y+1/2,x+1/2,z+3/4; y+1/2,-x+1/2,z+1/4; -x+1/2,y+1/2,-z+3/4; "
         "x+1/2,-y+1/2,-z+1/4; y,x,-z; -y,-x,-z+1/2"},
        {"I 41",
         "x,y,z; -y,x+1/2,z+1/4; -x+1/2,-y+1/2,z+1/2; y+1/2,-x,z+3/4; x+1/2,y+1/2,z+1/2; "
         "-y+1/2,x+1,z+3/4; -x+1,-y+1,z+1; y+1,-x+1/2,z+5/4"},
        {"R 3", "x,y,z; z,x,y; y,z,x"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const found = Table().find(c.name);
        ASSERT_NE(found, Table().end());
        EXPECT_EQ(ExactList(found->second), ParseList(c.operators));
    }
    // Only the last three of the 18 operators are written out. They are y,x,-z and its two
    // companions, each shifted by the centring vector 1/3,2/3,2/3, that is 4, 8 and 8 twelfths.
    std::vector<SymmetryTriplet> const h32 = ExactList(Table().at("H 3 2"));
    EXPECT_EQ(std::vector<SymmetryTriplet>(h32.end() - 3, h32.end()),
              ParseList("y+1/3,x+2/3,-z+2/3; x-y+1/3,-y+2/3,-z+2/3; -x+1/3,-x+y+2/3,-z+2/3"));
}

TEST(SpaceGroupTable, AliasesCarryIdenticalLists) {
    std::vector<std::vector<char const*>> const aliases = {
        {"P 2", "P 1 2 1"},      {"P 21", "P 1 21 1"},   {"C 2", "C 1 2 1"},
        {"P 1 1 21", "P 21(C)"}, {"A 1 2 1", "A 2", "C 2(A 112)"},
        {"B 1 1 2", "B 2"},      {"C 1 21 1", "C 21"},   {"I 1 2 1", "I 2"},
        {"I 1 21 1", "I 21"}};
    for (auto const& names : aliases)
        for (char const* name : names) {
            SCOPED_TRACE(name);
            auto const& a = Table().at(names.front());
            auto const& b = Table().at(name);
            // Sizes must agree before std::equal runs, as it takes its length from the first list
            // alone.
            ASSERT_EQ(a.size(), b.size());
            // Compares whole objects byte by byte, which is stricter than comparing values: a zero
            // of the other sign counts as a difference.
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), [](auto const& x, auto const& y) {
                return std::memcmp(&x, &y, sizeof x) == 0;
            }));
        }
}

// The lookup neither folds case nor trims or inserts blanks, so a caller holding a padded name has
// to strip it first.
TEST(SpaceGroupTable, NamesMatchByteForByte) {
    EXPECT_TRUE(Table().count("P 21 21 21"));
    for (char const* near_miss : {"P212121", "p 21 21 21", "P 21 21 21 ", " P 21 21 21"})
        EXPECT_FALSE(Table().count(near_miss)) << near_miss;
}

// The symmetry-operator library of a widely used crystallographic data package, an
// independent table of the same groups. Its operator order differs for some groups, so
// the groups are compared as sets modulo whole cell translations.
constexpr char const* kSymopLibrary = "/usr/share/ccp4/symop.lib";

struct LibraryEntry {
    std::vector<std::string> names;
    std::vector<SymmetryTriplet> operators;
};

// Each entry: a header line with the group's names in single quotes (a "!" starts a
// remark), then one indented coordinate triplet per line. The first entry of a name wins.
std::map<std::string, std::vector<SymmetryTriplet>> ReadSymopLibrary() {
    // A file that cannot be opened yields an empty map and no error here; the test that calls this
    // probes the file beforehand.
    std::ifstream in(kSymopLibrary);
    std::vector<LibraryEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line[0] == ' ') {
            // An indented line belongs to the header read last, so the file has to begin with a
            // header.
            entries.back().operators.push_back(SymmetryTriplet::Parse(line.substr(1)));
            continue;
        }
        std::string const header = line.substr(0, line.find('!'));
        LibraryEntry entry;
        // Walks over the quotes in pairs. For 'P 1 2 1' at the start of a line, open is 0 and
        // close is 8, which gives a name of 8 - 0 - 1 = 7 characters.
        for (std::size_t open = header.find('\''); open != std::string::npos;) {
            std::size_t const close = header.find('\'', open + 1);
            entry.names.push_back(header.substr(open + 1, close - open - 1));
            open = header.find('\'', close + 1);
        }
        entries.push_back(entry);
    }
    std::map<std::string, std::vector<SymmetryTriplet>> groups;
    for (auto const& entry : entries)
        for (auto const& name : entry.names) groups.emplace(name, entry.operators);
    return groups;
}

// A change of basis x' = Q x + q (q in twelfths) from one of the table's settings to the
// library's setting of the same group; Q may map onto a smaller cell (determinant above 1).
struct Setting {
    std::array<std::array<int, 3>, 3> q_matrix;
    std::array<int, 3> q_shift;
};
// With this setting Transformed returns the operator unchanged.
constexpr Setting kSameSetting{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};

// Putting x = Q^-1 (x' - q) into x -> W x + w gives the rotation W' = Q W Q^-1 and the translation
// Q w + q - W' q. The result is not reduced; ReducedSet does that later. Q must have a non-zero
// determinant, as the code divides by it.
SymmetryTriplet Transformed(SymmetryTriplet const& op, Setting const& s) {
    auto const& q = s.q_matrix;
    // adj(Q) = det(Q) Q^-1, so Q W adj(Q) / det(Q) is the new rotation.
    std::array<std::array<int, 3>, 3> adj{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Rows follow j and columns follow i, which supplies the transpose in the adjugate.
            // Taking the indices cyclically also supplies the cofactor signs: i = 0, j = 1 gives
            // q[2][1] q[0][2] - q[2][2] q[0][1], already negated.
            int const r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            adj[i][j] = q[r1][c1] * q[r2][c2] - q[r1][c2] * q[r2][c1];
        }
    int det = 0;
    for (int k = 0; k < 3; ++k) det += q[0][k] * adj[k][0];
    SymmetryTriplet result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int sum = 0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) sum += q[i][k] * op.rotation[k][l] * adj[l][j];
            // A remainder means that the operator has no integer matrix in the new cell, so the
            // setting is wrong for this group. The division below would silently cut it off.
            EXPECT_EQ(sum % det, 0);
            result.rotation[i][j] = sum / det;
        }
    // Needs the finished rotation, because W' q is subtracted here; this loop cannot be merged
    // into the one above.
    for (int i = 0; i < 3; ++i) {
        result.translation[i] = s.q_shift[i];
        for (int k = 0; k < 3; ++k)
            result.translation[i] += q[i][k] * op.translation[k] - result.rotation[i][k] * s.q_shift[k];
    }
    return result;
}

TEST(SpaceGroupTable, GroupsAgreeWithIndependentLibrary) {
    // Without this check a missing file would show up as a failed lookup for a group instead of a
    // message saying what to install.
    std::ifstream probe(kSymopLibrary);
    ASSERT_TRUE(probe.good()) << kSymopLibrary
                              << " is missing: install the Debian package libccp4-data "
                                 "(./test.sh installs it)";
    auto const library = ReadSymopLibrary();

    // Table names written differently in the library, and the four settings it lacks,
    // compared with the group in the library's setting.
    struct Mapping {
        char const* library_name;
        Setting setting;
    };
    // Keyed by the table's name; a group not listed is looked up under its own name in the same
    // setting. A matrix of determinant 2 halves the cell and folds the centring away: for "A 1"
    // the translation 0,6,6 in twelfths becomes 0,12,0, a whole cell, so its two operators match
    // the single one of "P 1".
    std::map<std::string, Mapping> const mappings = {
        {"P 1-", {"P -1", kSameSetting}},
        {"P 2", {"P 1 2 1", kSameSetting}},
        {"P 21", {"P 1 21 1", kSameSetting}},
        {"C 2", {"C 1 2 1", kSameSetting}},
        {"P 21(C)", {"P 1 1 21", kSameSetting}},
        {"A 2", {"A 1 2 1", kSameSetting}},
        {"C 2(A 112)", {"A 1 2 1", kSameSetting}},
        {"C 21", {"C 1 21 1", kSameSetting}},
        {"I 21", {"I 1 21 1", kSameSetting}},
        {"P 21 21 2 A", {"P 21 21 2 (a)", kSameSetting}},
        // A-centred triclinic cell onto its primitive cell a, (b+c)/2, c.
        {"A 1", {"P 1", {{{{1, 0, 0}, {0, 2, 0}, {0, -1, 1}}}, {0, 0, 0}}}},
        // Axes a, b, c renamed b, c, a: the B centring becomes a C centring.
        {"B 2 21 2", {"C 2 2 21", {{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {0, 0, 0}}}},
        // Centred tetragonal cells onto the cell spanned by the half face diagonals. The
        // half-cell translations listed for "C 4 21 2" equal its centring vector, so on
        // the smaller cell the group has no screw axes.
        {"C 4 21 2", {"P 4 2 2", {{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}}},
        {"F 4 2 2", {"I 4 2 2", {{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}}},
    };
    for (auto const& [name, list] : Table()) {
        SCOPED_TRACE(name);
        auto const mapped = mappings.find(name);
        Mapping const mapping = mapped != mappings.end() ? mapped->second : Mapping{name, kSameSetting};
        auto const found = library.find(mapping.library_name);
        ASSERT_NE(found, library.end()) << mapping.library_name;
        std::vector<SymmetryTriplet> ours;
        for (auto const& op : ExactList(list)) ours.push_back(Transformed(op, mapping.setting));
        // Compared as sets because the counts may differ before reduction: the 16 operators of "C
        // 4 21 2" fold onto the 8 of "P 4 2 2".
        EXPECT_EQ(ReducedSet(ours), ReducedSet(found->second));

        // Where both tables write the same name, they also agree on the order, but for the
        // four groups ordered differently here, "P 21 2 21" with its own representatives,
        // and "I 2 2 2", which the library lists in another order.
        static std::set<std::string> const own_order = {"F 4 3 2", "I 41", "P 63 2 2", "P 65",
                                                        "P 21 2 21", "I 2 2 2"};
        // Mapped groups are left out, since a change of cell can leave several of our operators
        // for one of the library's.
        if (mapped == mappings.end() && !own_order.count(name)) {
            std::vector<SymmetryTriplet> ours_reduced, theirs_reduced;
            // Reduced one by one into a vector, not a set, so that the order survives while the
            // choice of whole-cell representative does not count.
            for (auto const& op : ours) ours_reduced.push_back(Reduced(op));
            for (auto const& op : found->second) theirs_reduced.push_back(Reduced(op));
            EXPECT_EQ(ours_reduced, theirs_reduced) << "operator order";
        }
    }
}

}  // namespace
