// A forward enumeration over a sequence: step to the next item, read the current one.
#pragma once

namespace orv::Memory {

template <typename T>
class IEnumerator {
public:
    // Moves to the next item; false (staying on the last item) when there is none.
    virtual bool MoveToNext() = 0;
    virtual T Current() const = 0;

protected:
    ~IEnumerator() = default;
};

}  // namespace orv::Memory
