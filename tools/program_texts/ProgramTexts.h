// The texts the program carries inside itself as enciphered buffers, and the key
// they are enciphered with. Read them with orv::Utilities::Attachment.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kProgramTextsKey = 0x7E4A91C3u;

// The program's notice, printed with its usage text.
const void* ProgramBanner();

// The path of the parameter file in the installation folder (library
// installation_texts, generated at build time from the installation prefix).
const void* InstalledParameterFile();
