// The binary library file: a 280-byte header (layout probe, type entries, date, id),
// then per type with records its 1296 bins in bin-index order, n records each.
#include "RotLibBinary.h"

#include <sys/types.h>

#include <cstring>
#include <memory>
#include <new>

#include "CmnDef.h"
#include "RotLibFile.h"

namespace {

constexpr char kUnit[] = "RotLib";
constexpr int kRecordSize = sizeof(RotamerInfo);
constexpr int kHeaderRecords = BinaryRotLib::kHeaderSize / kRecordSize;
constexpr int kEntriesOffset = 28;
constexpr int kDateOffset = 252;
constexpr int kIdOffset = 276;
constexpr int kDateLength = 24;


struct TypeEntry {
    std::int16_t code;
    std::int16_t rotamers;
};

TypeEntry EntryAt(unsigned char const* header, int i) {
    TypeEntry entry;
    std::memcpy(&entry.code, header + kEntriesOffset + 4 * i, 2);
    std::memcpy(&entry.rotamers, header + kEntriesOffset + 4 * i + 2, 2);
    return entry;
}

// Every entry names a code 0 to 19 and no code twice, so the arrays indexed by code
// stay within bounds, and no more rotamers per bin than a library holds, so a damaged
// count cannot make the arrays, which are allocated at once, take gigabytes.
bool EntriesValid(unsigned char const* header) {
    bool seen[RotLibMemo::kTypes] = {};
    for (int i = 0; i < RotLibMemo::kTypes; ++i) {
        TypeEntry const entry = EntryAt(header, i);
        if (entry.code < 0 || entry.code >= RotLibMemo::kTypes || seen[entry.code]) return false;
        if (entry.rotamers > RotLibMemo::kMaxBinRotamers) return false;
        seen[entry.code] = true;
    }
    return true;
}

}  // namespace

RotamerLibrary* RotamerLibrary::FromBinaryFile(char const* path) {
    FILE* fRotLib = std::fopen(path, "rb");
    ORV_ASSERT(fRotLib != NULL, kUnit,
               "Failed to read binary rotamer lirary from \"" << path << "\"");
    return new BinaryRotLib(fRotLib);
}

BinaryRotLib::BinaryRotLib(FILE* file) {
    // The file is closed on every failure below; the arrays go with the base part.
    RotLibFile guard(file);
    unsigned char header[kHeaderSize];
    if (std::fread(header, kRecordSize, kHeaderRecords, file) != kHeaderRecords)
        orv::RaiseError("Failed to read rotamer lirary from binary file", nullptr, kUnit,
                        __LINE__);
    if (std::memcmp(header, &RotamerInfo::MemLayoutCheckVal(), kRecordSize) != 0 ||
        !EntriesValid(header))
        orv::RaiseError("Incorrect binary format of the rotamer library", nullptr, kUnit,
                        __LINE__);

    std::memcpy(&id, header + kIdOffset, sizeof id);
    std::memcpy(date, header + kDateOffset, kDateLength);
    date[kDateLength] = '\0';

    file_state.reset(new (std::nothrow) FileState{});
    if (!file_state)
        orv::RaiseError("Memory allocation failed", nullptr, kUnit, __LINE__);
    file_state->file = guard.release();

    std::uint64_t running = kHeaderSize;
    for (int i = 0; i < kTypes; ++i) {
        TypeEntry const entry = EntryAt(header, i);
        if (entry.rotamers <= 0) {
            file_state->offset[entry.code] = 0;
            continue;
        }
        auto const n = static_cast<std::uint16_t>(entry.rotamers);
        rotamers_chunk[entry.code] = AllocateChunk(static_cast<std::size_t>(kBins) * n);
        if (rotamers_chunk[entry.code] == nullptr)
            orv::RaiseError("Memory allocation failed", nullptr, kUnit, __LINE__);
        rotamers_number[entry.code] = n;
        file_state->offset[entry.code] = running;
        running += std::uint64_t{kBins} * kRecordSize * n;
    }
}

void BinaryRotLib::FileStateDeleter::operator()(FileState* state) const {
    if (state->file != nullptr) std::fclose(state->file);
    delete state;
}

RotamerInfo const* BinaryRotLib::GetRotamers(Chemistry::ResidueType type, double phi,
                                             double psi, std::int16_t* pCount,
                                             double maxProbSum) const {
    std::uint16_t const n = NumberOfRotamers(type);
    int const phi_index = Chemistry::NearestBinIndex(phi);
    int const psi_index = Chemistry::NearestBinIndex(psi);
    int const b = phi_index * 36 + psi_index;
    std::uint8_t const code = Chemistry::TypeCode(type);
    if (!file_state->loaded[code][b]) {
        if (file_state->offset[code] == 0) {
            if (pCount) *pCount = 0;
            return nullptr;
        }
        RotamerInfo* const target = rotamers_chunk[code] + n * b;
        auto const position = static_cast<off_t>(file_state->offset[code] +
                                                 std::uint64_t{kRecordSize} * n * b);
        std::size_t rotamers_read = 0;
        if (fseeko(file_state->file, position, SEEK_SET) == 0)
            rotamers_read = std::fread(target, kRecordSize, n, file_state->file);
        std::size_t const rot_number = n;
        ORV_ASSERT(rotamers_read == rot_number, kUnit,
                   "Failed to read rotamer lirary from binary file");
        file_state->loaded[code][b] = 1;
    }
    RotamerInfo const* const bin = rotamers_chunk[code] + n * b;
    CountWithinCut(bin, n, pCount, maxProbSum);
    return bin;
}

void RotamerLibrary::WriteAsBinary(char const* path) const {
    RotLibFile const file(std::fopen(path, "wb"));
    FILE* const fRotLib = file.get();
    ORV_ASSERT(fRotLib != NULL, kUnit, "Failed to open file to save rotamer lirary");

    unsigned char header[BinaryRotLib::kHeaderSize] = {};
    std::memcpy(header, &RotamerInfo::MemLayoutCheckVal(), kRecordSize);
    char const* const date_text = GenDate();
    std::memcpy(header + kDateOffset, date_text, strnlen(date_text, kDateLength));
    std::uint32_t const library_id = Id();
    std::memcpy(header + kIdOffset, &library_id, sizeof library_id);
    for (int code = 0; code < RotLibMemo::kTypes; ++code) {
        TypeEntry const entry{static_cast<std::int16_t>(code),
                              static_cast<std::int16_t>(
                                  NumberOfRotamers(Chemistry::ResidueType(code, 0)))};
        std::memcpy(header + kEntriesOffset + 4 * code, &entry.code, 2);
        std::memcpy(header + kEntriesOffset + 4 * code + 2, &entry.rotamers, 2);
    }
    std::fwrite(header, kRecordSize, kHeaderRecords, fRotLib);

    for (int code = 0; code < RotLibMemo::kTypes; ++code) {
        Chemistry::ResidueType const type(code, 0);
        int const rot_number = NumberOfRotamers(type);
        if (rot_number == 0) continue;
        for (int b = 0; b < RotLibMemo::kBins; ++b) {
            std::int16_t count = 0;
            RotamerInfo const* const bin =
                GetRotamers(type, BinAngle(b / 36), BinAngle(b % 36), &count, -1.0);
            ORV_ASSERT(rot_number == count, kUnit, "Internal inconsistency");
            std::fwrite(bin, kRecordSize, count, fRotLib);
        }
    }
}
