// A hierarchy over shapes owned elsewhere: a list of shape pointers, sized once at
// construction and kept inline up to N shapes, and a pool of tree nodes kept inline up
// to NodesInline nodes. Objects that exist in great numbers and are rarely queried keep
// no nodes inline: their pool is taken from the heap when a tree is first built, sized
// for the shapes listed then, so that hierarchies never built cost no node memory.
#pragma once

#include "HierarchyBase.h"
#include "LinearContainers.h"

#include <cstdint>

namespace orv::kDOPs {

template <typename G, unsigned N, unsigned NodesInline = 2 * N>
class SmartHierarchy : public HierarchyBase<G> {
public:
    using Base = HierarchyBase<G>;
    using typename Base::BVHierarchy;
    using typename Base::NodeAllocator;
    using typename Base::Shape;
    using typename Base::ShapesRange;

    // Room for `capacity` shapes; a tree over n shapes has at most 2n - 1 nodes, so the
    // pool holds 2 * capacity nodes (inline), or 2n - 1 when the tree is built (on the
    // heap), and splits never run out of nodes.
    explicit SmartHierarchy(std::uint32_t capacity)
        : shapes(capacity, 0), nodes(NodesInline > 0 ? 2 * capacity : 0, 0) {}

    NodeAllocator* get_InitializedBHVAllocator() override {
        std::size_t const needed = shapes.isEmpty() ? 0 : 2 * shapes.size() - 1;
        if (nodes.max_size() < needed)
            nodes.reset_capacity(static_cast<std::uint32_t>(needed), nullptr);
        else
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
    Memory::SmartContainer<Memory::Allocator<BVHierarchy, false, false>, NodesInline> nodes;
};

}  // namespace orv::kDOPs
