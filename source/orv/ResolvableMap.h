// Maps that turn a key into a pointer to its value, or null, behind one interface; the
// relayed map asks a parent resolver for the keys it lacks, so a part sees its whole's
// entries as its own.
#pragma once

#include <functional>
#include <map>
#include <memory>

namespace orv {

template <typename K, typename V>
class IResolver {
public:
    virtual V* resolve(K const& key) const = 0;

protected:
    ~IResolver() = default;
};

template <typename K, typename V, typename Compare = std::less<K>,
          typename Alloc = std::allocator<std::pair<K const, V>>>
class ResolvableMap : public IResolver<K, V>, public std::map<K, V, Compare, Alloc> {
public:
    using std::map<K, V, Compare, Alloc>::map;

    // The stored value, valid while its entry stays in the map; null for an absent key.
    V* resolve(K const& key) const override {
        auto const found = this->find(key);
        return found == this->end() ? nullptr : const_cast<V*>(&found->second);
    }
};

template <typename K, typename V, typename Compare = std::less<K>,
          typename Alloc = std::allocator<std::pair<K const, V>>>
class RelayedResolvableMap : public ResolvableMap<K, V, Compare, Alloc> {
public:
    // Asked for keys this map lacks; not owned, may be null.
    IResolver<K, V> const* parent = nullptr;

    RelayedResolvableMap() = default;
    explicit RelayedResolvableMap(IResolver<K, V> const* parent_resolver) : parent(parent_resolver) {}

    V* resolve(K const& key) const override {
        if (V* const own = ResolvableMap<K, V, Compare, Alloc>::resolve(key)) return own;
        return parent != nullptr ? parent->resolve(key) : nullptr;
    }
};

}  // namespace orv
