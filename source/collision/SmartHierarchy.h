// A hierarchy over shapes owned elsewhere: a list of shape pointers and a pool of tree
// nodes, both sized once at construction and kept inline up to N shapes (2N nodes).
#pragma once

#include "HierarchyBase.h"
#include "LinearContainers.h"

#include <cstdint>

namespace orv::kDOPs {

template <typename G, unsigned N>
class SmartHierarchy : public HierarchyBase<G> {
public:
    using Base = HierarchyBase<G>;
    using typename Base::BVHierarchy;
    using typename Base::NodeAllocator;
    using typename Base::Shape;
    using typename Base::ShapesRange;

    // Room for `capacity` shapes and 2 * capacity nodes; a tree over n shapes has at most
    // 2n - 1 nodes, so splits never run out of nodes.
    explicit SmartHierarchy(std::uint32_t capacity) : shapes(capacity, 0), nodes(2 * capacity, 0) {}

    NodeAllocator* get_InitializedBHVAllocator() override {
        nodes.clear();
        return &nodes;
    }

    ShapesRange get_ShapesPtrRange() const override { return {shapes.begin(), shapes.end()}; }

    void invalidate() override {
        this->root = nullptr;
        nodes.clear();
    }

    // Forgets the tree and the shapes.
    virtual void Clear() {
        this->invalidate();
        shapes.clear();
    }

    // Lists one more shape; the tree is rebuilt on the next query.
    void AddShape(Shape const* shape) {
        shapes.push_back(shape);
        this->invalidate();
    }

    Memory::SmartContainer<Memory::Allocator<Shape const*, false, false>, N> shapes;
    Memory::SmartContainer<Memory::Allocator<BVHierarchy, false, false>, 2 * N> nodes;
};

}  // namespace orv::kDOPs
