// The texts the program carries inside itself as enciphered buffers, and the key
// they are enciphered with. Read them with orv::Utilities::Attachment.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kProgramTextsKey = 0x7E4A91C3u;

// The banner printed when the program starts.
const void* ProgramBanner();
