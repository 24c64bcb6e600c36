/*
 * Holds one record for each atomic number from 0 to 109 in a table built at compile time from two
 * lists: short registrations for all elements and full descriptions for six. A text lookup
 * normalises the case, searches one of two maps for the atomic number and passes it through the
 * tag lookup, so both ways end in the same table. Unregistered text turns into tag 0, whereas a
 * tag beyond the table raises. After the build only the default radii change.
 */
#include "Elements.h"

#include "CmnDef.h"

#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace Chemistry {

namespace {

struct Registration {
    std::uint8_t tag;
    char const* symbol;
    char const* name;
    double defaultRadius;
};

// In registration order: a later text for the same tag takes the record, so "D"
// and "Deuterium" lead to the record of hydrogen.
constexpr Registration kRegistrations[] = {
    {0, "X", "UNDEFINED", 0.8},      {1, "D", "Deuterium", 0.494},   {1, "H", "Hydrogen", 0.494},
    {6, "C", "Carbon", 1.682},       {7, "N", "Nitrogen", 1.296},    {8, "O", "Oxygen", 1.297},
    {16, "S", "Sulfur", 1.705},      {2, "He", "Helium", 1.0},       {3, "Li", "Lithium", 1.0},
    {4, "Be", "Beryllium", 1.0},     {5, "B", "Boron", 0.8},         {9, "F", "Fluorine", 1.4},
    {10, "Ne", "Neon", 1.0},         {11, "Na", "Sodium", 0.9},      {12, "Mg", "Magnesium", 0.8},
    {13, "Al", "Aluminum", 2.3},     {14, "Si", "Silicon", 1.0},     {15, "P", "Phosphorus", 1.6},
    {17, "Cl", "Chlorine", 1.3},     {18, "Ar", "Argon", 1.0},       {19, "K", "Potassium", 1.3},
    {20, "Ca", "Calcium", 0.7},      {21, "Sc", "Scandium", 1.0},    {22, "Ti", "Titanium", 1.0},
    {23, "V", "Vanadium", 2.3},      {24, "Cr", "Chromium", 2.3},    {25, "Mn", "Manganese", 0.7},
    {26, "Fe", "Iron", 0.5},         {27, "Co", "Cobalt", 0.8},      {28, "Ni", "Nickel", 0.7},
    {29, "Cu", "Copper", 0.7},       {30, "Zn", "Zinc", 0.6},        {31, "Ga", "Gallium", 1.5},
    {32, "Ge", "Germanium", 1.0},    {33, "As", "Arsenic", 0.6},     {34, "Se", "Selenium", 1.8},
    {35, "Br", "Bromine", 1.7},      {36, "Kr", "Krypton", 1.0},     {37, "Rb", "Rubidium", 1.0},
    {38, "Sr", "Strontium", 1.2},    {39, "Y", "Yttrium", 1.0},      {40, "Zr", "Zirconium", 1.0},
    {41, "Nb", "Niobium", 1.0},      {42, "Mo", "Molybdenum", 0.7},  {43, "Tc", "Technetium", 1.0},
    {44, "Ru", "Ruthenium", 0.7},    {45, "Rh", "Rhodium", 1.0},     {46, "Pd", "Palladium", 1.0},
    {47, "Ag", "Silver", 1.0},       {48, "Cd", "Cadmium", 0.9},     {49, "In", "Indium", 1.1},
    {50, "Sn", "Tin", 1.0},          {51, "Sb", "Antimony", 1.0},    {52, "Te", "Tellurium", 1.0},
    {53, "I", "Iodine", 1.5},        {54, "Xe", "Xenon", 1.8},       {55, "Cs", "Cesium", 1.7},
    {56, "Ba", "Barium", 1.0},       {57, "La", "Lanthanum", 1.0},   {58, "Ce", "Cerium", 1.0},
    {59, "Pr", "Praseodymium", 1.0}, {60, "Nd", "Neodymium", 1.0},   {61, "Pm", "Promethium", 1.0},
    {62, "Sm", "Samarium", 1.0},     {63, "Eu", "Europium", 1.2},    {64, "Gd", "Gadolinium", 1.4},
    {65, "Tb", "Terbium", 1.0},      {66, "Dy", "Dysprosium", 1.0},  {67, "Ho", "Holmium", 1.0},
    {68, "Er", "Erbium", 1.0},       {69, "Tm", "Thulium", 1.0},     {70, "Yb", "Ytterbium", 0.9},
    {71, "Lu", "Lutetium", 1.0},     {72, "Hf", "Hafnium", 1.0},     {73, "Ta", "Tantalum", 1.0},
    {74, "W", "Tungsten", 2.3},      {75, "Re", "Rhenium", 1.8},     {76, "Os", "Osmium", 1.0},
    {77, "Ir", "Iridium", 2.4},      {78, "Pt", "Platinum", 1.5},    {79, "Au", "Gold", 1.7},
    {80, "Hg", "Mercury", 0.6},      {81, "Tl", "Thallium", 1.0},    {82, "Pb", "Lead", 1.3},
    {83, "Bi", "Bismuth", 1.0},      {84, "Po", "Polonium", 1.0},    {85, "At", "Astatine", 1.0},
    {86, "Rn", "Radon", 1.0},        {87, "Fr", "Francium", 1.0},    {88, "Ra", "Radium", 1.0},
    {89, "Ac", "Actinium", 1.0},     {90, "Th", "Thorium", 1.0},     {91, "Pa", "Protactinium", 1.0},
    {92, "U", "Uranium", 1.2},       {93, "Np", "Neptunium", 1.0},   {94, "Pu", "Plutonium", 1.0},
    {95, "Am", "Americium", 1.0},    {96, "Cm", "Curium", 1.0},      {97, "Bk", "Berkelium", 1.0},
    {98, "Cf", "Californium", 1.0},  {99, "Es", "Einsteinium", 1.0}, {100, "Fm", "Fermium", 1.0},
    {101, "Md", "Mendelevium", 1.0}, {102, "No", "Nobelium", 1.0},   {103, "Lr", "Lawrencium", 1.0},
    {104, "Db", "Dubnium", 1.0},     {105, "Jl", "Joliotium", 1.0},  {106, "Rf", "Rutherfordium", 1.0},
    {107, "Bh", "Bohrium", 1.0},     {108, "Hn", "Hahnium", 1.0},    {109, "Mt", "Meitnerium", 1.0},
};

// The six elements of proteins carry their full physical description.
struct Description {
    std::uint8_t tag;
    std::uint8_t period;
    double mass, atomicRadius, vdwRadius, secondRadius, wellDepth, electronegativity,
        electronAffinity, specificHeat;
};

// Values stand in the order of the fields: carbon has period 2, mass 12.011, atomic radius 0.7,
// van der Waals radius 1.7 and well depth -0.12. The default radius is not among them; it comes
// from the registration, 1.682 for carbon.
constexpr Description kDescriptions[] = {
    {1, 1, 1.0079, 0.25, 1.2, 0.8, -0.0498, 2.2, 72.7711, 14.304},
    {6, 2, 12.011, 0.7, 1.7, 2.1, -0.12, 2.55, 121.85, 0.71},
    {7, 2, 14.0067, 0.7, 1.55, 1.6, -0.2384, 3.04, -6.75, 1.04},
    {8, 2, 16.0, 0.6, 1.52, 1.6, -0.1591, 3.44, 140.98, 0.92},
    {15, 3, 30.97376, 1.0, 1.8, 1.89, -0.043, 2.19, 72.07, 0.77},
    {16, 3, 32.065, 1.0, 1.8, 1.89, -0.043, 2.58, 200.41, 0.71},
};

constexpr std::uint8_t kDescribedCategory = 16;
// The default well depth is a single-precision value widened to double.
constexpr double kDefaultWellDepth = static_cast<double>(-0.05f);
// Length of "Rutherfordium", the longest registered name. A longer name added to the list needs a
// higher limit, or FromFullName turns it down without a search.
constexpr std::size_t kLongestName = 13;

// Writes each registration to the slot of its tag and lays the matching description over it. A tag
// outside the array would stop the compilation, since this runs in a constant expression.
constexpr std::array<ElementInfo, ElementInfo::kTagCount> BuildTable() {
    std::array<ElementInfo, ElementInfo::kTagCount> table{};
    for (Registration const& r : kRegistrations) {
        ElementInfo& e = table[r.tag];
        // Wipes what an earlier registration of the same tag wrote: for tag 1 the record of "D" is
        // cleared before "H" fills it, so hydrogen's symbol and name remain.
        e = ElementInfo{};
        e.tag = r.tag;
        e.symbol = r.symbol;
        e.name = r.name;
        e.defaultRadius = r.defaultRadius;
        // Set before the descriptions are searched, so that one of them can replace it: helium
        // keeps -0.05, carbon ends with -0.12.
        e.wellDepth = kDefaultWellDepth;
        for (Description const& d : kDescriptions) {
            if (d.tag != r.tag) continue;
            // Elements without a description never get here and keep 0 for period, mass, van der
            // Waals radius and electronegativity.
            e.period = e.periodCopy = d.period;
            e.category = kDescribedCategory;
            e.mass = d.mass;
            e.atomicRadius = d.atomicRadius;
            e.vdwRadius = d.vdwRadius;
            e.secondRadius = d.secondRadius;
            e.wellDepth = d.wellDepth;
            e.electronegativity = d.electronegativity;
            e.electronAffinity = d.electronAffinity;
            e.specificHeat = d.specificHeat;
        }
    }
    return table;
}

// Built at compile time, so the records and the static pointers exist before any
// start-up code runs; only the default radii change afterwards.
constinit std::array<ElementInfo, ElementInfo::kTagCount> g_elements = BuildTable();

using TextIndex = std::map<std::string, std::uint8_t>;

// The maps keep every registered text, unlike the table, where the last one for a tag wins: "D"
// and "H" both lead to 1. Lookups ask in normalised case, so a new entry must be spelt like "Fe"
// or "Iron" to be found.
struct Indexes {
    TextIndex symbols;
    TextIndex names;
    Indexes() {
        for (Registration const& r : kRegistrations) {
            symbols[r.symbol] = r.tag;
            names[r.name] = r.tag;
        }
    }
};

Indexes const& GetIndexes() {
    // Built at the first call, not at start-up, so a lookup made by another file's static
    // initialiser also finds the maps filled.
    static Indexes const indexes;
    return indexes;
}

// First character upper case, every other lower case.
std::string Normalise(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // std::toupper and std::tolower need a value in the range of unsigned char; a plain char
        // may be negative for non-ASCII text.
        auto const c = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

// A miss and the registered "X" both give 0, so callers cannot tell unknown text from the
// undefined element.
std::uint8_t Lookup(TextIndex const& index, std::string const& key) {
    auto const found = index.find(key);
    return found == index.end() ? 0 : found->second;
}

void CheckTag(unsigned char tag) {
    if (tag >= ElementInfo::kTagCount) orv::RaiseBareError("Invalid chemical element's tag");
}

}  // namespace

// These point into the table, whose index is the atomic number. They equal what FromTag returns
// for the same element, and a radius changed by ResetDefaultRadius shows through them.
constinit ElementInfo const* const ElementInfo::H = &g_elements[1];
constinit ElementInfo const* const ElementInfo::C = &g_elements[6];
constinit ElementInfo const* const ElementInfo::N = &g_elements[7];
constinit ElementInfo const* const ElementInfo::O = &g_elements[8];
constinit ElementInfo const* const ElementInfo::S = &g_elements[16];
constinit ElementInfo const* const ElementInfo::P = &g_elements[15];

ElementInfo const* ElementInfo::FromTag(unsigned char tag) {
    CheckTag(tag);
    ElementInfo const& record = g_elements[tag];
    // A slot that no registration filled would still hold tag 0; it is answered with the undefined
    // element instead of a record with null texts.
    return record.tag == tag ? &record : &g_elements[0];
}

// The tag found by text is a registered one or 0, so the range check in FromTag cannot raise here.
ElementInfo const* ElementInfo::FromShortName(char const* symbol) {
    return FromTag(ElementTag::FromShortName(symbol));
}

ElementInfo const* ElementInfo::FromTwoLetters(char first, char second) {
    return FromTag(ElementTag::FromTwoLetters(first, second));
}

ElementInfo const* ElementInfo::FromOneLetter(char letter) {
    return FromTag(ElementTag::FromOneLetter(letter));
}

ElementInfo const* ElementInfo::FromFullName(char const* name) {
    return FromTag(ElementTag::FromFullName(name));
}

// Writes into the shared record, so pointers handed out earlier see the new radius as well. Tag 0
// is accepted too.
void ElementInfo::ResetDefaultRadius(unsigned char tag, double radius) {
    CheckTag(tag);
    g_elements[tag].defaultRadius = radius;
}

namespace ElementTag {

std::uint8_t FromShortName(char const* symbol) {
    if (symbol == nullptr) return 0;
    while (*symbol == ' ' || *symbol == '\t') ++symbol;
    // Measured after the leading blanks are gone, so " C" has length 1 and is carbon. Trailing
    // blanks still count: "C " passes as two characters, matches no key and gives 0.
    std::size_t const length = std::strlen(symbol);
    if (length == 0 || length > 2) return 0;
    return Lookup(GetIndexes().symbols, Normalise(symbol));
}

std::uint8_t FromTwoLetters(char first, char second) {
    char const text[3] = {first, second, '\0'};
    return FromShortName(text);
}

std::uint8_t FromOneLetter(char letter) {
    char const text[2] = {letter, '\0'};
    return FromShortName(text);
}

std::uint8_t FromFullName(char const* name) {
    if (name == nullptr) return 0;
    std::size_t const length = std::strlen(name);
    if (length == 0 || length > kLongestName) return 0;
    return Lookup(GetIndexes().names, Normalise(name));
}

// Reads the final record, so text does not always come back unchanged: "D" leads to 1, and 1 leads
// to "H". A tag of 110 or more raises.
char const* GetShortName(unsigned char tag) { return ElementInfo::FromTag(tag)->symbol; }

char const* GetFullName(unsigned char tag) { return ElementInfo::FromTag(tag)->name; }

}  // namespace ElementTag

}  // namespace Chemistry
