// A caller-supplied function object behind an interface: maps one value to another.
#pragma once

namespace orv {

template <typename From, typename To>
class ICustomMapping {
public:
    virtual To Map(From value) const = 0;

protected:
    ~ICustomMapping() = default;
};

}  // namespace orv
