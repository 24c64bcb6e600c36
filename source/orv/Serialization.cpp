#include "Serialization.h"

namespace orv {

char const* deserlztn_stream::ReadText() {
    char const* const text = cursor_;
    // An empty image may have no buffer at all, which memchr must not be given.
    auto const* const nul =
        remaining() == 0 ? nullptr : static_cast<char const*>(std::memchr(text, '\0', remaining()));
    ORV_ASSERT(nul != nullptr, "CmnDef", "Inconsistency in the deserialization stream");
    cursor_ = nul + 1;
    return text;
}

}  // namespace orv
