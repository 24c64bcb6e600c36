// The base of a link object embedded at a fixed place in the elements of a chain: it
// converts between an element and its link without storing a back pointer.
#pragma once

#include <cstddef>

namespace orv {

template <typename T>
class BidirectionalChainCore {
public:
    // The address of the link inside the given element. It is asked once with the address
    // of raw storage of an element's size, so it must compute the address without reading
    // the element (for example &element->link).
    virtual BidirectionalChainCore const* GetChainCore(T const* element) const = 0;

    // Bytes from the start of an element to its link.
    std::ptrdiff_t get_core_offset() const {
        static std::ptrdiff_t const offset = [this] {
            alignas(T) static unsigned char probe[sizeof(T)];
            auto const* const element = reinterpret_cast<T const*>(probe);
            return reinterpret_cast<char const*>(GetChainCore(element)) -
                   reinterpret_cast<char const*>(probe);
        }();
        return offset;
    }

    // The element that contains this link.
    T* owner() const {
        static std::ptrdiff_t const offset = get_core_offset();
        return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<char const*>(this)) - offset);
    }

    // The link inside the given element.
    BidirectionalChainCore* get_core_of(T* element) const {
        static std::ptrdiff_t const offset = get_core_offset();
        return reinterpret_cast<BidirectionalChainCore*>(reinterpret_cast<char*>(element) + offset);
    }

protected:
    ~BidirectionalChainCore() = default;
};

}  // namespace orv
