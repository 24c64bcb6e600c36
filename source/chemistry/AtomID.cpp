/*
 * Normalizes atom names so that equal names compare equal as one word, and finds the element
 * behind a name. Text assigned to an AtomId is upper-cased and then passes through MakeNice, which
 * checks the pattern of letters and digits and moves the first letter to the second column.
 * Streams carry the four bytes as they are, without that step.
 */
#include "AtomID.h"

#include "CmnDef.h"
#include "Elements.h"

#include <cctype>
#include <cstring>
#include <set>

namespace Chemistry {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::set<AtomId> const& BackboneNames() {
    // Built on the first call and ordered by Word(). The entries are spelled in justified form,
    // since a lookup compares exact bytes.
    static std::set<AtomId> const names = {
        AtomId::Raw(" N  "), AtomId::Raw(" C  "), AtomId::Raw(" CA "), AtomId::Raw(" O  "),
        AtomId::Raw(" H  "), AtomId::Raw(" HA "), AtomId::Raw(" OXT"), AtomId::Raw("1O  "),
        AtomId::Raw("2O  "), AtomId::Raw("1HA "), AtomId::Raw("2HA "), AtomId::Raw("1H  "),
        AtomId::Raw("2H  "), AtomId::Raw("3H  "), AtomId::Raw(" H1 "), AtomId::Raw(" H2 "),
        AtomId::Raw(" H3 ")};
    return names;
}

}  // namespace

AtomId::AtomId(char const* text) : AtomId() { *this = text; }

AtomId& AtomId::operator=(char const* text) {
    // The cast matters because toupper is undefined for negative char values. Characters after the
    // fourth are ignored.
    for (int i = 0; i < 4 && text[i] != '\0'; ++i)
        bytes_[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    MakeNice(false);
    return *this;
}

bool AtomId::MakeNice(bool silent) {
    int letters = 0, firstLetter = -1, lastLetter = -1;
    int digits = 0, firstDigit = -1, lastDigit = -1;
    for (int i = 0; i < 4; ++i) {
        if (IsLetter(bytes_[i])) {
            ++letters;
            if (firstLetter < 0) firstLetter = i;
            lastLetter = i;
        } else if (IsDigit(bytes_[i])) {
            ++digits;
            if (firstDigit < 0) firstDigit = i;
            lastDigit = i;
        }
    }

    char const* fault = nullptr;
    // The letters must be one unbroken run: " C A" has two letters from index 1 to 3, and 2 + 1 is
    // not 3 + 1.
    if (letters == 0 || letters + firstLetter != lastLetter + 1) {
        fault = " is malformed due to alphabetical characters";
    } else if (digits > 0 && lastDigit == firstDigit + digits) {
        // Exactly one non-digit between the first and the last digit, as in [1A2 ].
        fault = " is malformed due to digits";
    } else {
        // Letters and digits together must fill their span without a gap: "C 1 " has 2 of them
        // across 3 columns and fails, while "1HB1" has 4 across 4 and passes.
        int const first = digits > 0 ? std::min(firstLetter, firstDigit) : firstLetter;
        int const last = digits > 0 ? std::max(lastLetter, lastDigit) : lastLetter;
        if (letters + digits != last - first + 1) fault = " is malformed";
    }
    if (fault != nullptr) {
        if (silent) return false;
        ORV_RAISE("AtomID", "Atom's name \"" << Text() << "\"" << fault);
    }

    // Justify on the first letter: it belongs in the second column.
    if (firstLetter == 0) {
        bytes_[3] = bytes_[2];
        bytes_[2] = bytes_[1];
        bytes_[1] = bytes_[0];
        bytes_[0] = ' ';
    } else if (firstLetter > 1) {
        // For " 1HB" the first letter is at index 2, so everything moves left by one and gives
        // "1HB ".
        int const shift = firstLetter - 1;
        for (int i = 0; i < 4; ++i) bytes_[i] = i + shift < 4 ? bytes_[i + shift] : ' ';
    }
    return true;
}

bool AtomId::isAnyOfBackbone() const { return BackboneNames().count(*this) != 0; }

orv::serialztn_stream& operator<<(orv::serialztn_stream& ss, AtomId const& id) {
    ss.write(id.Text(), 4);
    return ss;
}

orv::deserlztn_stream& operator>>(orv::deserlztn_stream& ds, AtomId& id) {
    // The zero bytes after the name stay untouched, which keeps Text() terminated.
    ds.read(id.bytes_, 4);
    return ds;
}

// Takes the name as text because a justified AtomId has no letter in its first column, so the
// two-letter lookup could not apply to it. " CA " looks up C, whereas "CA  " tries the symbol CA
// first, then C, then A.
ElementInfo const* RetrieveElementFromAtomName(char const* name, bool mustExist) {
    char const c0 = name[0];
    // The second character is read only when the first is not the terminator, so an empty name is
    // accepted.
    char const c1 = c0 == '\0' ? '\0' : name[1];
    ElementInfo const* element = ElementInfo::FromTag(0);
    if (IsLetter(c0) && IsLetter(c1)) {
        element = ElementInfo::FromTwoLetters(c0, c1);
        if (element->tag == 0) element = ElementInfo::FromOneLetter(c0);
        if (element->tag == 0) element = ElementInfo::FromOneLetter(c1);
    } else if (IsLetter(c0)) {
        element = ElementInfo::FromOneLetter(c0);
    } else if (IsLetter(c1)) {
        element = ElementInfo::FromOneLetter(c1);
    }
    if (element->tag == 0 && mustExist)
        ORV_RAISE("AtomID", "Unable to retrieve chemical element type from atom name \"" << name << "\"");
    return element;
}

}  // namespace Chemistry
