/*
 * Tests how the name and element columns of an atom record become the name and element that the
 * protein model holds, and that these survive reading, lookup and writing. A table checks single
 * records through HeldAtomName and RecordElement. The other tests feed whole atom lines to
 * Structure, which files them in a pdbData, builds a Protein from it and keeps what was reported
 * on the way. Its Atoms and Written then show the model from inside and as output, so that two
 * naming layouts of the same valine can be compared.
 */
#include "Elements.h"
#include "Protein.h"
#include "RecordAtomName.h"
#include "Substance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace {

using Chemistry::AtomId;
using Chemistry::pdbData;

// The strings are copied without a length check, so they must fit the record's fields, as the
// table's names of four, residue names of three and elements of two characters do.
pdbData::ATOM Record(char const* name, char const* resName, char const* element, bool hetatm = false) {
    pdbData::ATOM record;
    std::strcpy(record.name, name);
    std::strcpy(record.resName, resName);
    std::strcpy(record.element, element);
    record.isHetatm = hetatm;
    return record;
}

TEST(RecordAtomName, NameAndElementTable) {
    struct Case {
        char const* name;
        char const* resName;
        char const* elementColumn;
        bool hetatm;
        char const* held;  // justified
        char const* element;
    };
    // The main rule moves the last digit of a four-character hydrogen name to the front: HG12
    // becomes 2 followed by HG1. The same HG12 stays unmoved in a HETATM residue LIG without an
    // element column, where it is read as mercury. For H123 the move would give 3H12, with a digit
    // right after the H, so it is not made.
    Case const cases[] = {
        // Today's layout: four-character hydrogen names from the first column.
        {"HG12", "VAL", " H", false, "2HG1", "H"},
        {"HG21", "THR", " H", false, "1HG2", "H"},
        {"HE21", "GLN", " H", false, "1HE2", "H"},
        {"HD11", "LEU", " H", false, "1HD1", "H"},
        {"HH12", "ARG", " H", false, "2HH1", "H"},
        {"HD21", "ASN", "H ", false, "1HD2", "H"},
        // Shorter names and the older layout stay as they were.
        {" HB2", "SER", " H", false, " HB2", "H"},
        {" H  ", "ALA", " H", false, " H  ", "H"},
        {" HA ", "ALA", " H", false, " HA ", "H"},
        {"1HB ", "ALA", " H", false, "1HB ", "H"},
        {"2HG1", "VAL", " H", false, "2HG1", "H"},
        {"ZN  ", " ZN", "ZN", true, " ZN ", "Zn"},
        // Without an element column a standard residue's H-letter-...-digit name is a
        // hydrogen; other names keep the name rule.
        {"HG12", "VAL", "", false, "2HG1", "H"},
        {"HE21", "GLN", "  ", false, "1HE2", "H"},
        {"HG12", "LIG", "", true, " HG1", "Hg"},
        // A digit after the H stays where it is: the moved name would be malformed.
        {"H123", "ALA", " H", false, " H12", "H"},
        {"HG  ", " HG", "", true, " HG ", "Hg"},
        {" CA ", "ALA", "", false, " CA ", "C"},
        // The element column decides over the name; one it cannot read does not.
        {" CA ", " CA", "CA", true, " CA ", "Ca"},
        {"SE  ", "MSE", "SE", true, " SE ", "Se"},
        {" CA ", "ALA", "XX", false, " CA ", "C"},
    };
    for (Case const& c : cases) {
        pdbData::ATOM const record = Record(c.name, c.resName, c.elementColumn, c.hetatm);
        // The expected text is what AtomId makes of HeldAtomName's result, so the column covers
        // both steps. That is why "ZN  " appears as " ZN " and H123 as " H12".
        EXPECT_STREQ(AtomId(Chemistry::HeldAtomName(record).data()).Text(), c.held) << "[" << c.name << "]";
        EXPECT_STREQ(Chemistry::RecordElement(record)->symbol, c.element) << "[" << c.name << "]";
    }
}

// Records of residues read from atom lines, as the file reader files them.
struct Structure {
    pdbData pdb;
    Chemistry::Protein protein;
    std::string warnings;  // console stream: redefinitions
    std::string errors;    // standard error: unknown residue types

    explicit Structure(std::vector<std::string> const& lines) {
        for (std::string const& line : lines) {
            pdbData::ATOM record;
            // The first letter tells the record types apart, H for HETATM and A for ATOM, so a
            // line must not be empty.
            record.isHetatm = line[0] == 'H';
            // The literals carry no line end, so one is added to make them look like lines of a
            // file.
            record.Read((line + "\n").c_str());
            pdb.AddATOM(record);
        }
        std::ostringstream console;
        std::ostream* const previous = orv::get_cout_ptr();
        // Only the building of the protein is captured, not the reading of the lines. The former
        // stream has to be put back before the constructor ends, because console is a local and
        // the global pointer would otherwise dangle.
        orv::set_cout_ptr(&console);
        testing::internal::CaptureStderr();
        protein.Add(pdb, nullptr);
        errors = testing::internal::GetCapturedStderr();
        orv::set_cout_ptr(previous);
        warnings = console.str();
    }

    // Name and element symbol of every atom of a residue, conformations included.
    std::map<std::string, std::string> Atoms(int resSeq) const {
        // The map is keyed by name, so atoms that share a name, for instance in two conformations,
        // leave one entry. A size equal to the number of records therefore shows that no two names
        // fell together.
        std::map<std::string, std::string> atoms;
        Chemistry::Residue const* residue =
            protein.FindResidue(pdbData::ResidueID('A', static_cast<std::int16_t>(resSeq), ' '));
        // An unknown residue gives an empty map, which makes the caller's comparison fail instead
        // of dereferencing null.
        if (residue == nullptr) return atoms;
        auto const add = [&](auto const& map) {
            for (auto const& [name, atom] : map) atoms[name.Text()] = atom.type->Element()->symbol;
        };
        add(residue->atomMap);
        for (auto const& entry : residue->rotamers) add(entry.second->atomMap);
        return atoms;
    }

    // The atom lines the model writes back, columns 13-27 and 77-78.
    std::vector<std::string> Written() const {
        pdbData out;
        protein.WriteToPDB(out, nullptr);
        std::vector<std::string> lines;
        char line[512];
        for (pdbData::ATOM const& record : out.storage) {
            record.Write(line);
            // Offset 12 is column 13 and offset 76 is column 77. In the result the name takes
            // characters 0 to 3, the alternate location 4, the residue name 5 to 7, the chain 9
            // and the residue number 10 to 13, as in " CA  VAL A  16 | C".
            lines.push_back(std::string(line + 12, 15) + "|" + std::string(line + 76, 2));
        }
        return lines;
    }
};

// Valine 6 of 5RGF in today's layout, and the same atoms named in the older layout
// (hydrogen position digit first) as valine 16.
std::vector<std::string> const kTodaysValine = {
    "ATOM     38  N   VAL A   6       8.989  14.684  39.919  1.00 16.16           N  ",
    "ATOM     39  CA  VAL A   6      10.228  14.040  40.346  1.00 14.19           C  ",
    "ATOM     40  C   VAL A   6      11.409  14.486  39.491  1.00 15.30           C  ",
    "ATOM     41  O   VAL A   6      12.550  14.522  39.968  1.00 16.13           O  ",
    "ATOM     42  CB  VAL A   6      10.109  12.500  40.402  1.00 15.32           C  ",
    "ATOM     43  CG1 VAL A   6       9.219  12.093  41.570  1.00 17.38           C  ",
    "ATOM     44  CG2 VAL A   6       9.624  11.906  39.080  1.00 17.67           C  ",
    "ATOM     45  H   VAL A   6       8.393  14.151  39.601  1.00 19.40           H  ",
    "ATOM     46  HA  VAL A   6      10.389  14.332  41.256  1.00 17.03           H  ",
    "ATOM     47  HB  VAL A   6      10.993  12.127  40.548  1.00 18.38           H  ",
    "ATOM     48 HG11 VAL A   6       9.119  11.128  41.570  1.00 20.86           H  ",
    "ATOM     49 HG12 VAL A   6       9.633  12.382  42.399  1.00 20.86           H  ",
    "ATOM     50 HG13 VAL A   6       8.352  12.515  41.469  1.00 20.86           H  ",
    "ATOM     51 HG21 VAL A   6       9.642  10.938  39.142  1.00 21.21           H  ",
    "ATOM     52 HG22 VAL A   6       8.719  12.210  38.910  1.00 21.21           H  ",
    "ATOM     53 HG23 VAL A   6      10.211  12.202  38.366  1.00 21.21           H  ",
};

// Atom for atom this repeats the order and coordinates of kTodaysValine. Only the serials, the
// residue number and the names of the six HG hydrogens differ, and the comparisons of the two
// residues depend on that.
std::vector<std::string> const kOlderValine = {
    "ATOM    206  N   VAL A  16       8.989  14.684  39.919  1.00 16.16           N  ",
    "ATOM    207  CA  VAL A  16      10.228  14.040  40.346  1.00 14.19           C  ",
    "ATOM    208  C   VAL A  16      11.409  14.486  39.491  1.00 15.30           C  ",
    "ATOM    209  O   VAL A  16      12.550  14.522  39.968  1.00 16.13           O  ",
    "ATOM    210  CB  VAL A  16      10.109  12.500  40.402  1.00 15.32           C  ",
    "ATOM    211  CG1 VAL A  16       9.219  12.093  41.570  1.00 17.38           C  ",
    "ATOM    212  CG2 VAL A  16       9.624  11.906  39.080  1.00 17.67           C  ",
    "ATOM    213  H   VAL A  16       8.393  14.151  39.601  1.00 19.40           H  ",
    "ATOM    214  HA  VAL A  16      10.389  14.332  41.256  1.00 17.03           H  ",
    "ATOM    215  HB  VAL A  16      10.993  12.127  40.548  1.00 18.38           H  ",
    "ATOM    216 1HG1 VAL A  16       9.119  11.128  41.570  1.00 20.86           H  ",
    "ATOM    217 2HG1 VAL A  16       9.633  12.382  42.399  1.00 20.86           H  ",
    "ATOM    218 3HG1 VAL A  16       8.352  12.515  41.469  1.00 20.86           H  ",
    "ATOM    219 1HG2 VAL A  16       9.642  10.938  39.142  1.00 21.21           H  ",
    "ATOM    220 2HG2 VAL A  16       8.719  12.210  38.910  1.00 21.21           H  ",
    "ATOM    221 3HG2 VAL A  16      10.211  12.202  38.366  1.00 21.21           H  ",
};

TEST(RecordAtomName, OlderLayoutIsReadAsItStands) {
    Structure const older(kOlderValine);
    EXPECT_EQ(older.warnings, "");
    // Every name is the justified name of its record, with the element of the name rule.
    std::map<std::string, std::string> expected;
    std::multiset<std::string> names;
    for (pdbData::ATOM const& record : older.pdb.storage) {
        // Names of the older layout must pass through unchanged; moving a digit that already
        // stands in front would spoil them.
        EXPECT_STREQ(Chemistry::HeldAtomName(record).data(), record.name);
        expected[AtomId(record.name).Text()] = Chemistry::RetrieveElementFromAtomName(record.name, true)->symbol;
        names.insert(record.name);
    }
    EXPECT_EQ(older.Atoms(16), expected);
    // Written back under the names they were read with.
    std::multiset<std::string> written;
    // The first four characters are the name columns. Multisets are compared because the order of
    // writing does not matter here, while a lost or doubled atom does.
    for (std::string const& line : older.Written()) written.insert(line.substr(0, 4));
    EXPECT_EQ(written, names);
}

TEST(RecordAtomName, BothLayoutsInOneFileGiveTheSameAtoms) {
    std::vector<std::string> lines = kTodaysValine;
    lines.insert(lines.end(), kOlderValine.begin(), kOlderValine.end());
    Structure const mixed(lines);
    EXPECT_EQ(mixed.warnings, "");  // no hydrogen collapses into another
    std::map<std::string, std::string> const todays = mixed.Atoms(6);
    // All 16 atoms must have kept names of their own before the two residues are compared, or two
    // equally collapsed maps would pass.
    EXPECT_EQ(todays.size(), kTodaysValine.size());
    EXPECT_EQ(todays, mixed.Atoms(16));
    EXPECT_EQ(todays.at("2HG1"), "H");

    // Records of either layout find their atom in the model.
    std::map<Chemistry::Atom const*, pdbData::ATOM const*> found;
    // as_const selects the overload that fills a map of const atoms. Both numbers are needed: the
    // count says that all 32 records found an atom, and the map's size that no two of them found
    // the same one.
    EXPECT_EQ(std::as_const(mixed.protein).AssociateWithPDB(found, mixed.pdb), lines.size());
    EXPECT_EQ(found.size(), lines.size());

    std::vector<std::string> written = mixed.Written();
    std::vector<std::string> sixteen;
    for (std::string& line : written) {
        // Characters 12 and 13 are the last two digits of the residue number. The line is changed
        // in place and then copied, so after renumbering 16 to 6 only the name layout could still
        // tell the residues apart.
        if (line.substr(12, 2) == "16") sixteen.push_back(line.replace(12, 2, " 6"));
    }
    // Cuts the last 16 of 32 lines, which relies on residue 6 being written before residue 16.
    // What remains is compared line by line, order included.
    written.resize(written.size() - sixteen.size());
    EXPECT_EQ(written, sixteen);  // written back alike, in the older layout
}

TEST(RecordAtomName, ResiduesTheModelCannotTypeKeepTheirNames) {
    // A nucleotide of 1BC8, one with two locations of 4OPJ, a residue of 1EJG read as
    // proline and serine, and a selenomethionine given as ATOM records.
    Structure const structure({
        "ATOM     18  P    DA A   2      15.599   6.249  12.825  1.00 16.79           P  ",
        "ATOM     19  OP1  DA A   2      15.051   6.238  11.437  1.00 17.73           O  ",
        "ATOM   2530  P  A DT D   7     -13.786  -4.982 -13.892  0.50 49.72           P  ",
        "ATOM   2531  P  B DT D   7     -14.267  -3.386 -14.188  0.50 51.99           P  ",
        "ATOM    400  N   PRO A  22       4.915  12.683  -3.102  1.00  1.83           N  ",
        "ATOM    401  CA APRO A  22       6.042  13.429  -2.601  0.33  1.82           C  ",
        "ATOM    414  CA BSER A  22       6.034  13.399  -2.687  0.33  1.55           C  ",
        "ATOM    415  CA CSER A  22       6.112  13.653  -2.656  0.33  2.31           C  ",
        "ATOM    300  N   MSE A  13      10.000  10.000  10.000  1.00 20.00           N  ",
        "ATOM    301 SE  AMSE A  13      12.000  11.000  12.000  0.50 20.00          SE  ",
        "ATOM    302 SE  BMSE A  13      12.500  11.500  12.500  0.50 20.00          SE  ",
    });
    EXPECT_NE(structure.errors.find("' DA' is unknown residue type"), std::string::npos);
    std::vector<std::string> const written = structure.Written();
    // The element column comes back as it was read, also for selenium, whose name enters as "SE  "
    // and leaves in the justified form " SE ". At position 22 each record keeps its own residue
    // name, PRO or SER.
    std::vector<std::string> const expected = {
        " P    DA A   2 | P", " OP1  DA A   2 | O", " P  A DT D   7 | P", " P  B DT D   7 | P",
        " N   PRO A  22 | N", " CA APRO A  22 | C", " CA BSER A  22 | C", " CA CSER A  22 | C",
        " N   MSE A  13 | N", " SE AMSE A  13 |SE", " SE BMSE A  13 |SE",
    };
    // Compared as multisets, so the test fixes which lines are written but not their order.
    EXPECT_EQ(std::multiset<std::string>(written.begin(), written.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
}

}  // namespace
