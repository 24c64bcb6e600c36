// The bounding-volume hierarchy over a list of shapes: the owner keeps the shape list and a
// pool of nodes, and the tree is built lazily, a node being split the first time a query
// needs its children. Queries report the pairs of shapes of two trees whose boxes may
// touch, or the shapes whose boxes overlap a query box.
#pragma once

#include "ClashHandler.h"
#include "LinearContainers.h"
#include "ShapeInfo.h"

#include <cstdint>
#include <new>
#include <utility>

namespace orv::kDOPs {

template <typename G>
class HierarchyBase {
public:
    using Shape = ShapeInfoT<G::axes>;
    using Box = MinMaxInfoT<G::axes>;
    using ShapesRange = Memory::PointersRange<Shape const*>;
    using ClashHandler = IShapesClashHandler<G>;

    // A node of the tree: its box, its range of the owner's shape list and, once split,
    // two children whose ranges divide its own. Nodes come from the owner's pool and are
    // only ever released all together.
    struct BVHierarchy {
        Box box;
        Shape const** shapesBegin;
        Shape const** shapesEnd;
        BVHierarchy* left;
        BVHierarchy* right;
        Memory::ICustomAllocator<BVHierarchy>* allocator;
        std::uint32_t shapeCount;

        // A leaf over [begin, end) taken from the pool; its box bounds the range's shapes.
        static BVHierarchy* New(Memory::ICustomAllocator<BVHierarchy>* pool, Shape const** begin,
                                Shape const** end) {
            BVHierarchy* const node = ::new (static_cast<void*>(pool->allocate()))
                BVHierarchy{*Box::Empty, begin, end, nullptr, nullptr, pool,
                            static_cast<std::uint32_t>(end - begin)};
            node->box = node->BoundOfShapes();
            return node;
        }

        bool hasChildren() const { return left != nullptr; }

        // Splits the node unless it is split already; false for a node of one shape.
        // The shapes are divided at the mean of their centres on the axis of the box's
        // largest extent; neither side is ever left empty.
        bool create_subnodes() {
            if (hasChildren()) return true;
            if (shapeCount <= 1) return false;
            Shape const** split = shapesBegin + 1;
            if (shapeCount > 2) split = Partition(LongestAxis());
            left = New(allocator, shapesBegin, split);
            right = New(allocator, split, shapesEnd);
            return true;
        }

        // Tight refit of the subtree after its shapes moved; the shapes stay in their nodes.
        void UpdateBounds() {
            if (hasChildren()) {
                left->UpdateBounds();
                right->UpdateBounds();
                box = left->box;
                box << right->box;
            } else {
                box = BoundOfShapes();
            }
        }

        // Refit of the subtree that only ever grows the boxes.
        void ExtendBoundingBox() {
            if (hasChildren()) {
                left->ExtendBoundingBox();
                right->ExtendBoundingBox();
                box = left->box;
                box << right->box;
            } else {
                for (Shape const** s = shapesBegin; s != shapesEnd; ++s) box << **s;
            }
        }

        // Reports to the handler the pairs (shape of this subtree, shape of the other) that
        // the descent reaches, pruning subtrees whose boxes miss. Each level of descent uses
        // up one unit of depth; at depth 0 every pair of the two nodes' shapes is reported.
        // Returns the number of reports modulo 65536.
        std::uint16_t FindClashes(BVHierarchy* other, ClashHandler* handler, std::uint16_t depth) {
            return FindClashesIf(other, handler, depth, [](Box const& a, Box const& b) { return Overlap(a, b); });
        }

        // As above, with gaps up to the margin counted as touching.
        std::uint16_t FindClashes(BVHierarchy* other, ClashHandler* handler, std::uint16_t depth,
                                  double margin) {
            return FindClashesIf(other, handler, depth,
                                 [margin](Box const& a, Box const& b) { return Overlap(a, b, margin); });
        }

        // Whether the same descent would report any pair.
        bool MayClash(BVHierarchy* other, std::uint16_t depth) {
            return MayClashIf(other, depth, [](Box const& a, Box const& b) { return Overlap(a, b); });
        }

        bool MayClash(BVHierarchy* other, std::uint16_t depth, double margin) {
            return MayClashIf(other, depth,
                              [margin](Box const& a, Box const& b) { return Overlap(a, b, margin); });
        }

        // Writes every shape of the subtree whose box overlaps the query box at out, in
        // consecutive entries the caller provides, and returns the end of what was written.
        Shape const** CollectClashes(Box const* query, Shape const** out) {
            if (!Overlap(box, *query)) return out;
            if (!hasChildren()) {
                if (shapeCount == 1) {
                    *out = *shapesBegin;
                    return out + 1;
                }
                create_subnodes();
            }
            return right->CollectClashes(query, left->CollectClashes(query, out));
        }

        // Appends to out every shape of the subtree whose box overlaps the query box within
        // the margin, in the order of the shape list. Only nodes split already are descended
        // (an unsplit node's shapes are each tested), so the query neither splits a node nor
        // reorders the list: a later walk over the list meets the shapes in the order it
        // would have met them without the query.
        template <typename Out>
        void CollectInListOrder(Box const& query, double margin, Out& out) const {
            if (!Overlap(box, query, margin)) return;
            if (hasChildren()) {
                left->CollectInListOrder(query, margin, out);
                right->CollectInListOrder(query, margin, out);
                return;
            }
            for (Shape const** s = shapesBegin; s != shapesEnd; ++s)
                if (Overlap(static_cast<Box const&>(**s), query, margin)) out.push_back(*s);
        }

    private:
        // With one shape a copy of its box, with more the union of their boxes.
        Box BoundOfShapes() const {
            if (shapeCount == 1) return static_cast<Box const&>(**shapesBegin);
            Box bound = *Box::Empty;
            for (Shape const** s = shapesBegin; s != shapesEnd; ++s) bound << **s;
            return bound;
        }

        // The axis of the largest extent; on equal extents the lower axis.
        unsigned LongestAxis() const {
            unsigned axis = 0;
            double extent = box.max[0] - box.min[0];
            for (unsigned i = 1; i < G::axes; ++i) {
                double const e = box.max[i] - box.min[i];
                if (e > extent) {
                    extent = e;
                    axis = i;
                }
            }
            return axis;
        }

        // Moves the shapes whose centre on the axis lies below the mean to the front, in
        // place from both ends, and returns the split point, never the first entry or the end.
        Shape const** Partition(unsigned axis) {
            double sum = 0.0;
            for (Shape const** s = shapesBegin; s != shapesEnd; ++s) sum += (*s)->center[axis];
            double const mean = sum / shapeCount;

            Shape const** lo = shapesBegin;
            Shape const** hi = shapesEnd;
            Shape const** split = nullptr;
            while (split == nullptr) {
                if ((*lo)->center[axis] >= mean) {
                    do {
                        --hi;
                    } while (hi != lo && (*hi)->center[axis] >= mean);
                    if (hi == lo) {
                        split = lo;
                        break;
                    }
                    std::swap(*lo, *hi);
                }
                ++lo;
                if (lo == hi) split = hi;
            }
            if (split == shapesBegin) return shapesBegin + 1;
            if (split == shapesEnd) return shapesEnd - 1;
            return split;
        }

        template <typename Touch>
        std::uint16_t FindClashesIf(BVHierarchy* other, ClashHandler* handler, std::uint16_t depth,
                                    Touch const& touch) {
            if (!touch(box, other->box)) return 0;
            if (depth == 0) {
                std::uint16_t count = 0;
                for (Shape const** a = shapesBegin; a != shapesEnd; ++a)
                    for (Shape const** b = other->shapesBegin; b != other->shapesEnd; ++b) {
                        handler->HandleClash(*a, *b);
                        ++count;
                    }
                return count;
            }
            std::uint16_t const next = depth - 1;
            bool const mine_split = create_subnodes();
            bool const theirs_split = other->create_subnodes();
            if (mine_split && theirs_split)
                return static_cast<std::uint16_t>(left->FindClashesIf(other->right, handler, next, touch) +
                                                  left->FindClashesIf(other->left, handler, next, touch) +
                                                  right->FindClashesIf(other->left, handler, next, touch) +
                                                  right->FindClashesIf(other->right, handler, next, touch));
            if (mine_split)
                return static_cast<std::uint16_t>(left->FindClashesIf(other, handler, next, touch) +
                                                  right->FindClashesIf(other, handler, next, touch));
            if (theirs_split)
                return static_cast<std::uint16_t>(FindClashesIf(other->left, handler, next, touch) +
                                                  FindClashesIf(other->right, handler, next, touch));
            handler->HandleClash(*shapesBegin, *other->shapesBegin);
            return 1;
        }

        template <typename Touch>
        bool MayClashIf(BVHierarchy* other, std::uint16_t depth, Touch const& touch) {
            if (!touch(box, other->box)) return false;
            if (depth == 0) return true;
            std::uint16_t const next = depth - 1;
            bool const mine_split = create_subnodes();
            bool const theirs_split = other->create_subnodes();
            if (mine_split && theirs_split)
                return left->MayClashIf(other->right, next, touch) || left->MayClashIf(other->left, next, touch) ||
                       right->MayClashIf(other->left, next, touch) || right->MayClashIf(other->right, next, touch);
            if (mine_split) return left->MayClashIf(other, next, touch) || right->MayClashIf(other, next, touch);
            if (theirs_split) return MayClashIf(other->left, next, touch) || MayClashIf(other->right, next, touch);
            return true;
        }
    };

    using NodeAllocator = Memory::ICustomAllocator<BVHierarchy>;

    // The cached root; null while no tree is built.
    BVHierarchy* root = nullptr;

    // Empties the node pool and hands it out for the tree's nodes.
    virtual NodeAllocator* get_InitializedBHVAllocator() = 0;
    virtual ShapesRange get_ShapesPtrRange() const = 0;
    // Drops the tree; the next GetBVHRoot builds a new one over the current shapes.
    virtual void invalidate() { root = nullptr; }

    // The root over all shapes, built on the first call after the tree was dropped; null
    // when there are no shapes.
    BVHierarchy* GetBVHRoot() {
        if (root != nullptr) return root;
        ShapesRange const shapes = get_ShapesPtrRange();
        if (shapes.begin() == shapes.end()) return nullptr;
        root = BVHierarchy::New(get_InitializedBHVAllocator(), shapes.begin(), shapes.end());
        return root;
    }

    // The root's box, or the empty box when there are no shapes.
    Box const* get_BoundingBox() {
        BVHierarchy const* const top = GetBVHRoot();
        return top != nullptr ? &top->box : Box::Empty;
    }

    bool isNotEmpty() const {
        ShapesRange const shapes = get_ShapesPtrRange();
        return shapes.begin() != shapes.end();
    }

protected:
    HierarchyBase() = default;
    HierarchyBase(HierarchyBase const&) = delete;
    HierarchyBase& operator=(HierarchyBase const&) = delete;
    ~HierarchyBase() = default;
};

}  // namespace orv::kDOPs
