/*
 * Decides which name and element a PDB atom record gets in the model. The two questions lean on
 * each other: moving a hydrogen's digit needs the element column or, failing that, the residue
 * name and the first letter, while the element falls back on the held name when its column gives
 * nothing. No state is kept between calls, so records can be read in any order.
 */
#include "RecordAtomName.h"

#include "AtomID.h"
#include "Elements.h"
#include "Text.h"
#include "aaResType.h"

#include <cstring>
#include <string_view>

namespace Chemistry {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The element named by columns 77-78, blanks on either side ignored; null when the
// column is blank or names no element.
ElementInfo const* ColumnElement(pdbData::ATOM const& record) {
    char symbol[sizeof record.element] = {};
    std::size_t length = 0;
    // Stopping one short of the array keeps the closing NUL that the look-up by symbol needs.
    for (char const c : record.element)
        if (c != '\0' && c != ' ' && length + 1 < sizeof symbol) symbol[length++] = c;
    if (length == 0) return nullptr;
    ElementInfo const* element = ElementInfo::FromShortName(symbol);
    return element->tag == 0 ? nullptr : element;
}

// An element column that names another element settles the matter, so a name beginning with H is
// then no hydrogen.
bool IsHydrogen(pdbData::ATOM const& record) {
    if (ElementInfo const* element = ColumnElement(record)) return element->tag == ElementInfo::H->tag;
    return (record.name[0] == 'H' || record.name[0] == 'h') &&
           ResidueType(record.resName, false).Code != ResidueType::Unknown;
}

}  // namespace

std::array<char, 5> HeldAtomName(pdbData::ATOM const& record) {
    char const* name = record.name;
    std::array<char, 5> held{};
    std::memcpy(held.data(), name, 4);
    if (ResidueType(record.resName, false).Code != ResidueType::Unknown) {
        std::string_view const bare = orv::WithoutOuterBlanks(name);
        if (bare == "OT1" || bare == "OC1" || bare == "O1") return {' ', 'O', ' ', ' ', '\0'};
        if (bare == "OT2" || bare == "OC2" || bare == "O2") return {' ', 'O', 'X', 'T', '\0'};
    }
    // The length is tested first, so memchr looks only at four characters that exist; [HG1 ] holds
    // a blank and keeps its order.
    bool const fourFromFirstColumn = std::strlen(name) == 4 && std::memchr(name, ' ', 4) == nullptr;
    // Two letters in front keep the moved name well formed: [2HG1], [1HH1].
    if (fourFromFirstColumn && IsLetter(name[0]) && IsLetter(name[1]) && IsDigit(name[3]) && IsHydrogen(record))
        held = {name[3], name[0], name[1], name[2], '\0'};
    return held;
}

bool IsOneWordName(pdbData::ATOM const& record) {
    std::string_view const written = orv::WithoutOuterBlanks(std::string_view(record.name));
    return !written.empty() && written.find(' ') == std::string_view::npos;
}

ElementInfo const* RecordElement(pdbData::ATOM const& record) {
    if (ElementInfo const* element = ColumnElement(record)) return element;
    return RetrieveElementFromAtomName(HeldAtomName(record).data(), false);
}

}  // namespace Chemistry
