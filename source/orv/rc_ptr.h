// Shared ownership of one heap object or array: holders share a plain counter and the
// last one to let go deletes the object. Counting is not atomic: a group of holders is
// used by one thread at a time.
#pragma once

#include "Arrays.h"
#include "CmnDef.h"
#include "MemoryTracker.h"

#include <cstdint>

namespace orv {

namespace detail {
// Holders of the optimizer's flat arrays keep the memory tracker informed.
template <typename T>
inline constexpr bool kTrackedShare = false;
template <typename E, std::uint8_t R, typename I>
inline constexpr bool kTrackedShare<Memory::FlatArray<E, R, I>> = true;
}  // namespace detail

// IsArray selects array new and array delete for the object.
template <typename T, bool IsArray = false>
class rc_ptr {
public:
    T* p = nullptr;
    int* rc = new int(1);

    rc_ptr() = default;
    rc_ptr(rc_ptr const& other) : p(other.p), rc(other.rc) {
        if (rc != nullptr) ++*rc;
    }
    rc_ptr& operator=(rc_ptr const& other) {
        if (this != &other) {
            if (rc != nullptr) release(false);
            p = other.p;
            rc = other.rc;
            if (rc != nullptr) ++*rc;
        }
        return *this;
    }
    ~rc_ptr() {
        if (rc != nullptr) release(false);
    }

    // Gives up this holder's reference; the last holder deletes the object. With rearm the
    // holder ends empty and usable; without it, the holder is left with nothing.
    void release(bool rearm) {
        ORV_ASSERT_AS(rc != nullptr, "rc != NULL", "rc_ptr", "Invalid ref counter");
        if (--*rc == 0) {
            if (p != nullptr) Destroy(p);
            p = nullptr;
            if (rearm) {
                *rc = 1;
            } else {
                DestroyCounter(rc);
                rc = nullptr;
            }
            return;
        }
        p = nullptr;
        if (rearm) {
            rc = new int(1);
            if constexpr (detail::kTrackedShare<T>) AddMemoryTrack(rc, 0, "source/rc_ptr", __LINE__);
        } else {
            rc = nullptr;
        }
    }

    // Gives the holder a new object (an array of array_size elements for the array flavour).
    // Other holders of the old object keep it.
    T* New(unsigned array_size = 0) {
        ORV_ASSERT_AS(rc != nullptr, "rc != NULL", "rc_ptr", "Invalid ref counter");
        T* fresh = nullptr;
        if constexpr (IsArray) {
            ORV_ASSERT_AS(array_size != 0, "array_size != 0", "rc_ptr",
                          "New array must have positive size");
            fresh = new T[array_size];
        } else {
            ORV_ASSERT_AS(array_size == 0, "array_size == 0", "rc_ptr",
                          "This template instance can handle only scalar pointers");
            fresh = new T();
        }
        if (fresh != p) {
            release(true);
            p = fresh;
        }
        return fresh;
    }

    T* get() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    T& operator[](std::size_t index) const { return p[index]; }

private:
    static void Destroy(T* object) {
        if constexpr (IsArray) {
            delete[] object;
        } else {
            if constexpr (detail::kTrackedShare<T>) RemoveMemoryTrack(object);
            delete object;
        }
    }
    static void DestroyCounter(int* counter) {
        if constexpr (detail::kTrackedShare<T>) RemoveMemoryTrack(counter);
        delete counter;
    }
};

}  // namespace orv
