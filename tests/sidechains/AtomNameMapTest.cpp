/*
 * Checks the name-to-atom map by entering the same pairs into it and into a std::map, comparing
 * size, order and lookups before and after a clear, and by reading the error text of a lookup that
 * fails.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AtomNameMap.h"
#include "Atoms.h"
#include "CaughtErrorText.h"

using Chemistry::Atom;
using Chemistry::AtomId;
using Chemistry::AtomNameMap;

namespace {

// Names entered in any order, some twice, enumerate as an ordered map of the same
// entries does, the later atom of a name winning.
TEST(AtomNameMap, EnumeratesAsAnOrderedMap) {
    Atom atoms[6];
    std::vector<std::pair<AtomId, Atom*>> const entered = {
        {AtomId::NE2, &atoms[0]}, {AtomId::CB, &atoms[1]}, {AtomId::CG, &atoms[2]},
        {AtomId::CB, &atoms[3]}, {AtomId::CD, &atoms[4]}, {AtomId::CE, &atoms[5]},
    };
    AtomNameMap map;
    std::map<AtomId, Atom*> expected;
    // CB comes in twice, first with atoms[1] and then with atoms[3], so six entries leave five
    // names and CB must give atoms[3].
    for (auto const& [name, atom] : entered) {
        map.assign(name, atom);
        expected[name] = atom;
    }
    // The sizes must agree before the walk below, because the iterator into the std::map advances
    // with it and has no end check of its own.
    ASSERT_EQ(map.size(), expected.size());
    auto it = expected.begin();
    for (auto const& [name, atom] : map) {
        EXPECT_EQ(name, it->first) << name.Text();
        EXPECT_EQ(atom, it->second) << name.Text();
        ++it;
    }
    EXPECT_EQ(map.at(AtomId::CB), &atoms[3]);
    EXPECT_EQ(map.find(AtomId::NE2)->second, &atoms[0]);
    EXPECT_EQ(map.find(AtomId::OG), map.end());

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(AtomId::CB), map.end());
}

TEST(AtomNameMap, AtOfAMissingNameRaisesAnErrorText) {
    Atom atom;
    AtomNameMap map;
    map.assign(AtomId::CB, &atom);
    std::string const text = CaughtErrorText([&] { map.at(AtomId::OD1); });
    EXPECT_NE(text.find("No atom named \" OD1\""), std::string::npos) << text;
}

}  // namespace
