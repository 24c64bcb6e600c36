// The atoms of a side chain by name: a sorted run of (name, atom) pairs in one heap block
// that the owner sizes, instead of a tree node per atom. It enumerates in name order, as
// an ordered map does, and an entry given again for a name replaces the earlier one.
#pragma once

#include "AtomID.h"
#include "CmnDef.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Chemistry {

class Atom;

class AtomNameMap {
public:
    using value_type = std::pair<AtomId, Atom*>;
    using const_iterator = std::vector<value_type>::const_iterator;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Room for n entries, so that entering up to n names takes no further heap block.
    void reserve(std::size_t n) { entries_.reserve(n); }
    void clear() { entries_.clear(); }

    const_iterator find(AtomId name) const {
        auto const found = LowerBound(name);
        return found != entries_.end() && found->first == name ? found : entries_.end();
    }

    Atom* at(AtomId name) const {
        auto const found = find(name);
        ORV_ASSERT_AS(found != entries_.end(), "found != end()", "AtomNameMap",
                      "No atom named \"" << name.Text() << "\"");
        return found->second;
    }

    void assign(AtomId name, Atom* atom) {
        auto const place = LowerBound(name);
        if (place != entries_.end() && place->first == name)
            entries_[static_cast<std::size_t>(place - entries_.begin())].second = atom;
        else
            entries_.insert(place, value_type{name, atom});
    }

private:
    const_iterator LowerBound(AtomId name) const {
        return std::lower_bound(entries_.begin(), entries_.end(), name,
                                [](value_type const& entry, AtomId key) { return entry.first < key; });
    }

    std::vector<value_type> entries_;
};

}  // namespace Chemistry
