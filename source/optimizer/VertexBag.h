// A small ordered set of graph vertices whose room follows its members rather than the
// graph's id range: a tree node's bag holds a handful of vertices of a graph that may
// have thousands. Members keep their insertion order; membership is a binary search in
// a sorted copy of their ids.
#pragma once

#include "TrackedBlocks.h"

#include <algorithm>
#include <cstdint>

namespace orv::Graphs {

template <typename Vertex>
class VertexBag {
public:
    VertexBag() = default;
    VertexBag(VertexBag const&) = delete;
    VertexBag& operator=(VertexBag const&) = delete;

    // Empties the bag and makes room for `capacity` members of a graph with ids 1..idRange.
    void Reshape(std::uint16_t idRange, std::uint32_t capacity) {
        idRange_ = idRange;
        members_.reset_capacity(capacity, nullptr);
        ids_.reset_capacity(capacity, nullptr);
    }

    // Raises the room for members to `capacity`, moving them through `buffer` (which must
    // hold them all) so that they keep their order.
    void Regrow(std::uint32_t capacity, TrackedList<Vertex*>& buffer) {
        MoveThrough(members_, capacity, buffer);
        GrowKeepingElements(ids_, capacity);
    }

    // Appends v unless it is a member already.
    void add(Vertex* v) {
        std::uint16_t* const at = std::lower_bound(ids_.begin(), ids_.end(), v->id);
        if (at != ids_.end() && *at == v->id) return;
        members_.push_back(v);
        ids_.push_back(v->id);
        std::rotate(at, ids_.end() - 1, ids_.end());
    }
    bool contains(Vertex const* v) const { return std::binary_search(ids_.begin(), ids_.end(), v->id); }
    void clear() {
        members_.clear();
        ids_.clear();
    }

    std::uint32_t size() const { return static_cast<std::uint32_t>(members_.size()); }
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(members_.max_size()); }
    bool isEmpty() const { return members_.isEmpty(); }
    Vertex* operator[](std::uint32_t i) const { return members_[i]; }
    Vertex** begin() const { return members_.begin(); }
    Vertex** end() const { return members_.end(); }
    std::uint16_t IdRange() const { return idRange_; }

private:
    std::uint16_t idRange_ = 0;
    TrackedList<Vertex*> members_;
    TrackedList<std::uint16_t> ids_;  // the members' ids, ascending
};

}  // namespace orv::Graphs
