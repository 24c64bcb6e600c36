// Receivers of the shape pairs that clash queries find: the handler interface and the
// collector that keeps the pairs in report order in storage sized by its owner.
#pragma once

#include "LinearContainers.h"
#include "ShapeInfo.h"

#include <cstdint>
#include <utility>

namespace orv::kDOPs {

template <typename G>
class IShapesClashHandler {
public:
    using Shape = ShapeInfoT<G::axes>;

    // `mine` is the shape of the hierarchy the query runs on, `theirs` one of the other's.
    virtual void HandleClash(Shape const* mine, Shape const* theirs) = 0;

protected:
    ~IShapesClashHandler() = default;
};

template <typename G>
using ShapesPair = std::pair<ShapeInfoT<G::axes> const*, ShapeInfoT<G::axes> const*>;

// Keeps every reported pair. It is built for the most pairs it can receive and never grows.
template <typename G, unsigned N = 0>
class ClashCollector : public Memory::SmartContainer<Memory::Allocator<ShapesPair<G>, false, false>, N>,
                       public IShapesClashHandler<G> {
public:
    using Shape = ShapeInfoT<G::axes>;

    explicit ClashCollector(std::uint32_t capacity)
        : Memory::SmartContainer<Memory::Allocator<ShapesPair<G>, false, false>, N>(capacity, 0) {}

    void HandleClash(Shape const* mine, Shape const* theirs) override {
        this->push_back(ShapesPair<G>(mine, theirs));
    }
};

}  // namespace orv::kDOPs
