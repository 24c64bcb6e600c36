// Test helper: the image an object writes through the two passes of the serialization
// stream (a counting pass, then a writing pass into a buffer of the counted size).
#pragma once

#include "Serialization.h"

#include <vector>

inline std::vector<char> SerializedImage(orv::ISerializable const& object) {
    orv::serialztn_stream counting;
    object.Serialize(counting);
    std::vector<char> image(counting.size());
    orv::serialztn_stream writing(image.data());
    object.Serialize(writing);
    return image;
}
