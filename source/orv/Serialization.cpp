#include "Serialization.h"

namespace orv {

char const* deserlztn_stream::ReadText() {
    char const* const text = cursor_;
    auto const* const nul = static_cast<char const*>(std::memchr(text, '\0', remaining()));
    ORV_ASSERT(nul != nullptr, "CmnDef", "Inconsistency in the deserialization stream");
    cursor_ = nul + 1;
    return text;
}

}  // namespace orv
