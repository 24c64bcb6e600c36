// The program has no built-in rotamer library; a generated data table replaces this
// definition when it is built in.
#include "RotLib.h"

namespace DefaultRotLibData {

void const* GetRotamersChunk(std::int16_t /*residue_index*/, std::int16_t& rotamers_number) {
    rotamers_number = 0;
    return nullptr;
}

}  // namespace DefaultRotLibData
