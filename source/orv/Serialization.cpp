/*
 * The checked reads of an image that need more than a raw copy: texts, switches and the end of the
 * image. Each failure raises an error text under the unit "CmnDef".
 */
#include "Serialization.h"

namespace orv {

char const* deserlztn_stream::ReadText() {
    // The result points into the image, so it is valid only while that buffer lives. With "AB",
    // NUL, "C" left, it returns "AB" and the cursor stops at "C".
    char const* const text = cursor_;
    // An empty image may have no buffer at all, which memchr must not be given.
    auto const* const nul =
        remaining() == 0 ? nullptr : static_cast<char const*>(std::memchr(text, '\0', remaining()));
    ORV_ASSERT(nul != nullptr, "CmnDef", "Inconsistency in the deserialization stream");
    cursor_ = nul + 1;
    return text;
}

bool deserlztn_stream::ReadSwitch(char const* what) {
    // Read as a number because a bool holding a byte other than 0 or 1 would be undefined
    // behaviour.
    unsigned char value = 0;
    *this >> value;
    if (value > 1) RaiseInvalid(what, "is neither 0 nor 1");
    return value != 0;
}

void deserlztn_stream::RaiseInvalid(char const* what, char const* problem) {
    ORV_RAISE("CmnDef", "Invalid " << what << " in the deserialization stream: " << problem);
}

void deserlztn_stream::ExpectEnd() const {
    ORV_ASSERT_AS(remaining() == 0, "ds.remaining() == 0", "CmnDef",
                  "Inconsistency in the deserialization stream: " << remaining()
                                                                 << " bytes follow the end of the image");
}

}  // namespace orv
