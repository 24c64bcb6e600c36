// The symmetry-image clash search: a box flies along a chain of rigid movements (each
// taking one crystal image of an object to the next) and, image by image, reports the
// pinned boxes it touches. A pinned box stands for an object or a rotamer and carries a
// payload naming it. The caller moves its own copy of the object by the movement the
// search accumulates between two reports and may hand back that copy's exact box to
// sharpen the remaining tests at the same image.
#pragma once

#include "CmnDef.h"
#include "FastMatrix.h"
#include "MovableBoundingBox.h"
#include "ShapesContainer.h"
#include "rc_ptr.h"

#include <cstdint>
#include <deque>

namespace workspace_detail {

// True unless the movement is the identity within the tolerance: the Frobenius norm of
// R - I plus the length of t, each taken with its components scaled by their largest
// magnitude so that neither overflows nor underflows.
inline bool isNotIdentity(orv::Math::SpatialMovement3D const& m, double tolerance) {
    double const deviation = (m.rotation - orv::Math::Matrix3x3::Identity).Norm() + m.translation.Length();
    return !(deviation < tolerance);
}

// How far the inner box sticks out of the outer one: the largest of (inner max - outer max)
// and (outer min - inner min) over the four axes; negative when it lies strictly inside.
inline double BoxJut(orv::kDOPs::Box const& outer, orv::kDOPs::Box const& inner) {
    double jut = -2e300;
    for (unsigned i = 0; i < orv::kDOPs::Box::Geometry::axes; ++i) {
        if (inner.max[i] - outer.max[i] > jut) jut = inner.max[i] - outer.max[i];
        if (outer.min[i] - inner.min[i] > jut) jut = outer.min[i] - inner.min[i];
    }
    return jut;
}

}  // namespace workspace_detail

template <typename P>
class virtual_clashes_iterator {
public:
    using Geometry = orv::kDOPs::Geometry::Tetrahedral;
    using Box = orv::kDOPs::Box;
    using Record = orv::kDOPs::ExtendedShapeInfoTT<Geometry, P>;
    using Shape = orv::kDOPs::ShapeInfoT<Geometry::axes>;
    using Movements = std::deque<orv::Math::SpatialMovement3D>;

    // The movements are kept by reference: they must outlive the search unchanged.
    virtual_clashes_iterator(Movements const& chain, unsigned capacity)
        : pinned_hierachy(capacity), movements(&chain), capacity_(capacity) {
        clashes.New(capacity);
        reset();
    }

    virtual_clashes_iterator(virtual_clashes_iterator const&) = delete;
    virtual_clashes_iterator& operator=(virtual_clashes_iterator const&) = delete;

    // Restarts the flight from the first movement; the flying box and the pinned boxes stay.
    void reset() {
        moved = false;
        forthcoming_move = Identity();
        clash_count = 0;
        clash_position = 1;
        movement_position = static_cast<std::uint32_t>(movements->size()) + 1;
    }

    // Pins one more box with its payload and restarts the flight.
    void add_pinned_box_and_restart(Box const& pinned, P const& payload) {
        ORV_ASSERT_AS(get_ShapesNumber() < MaxCapacity(),
                      "pinned_hierachy.get_ShapesNumber() < pinned_hierachy.MaxCapacity()", "Space",
                      "There is no room for extra pinned box");
        Record record;
        static_cast<Box&>(record) = pinned;
        for (unsigned i = 0; i < Geometry::axes; ++i) record.center[i] = (pinned.min[i] + pinned.max[i]) * 0.5;
        record.payload = payload;
        pinned_hierachy.Add(record);
        reset();
    }

    // The next pinned box touched by an image of the flying box, or null when the chain is
    // exhausted. `tightening` is the exact box of the caller's copy at the image of the
    // previous report; it replaces the flying box for the remaining tests of that image.
    virtual_clashes_iterator* find_next_virtual(Box const* tightening) {
        std::uint32_t const movement_count = static_cast<std::uint32_t>(movements->size());
        if (movement_count == 0) return nullptr;
        moved = false;
        forthcoming_move = Identity();
        if (movement_position > movement_count) {
            movement_position = 0;
            clash_count = 0;
            clash_position = 1;
        }
        for (;;) {
            if (movement_position == movement_count) return nullptr;
            if (tightening != nullptr && clash_position + 1 < clash_count) {
                double const jut_over_stored_box = workspace_detail::BoxJut(box, *tightening);
                ORV_ASSERT(jut_over_stored_box < 0.001, "Space",
                           "Tightened flying box juts out of the stored flying box: box_jut = "
                               << jut_over_stored_box);
                box = *tightening;
                tightening = nullptr;
            }
            if (clash_position < clash_count) {
                ++clash_position;
            } else {
                EnterNextImage((*movements)[movement_position]);
            }
            for (; clash_position < clash_count; ++clash_position)
                if (orv::kDOPs::Overlap<Geometry::axes>(*clashes[clash_position], box)) return this;
            ++movement_position;
        }
    }

    // Calls f with the payload of every pinned box that the flying box touches where it
    // stands (touching counts), in the order of the pinned tree. Meant for the real images,
    // between a reset and the first request: it shares the storage of the flight.
    template <typename F>
    void for_each_touching_pinned(F&& f) {
        auto* const root = pinned_hierachy.GetBVHRoot();
        if (root == nullptr) return;
        Shape const** const list = clashes.get();
        Shape const** const end = root->CollectClashes(&box, list);
        clash_count = 0;
        for (Shape const** p = list; p != end; ++p)
            if (orv::kDOPs::Overlap<Geometry::axes>(**p, box)) f(static_cast<Record const*>(*p)->payload);
    }

    // The pinned record of the current report.
    Record const& current() const { return *static_cast<Record const*>(clashes[clash_position]); }
    P const& payload() const { return current().payload; }

    std::uint32_t get_ShapesNumber() const {
        auto const range = pinned_hierachy.get_ShapesPtrRange();
        return static_cast<std::uint32_t>(range.end() - range.begin());
    }
    std::uint32_t MaxCapacity() const { return capacity_; }

    // The flying box: set by the caller before reset or pinning, moved image by image.
    MovableBoundingBox box;
    // The last request entered a new image.
    bool moved = false;
    // The movement from the image of the previous report to the current image.
    orv::Math::SpatialMovement3D forthcoming_move = Identity();

private:
    static orv::Math::SpatialMovement3D Identity() {
        return {orv::Math::Matrix3x3::Identity, orv::Math::Vector3D::Nill};
    }

    void EnterNextImage(orv::Math::SpatialMovement3D const& m) {
        forthcoming_move = forthcoming_move.Then(m);
        moved = true;
        // Two images at one place come from the client's closure movements and axes.
        ORV_REQUIRE(workspace_detail::isNotIdentity(forthcoming_move, 0.001), "Space",
                    "Duplicated symmetry operators are not allowed");
        box.Move(m);
        Shape const** const list = clashes.get();
        auto* const root = pinned_hierachy.GetBVHRoot();
        Shape const** const end = root != nullptr ? root->CollectClashes(&box, list) : list;
        clash_count = static_cast<std::uint32_t>(end - list);
        clash_position = 0;
    }

    orv::kDOPs::ShapesContainer<Geometry, P, 8> pinned_hierachy;
    orv::rc_ptr<Shape const*, true> clashes;
    Movements const* movements;
    std::uint32_t capacity_;
    std::uint32_t movement_position = 0;
    std::uint32_t clash_position = 1;
    std::uint32_t clash_count = 0;
};
