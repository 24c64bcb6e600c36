// The binary library file: a 280-byte header (layout probe, type entries, date, id),
// then per type with records its 1296 bins in bin-index order, n records each.
#include "RotLibBinary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "CmnDef.h"
#include "Crc32.h"
#include "RotLibBinCheck.h"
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
// stay within bounds, and from 0 to as many rotamers per bin as a library holds, so a damaged
// count cannot make the arrays, which are allocated at once, take gigabytes.
bool EntriesValid(unsigned char const* header) {
    bool seen[RotLibMemo::kTypes] = {};
    for (int i = 0; i < RotLibMemo::kTypes; ++i) {
        TypeEntry const entry = EntryAt(header, i);
        if (entry.code < 0 || entry.code >= RotLibMemo::kTypes || seen[entry.code]) return false;
        if (entry.rotamers < 0 || entry.rotamers > RotLibMemo::kMaxBinRotamers) return false;
        seen[entry.code] = true;
    }
    return true;
}

// The file's size that the header's type entries describe.
std::uint64_t DescribedSize(unsigned char const* header) {
    std::uint64_t size = BinaryRotLib::kHeaderSize;
    for (int i = 0; i < RotLibMemo::kTypes; ++i) {
        TypeEntry const entry = EntryAt(header, i);
        if (entry.rotamers > 0)
            size += std::uint64_t{RotLibMemo::kBins} * kRecordSize * static_cast<std::uint64_t>(entry.rotamers);
    }
    return size;
}

// Reads count bytes at offset; false when the file ends or fails before.
bool ReadAt(int descriptor, void* buffer, std::size_t count, std::uint64_t offset) {
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        ssize_t const got = pread(descriptor, out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        count -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool SameTime(timespec const& a, timespec const& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// A library file as it stood when it was looked at: which file, its size and its
// modification and status-change times. The status-change time moves with every write and
// cannot be set back, whereas a file rewritten in place may keep its size and be given its
// former modification time. A look taken within a second of the file's last change is not
// trusted later: a write in the same tick of the file system's clock would leave every
// time as it was.
struct BinaryRotLib::FileState {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    timespec modified{};
    timespec changed{};
    bool settled = false;

    explicit FileState(struct stat const& info)
        : device(info.st_dev), inode(info.st_ino), size(static_cast<std::uint64_t>(info.st_size)),
          modified(info.st_mtim), changed(info.st_ctim) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        settled = info.st_ctim.tv_sec + 1 < now.tv_sec;
    }

    // Whether `now` is this very file unchanged since this look, which was a settled one.
    bool Unchanged(FileState const& now) const {
        return settled && device == now.device && inode == now.inode && size == now.size &&
               SameTime(modified, now.modified) && SameTime(changed, now.changed);
    }
};

namespace {

// The CRC-32 of every library file read whole in this process, with the file as it stood:
// a file unchanged since is not read again, also once no library holds it open, so that
// saving and restoring workspaces that name it do not read it every time.
class CheckedFiles {
public:
    // The CRC-32 of the file now, or false when it is not known for the file as it stands.
    bool Find(BinaryRotLib::FileState const& now, std::uint32_t& crc) {
        std::lock_guard const lock(mutex_);
        auto const found = files_.find({now.device, now.inode});
        if (found == files_.end() || !found->second.first.Unchanged(now)) return false;
        crc = found->second.second;
        return true;
    }

    void Keep(BinaryRotLib::FileState const& state, std::uint32_t crc) {
        if (!state.settled) return;
        std::lock_guard const lock(mutex_);
        files_.insert_or_assign(std::make_pair(state.device, state.inode), std::make_pair(state, crc));
    }

private:
    std::mutex mutex_;
    std::map<std::pair<dev_t, ino_t>, std::pair<BinaryRotLib::FileState, std::uint32_t>> files_;
};

CheckedFiles& Checked() {
    static CheckedFiles* const files = new CheckedFiles;
    return *files;
}

}  // namespace

// One open descriptor per library file (device and inode): libraries of every workspace
// that name the same file read it through this one with pread, which keeps no file
// position, so that a process holding many workspaces keeps one descriptor open.
class BinaryRotLib::SharedFile {
public:
    explicit SharedFile(int descriptor) : descriptor_(descriptor) {}
    SharedFile(SharedFile const&) = delete;
    SharedFile& operator=(SharedFile const&) = delete;
    ~SharedFile() { close(descriptor_); }

    int Descriptor() const { return descriptor_; }

    // The file's size and CRC-32 as it stands now: read whole once, and again only when
    // it has changed since (see FileState).
    bool Check(std::uint64_t& size, std::uint32_t& crc) const {
        struct stat info {};
        if (fstat(descriptor_, &info) != 0) return false;
        FileState const now(info);
        size = now.size;
        if (Checked().Find(now, crc)) return true;
        std::uint32_t sum = 0;
        std::vector<char> chunk(std::size_t{1} << 20);
        for (std::uint64_t offset = 0; offset < now.size;) {
            std::size_t const count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), now.size - offset));
            if (!ReadAt(descriptor_, chunk.data(), count, offset)) return false;
            sum = orv::Crc32(chunk.data(), count, sum);
            offset += count;
        }
        Checked().Keep(now, sum);
        crc = sum;
        return true;
    }

    // The shared file of path and the file as it stands now; null with the system's
    // reason when it cannot be opened.
    static std::shared_ptr<SharedFile> Open(char const* path, std::string& problem, struct stat& info) {
        // Opened without waiting: a FIFO or device is refused below, not waited on.
        int const descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (descriptor < 0) {
            problem = std::strerror(errno);
            return nullptr;
        }
        if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            problem = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
            close(descriptor);
            return nullptr;
        }
        static std::mutex mutex;
        static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedFile>> open_files;
        std::lock_guard const lock(mutex);
        std::erase_if(open_files, [](auto const& entry) { return entry.second.expired(); });
        auto const key = std::make_pair(info.st_dev, info.st_ino);
        if (auto const existing = open_files[key].lock()) {
            close(descriptor);
            return existing;
        }
        auto file = std::make_shared<SharedFile>(descriptor);
        open_files[key] = file;
        return file;
    }

private:
    int descriptor_;
};

bool RotamerLibrary::FileCheck(std::uint64_t&, std::uint32_t&) const { return false; }

bool BinaryRotLib::FileCheck(std::uint64_t& size, std::uint32_t& crc) const { return file_->Check(size, crc); }

bool RotamerLibrary::ReadsSameFileAs(RotamerLibrary const&) const { return false; }

bool BinaryRotLib::ReadsSameFileAs(RotamerLibrary const& other) const {
    auto const* const binary = dynamic_cast<BinaryRotLib const*>(&other);
    return binary != nullptr && opened_->Unchanged(*binary->opened_) && binary->opened_->Unchanged(*opened_);
}

RotamerLibrary* RotamerLibrary::FromBinaryFile(char const* path) {
    ORV_ASSERT(path != nullptr, kUnit, "Null pointer argument");
    return new BinaryRotLib(path);
}

namespace {

// Opens the library file and reads its header; an error text when it is no library.
std::string OpenLibrary(char const* path, std::shared_ptr<BinaryRotLib::SharedFile>& file,
                        unsigned char (&header)[BinaryRotLib::kHeaderSize], struct stat& info);

}  // namespace

std::string RotamerLibrary::BinaryFileProblem(char const* path) {
    std::shared_ptr<BinaryRotLib::SharedFile> file;
    unsigned char header[BinaryRotLib::kHeaderSize];
    struct stat info {};
    return OpenLibrary(path, file, header, info);
}

namespace {

std::string OpenLibrary(char const* path, std::shared_ptr<BinaryRotLib::SharedFile>& file,
                        unsigned char (&header)[BinaryRotLib::kHeaderSize], struct stat& info) {
    std::string reason;
    file = BinaryRotLib::SharedFile::Open(path, reason, info);
    std::uint64_t const size = static_cast<std::uint64_t>(info.st_size);
    std::string const quoted = std::string("\"") + path + "\"";
    if (!file) return "Failed to read binary rotamer lirary from " + quoted + " (" + reason + ")";
    if (!ReadAt(file->Descriptor(), header, sizeof header, 0))
        return "Failed to read rotamer lirary from binary file " + quoted + ": it is shorter than its " +
               std::to_string(BinaryRotLib::kHeaderSize) + "-byte header";
    if (std::memcmp(header, &RotamerInfo::MemLayoutCheckVal(), kRecordSize) != 0 || !EntriesValid(header))
        return "Incorrect binary format of the rotamer library " + quoted;
    std::uint64_t const described = DescribedSize(header);
    if (size != described)
        return "The rotamer library " + quoted + " holds " + std::to_string(size) +
               " bytes where its header describes " + std::to_string(described) +
               ": the file is damaged or incomplete";
    return {};
}

}  // namespace

BinaryRotLib::BinaryRotLib(char const* path) {
    path_ = path;
    unsigned char header[kHeaderSize];
    struct stat info {};
    std::string const problem = OpenLibrary(path, file_, header, info);
    if (!problem.empty()) orv::RaiseError(problem, nullptr, kUnit, __LINE__);
    opened_ = std::make_shared<FileState const>(info);

    std::memcpy(&id, header + kIdOffset, sizeof id);
    std::memcpy(date, header + kDateOffset, kDateLength);
    date[kDateLength] = '\0';

    std::uint64_t running = kHeaderSize;
    for (int i = 0; i < kTypes; ++i) {
        TypeEntry const entry = EntryAt(header, i);
        if (entry.rotamers <= 0) {
            offset_[entry.code] = 0;
            continue;
        }
        auto const n = static_cast<std::uint16_t>(entry.rotamers);
        rotamers_chunk[entry.code] = AllocateChunk(static_cast<std::size_t>(kBins) * n);
        if (rotamers_chunk[entry.code] == nullptr)
            orv::RaiseError("Memory allocation failed", nullptr, kUnit, __LINE__);
        rotamers_number[entry.code] = n;
        offset_[entry.code] = running;
        running += std::uint64_t{kBins} * kRecordSize * n;
    }
}

RotamerInfo const* BinaryRotLib::GetRotamers(Chemistry::ResidueType type, double phi,
                                             double psi, std::int16_t* pCount,
                                             double maxProbSum) const {
    std::uint16_t const n = NumberOfRotamers(type);
    int const phi_index = Chemistry::NearestBinIndex(phi);
    int const psi_index = Chemistry::NearestBinIndex(psi);
    int const b = phi_index * 36 + psi_index;
    std::uint8_t const code = Chemistry::TypeCode(type);
    if (!loaded_[code][b]) {
        if (offset_[code] == 0) {
            if (pCount) *pCount = 0;
            return nullptr;
        }
        RotamerInfo* const target = rotamers_chunk[code] + n * b;
        char const* const name = Chemistry::ResidueType(code, 0).Name();
        // The size was checked when the file was opened: a file that ends early now was
        // changed since.
        if (!ReadAt(file_->Descriptor(), target, std::size_t{kRecordSize} * n,
                    offset_[code] + std::uint64_t{kRecordSize} * n * b))
            ORV_RAISE(kUnit, "Failed to read the rotamers of " << name << " at phi " << BinAngle(phi_index) << ", psi "
                                                               << BinAngle(psi_index) << " from the rotamer library \""
                                                               << path_ << "\": the file was changed or cut short "
                                                                           "while the run read it");
        int const chis = Chemistry::ResidueType(code, 0).ChiNumberRLE();
        auto const damaged = [&](auto const& what) {
            ORV_RAISE(kUnit, "The rotamer library \"" << path_ << "\" is damaged: " << what);
        };
        auto const place = [&] {
            return std::string(name) + " at phi " + std::to_string(BinAngle(phi_index)) + ", psi " +
                   std::to_string(BinAngle(psi_index));
        };
        for (std::uint16_t k = 0; k < n; ++k)
            if (std::string const fault = RotLibCheck::RecordFault(target[k], chis); !fault.empty())
                damaged("a rotamer of " + place() + " has " + fault + " (out of range)");
        // The probabilities of a bin are a distribution: a bin that does not sum to 1 (a
        // library overwritten with zeros) is damage, named here rather than by the
        // interpolation's own check on the weighted sum.
        if (std::string const fault = RotLibCheck::SumFault(target, n); !fault.empty())
            damaged("the probabilities of the rotamers of " + place() + " " + fault);
        for (std::uint16_t k = 0; k < n; ++k) {
            // Each record carries its type and bin: one found elsewhere was written out of place.
            if (target[k].residueType() != code || target[k].bin() != b)
                damaged("a rotamer of " + place() + " is marked as one of type code " +
                        std::to_string(target[k].residueType()) + ", bin " + std::to_string(target[k].bin()) +
                        " (out of place)");
            // A bin lists its rotamers by decreasing probability, which the cut at a
            // probability sum relies on.
            if (k > 0 && target[k].probability > target[k - 1].probability)
                damaged("the rotamers of " + place() + " are not in order of decreasing probability");
        }
        loaded_[code][b] = 1;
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
