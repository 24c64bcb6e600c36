// The workspace file: the whole workspace as one binary image (name, parameters,
// crystal settings, residue records, disulfide bonds, interaction edges), saved through
// the two passes of the serialization stream, followed by the checksum of the whole file,
// and restored into a new workspace. The checksum, when the file has one, is checked
// before anything is read; the reader stays inside the image and refuses counts the
// remaining bytes cannot hold.
#include "Space.h"

#include "AtomRadii.h"
#include "CallFailure.h"
#include "ClientOutput.h"
#include "CmnDef.h"
#include "FrameAtoms.h"
#include "HBond.h"
#include "InterfaceCall.h"
#include "OutputFile.h"
#include "Paths.h"
#include "Residue.h"
#include "RotamerLibraryPath.h"
#include "TextStream.h"
#include "Water.h"
#include "WorkspaceChecksum.h"
#include "WriteSignals.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes of a stored crystal movement (rotation row by row, then translation) and of a
// lattice step.
constexpr std::size_t kMovementRecord = 12 * sizeof(double);
constexpr std::size_t kLatticeStepRecord = 3 * sizeof(double);
// How far a stored internal energy may stand from the one its side chain's stored self
// energies give: environment changes below 0.001 leave it as it was (the development
// structures' saved workspaces differ by up to 0.00025).
constexpr double kInternalEnergyTolerance = 0.05;
// Bytes an object entry needs at least: its identifier and a tag.
constexpr std::size_t kMinObjectEntry = sizeof(std::uint32_t) + 2;

void WriteMovement(orv::serialztn_stream& ss, orv::Math::SpatialMovement3D const& m) {
    for (double const value : m.rotation.e) ss << value;
    ss << m.translation[0] << m.translation[1] << m.translation[2];
}

orv::Math::SpatialMovement3D ReadMovement(orv::deserlztn_stream& ds) {
    orv::Math::SpatialMovement3D m;
    for (double& value : m.rotation.e) value = ds.ReadFinite<double>("crystal movement");
    for (unsigned i = 0; i < 3; ++i) m.translation[i] = ds.ReadFinite<double>("crystal movement");
    return m;
}

// A stored count of records of at least `record` bytes each that the rest of the image can hold.
std::uint32_t ReadCount(orv::deserlztn_stream& ds, std::size_t record) {
    std::uint32_t count = 0;
    ds >> count;
    ORV_ASSERT_AS(count <= ds.remaining() / record, "count <= ds.remaining() / record", kSpaceUnit,
                  "Inconsistency in the deserialization stream");
    return count;
}

// A stored residue identifier as the workspace registers it.
std::uint32_t StoredPosition(orv::deserlztn_stream& ds) {
    std::uint32_t identifier = 0;
    ds >> identifier;
    return CResidue::PositionId(identifier);
}

// The rotamer at a stored index of a residue.
CResidueRotamer* StoredRotamer(CResidue const& residue, std::uint16_t index) {
    ORV_ASSERT_AS(index < residue.CountRotamers(), "index < residue.CountRotamers()", kSpaceUnit,
                  "A disulfide bond names rotamer " << index << " of residue " << residue.IdString() << ", which has "
                                                    << residue.CountRotamers());
    return residue.ResidueRotamerAt(index);
}

// A clean internal energy of a rotamer is its side chain's free energy over the stored
// self energies of its conformations.
void CheckInternalEnergies(CResidue const& residue, TupexParams const& parameters) {
    for (TRotamer const* rotamer : residue.rotamers) {
        CResidueRotamer const* const r = rotamer->AsResidue();
        if (r->energyDirty) continue;
        double const expected = r->fsc->GetSelfEnergy(parameters.TypeParams[r->Type().Code].cfrmRT);
        ORV_ASSERT_AS(std::fabs(r->internalEnergy - expected) <= kInternalEnergyTolerance,
                      "fabs(internalEnergy - fsc->GetSelfEnergy(cfrmRT)) <= 0.05", kSpaceUnit,
                      "A rotamer of residue " << residue.IdString() << " holds an internal energy of "
                                              << r->internalEnergy << " where its side chain gives " << expected);
    }
}

// An active edge between two persistent objects holds what the last energy update left:
// a table of their rotamer counts whose cells of active rotamer pairs were computed from
// these very rotamers. The next update checks exactly this and would otherwise fail far
// from the file.
void CheckStoredEdge(TRotameric* A, TRotameric* B, EView const& view) {
    if (!view.active || A->isAltered() || B->isAltered()) return;
    InteractionTable const* const table = view.e_tab.p;
    ORV_ASSERT_AS(table != nullptr && table->dim1 == A->CountRotamers() && table->dim2 == B->CountRotamers(),
                  "table->dim1 == A->CountRotamers() && table->dim2 == B->CountRotamers()", kSpaceUnit,
                  "The stored edge ( " << A->IdString() << ", " << B->IdString()
                                       << " ) has a table of other dimensions than its ends' rotamers");
    for (std::uint16_t i = 0; i < table->dim1; ++i) {
        CResidueRotamer const* const r1 = A->rotamers[i]->AsResidue();
        if (!r1->isActive()) continue;
        for (std::uint16_t j = 0; j < table->dim2; ++j) {
            CResidueRotamer const* const r2 = B->rotamers[j]->AsResidue();
            if (!r2->isActive()) continue;
            unsigned char const* const state = table->rows[i][j].state;
            ORV_ASSERT_AS(state[0] == r1->fixed.Hash() && state[1] == r1->GetFscHash() &&
                              state[2] == r2->fixed.Hash() && state[3] == r2->GetFscHash(),
                          "cell state == rotamers' states", kSpaceUnit,
                          "The stored edge ( " << A->IdString() << ", " << B->IdString() << " ) holds a pair energy of rotamers "
                                               << i << " and " << j << " that was not computed from them");
        }
    }
}

// The entry count, then identifier and record of every entry in ascending identifier order.
template <typename Map>
void WriteObjects(orv::serialztn_stream& ss, Map const& map) {
    ss << static_cast<std::uint32_t>(map.size());
    for (auto const& [identifier, object] : map) {
        ss << identifier;
        static_cast<orv::ISerializable const&>(*object).Serialize(ss);
    }
}

}  // namespace

void CConformationalSpace::Serialize(orv::serialztn_stream& ss) const {
    ss << name.c_str();
    // The library by its absolute path, so that a restore in another working folder finds
    // the same file.
    TupexParams stored = cfg;
    stored.FilePath = libraryPath;
    stored.Serialize(ss);
    ss << static_cast<std::uint32_t>(closureMovements.size());
    for (orv::Math::SpatialMovement3D const& m : closureMovements) WriteMovement(ss, m);
    ss << static_cast<std::uint32_t>(latticeSteps.size());
    for (orv::Math::Vector3D const& step : latticeSteps) ss << step[0] << step[1] << step[2];
    ss << static_cast<std::uint8_t>(crystalLock) << static_cast<std::uint8_t>(persistent);

    WriteObjects(ss, rMap);
    WriteObjects(ss, wMap);
    WriteObjects(ss, fMap);

    // Disulfide bonds, one entry per bonded rotamer: each bond appears from both sides.
    ss << "SS_BONDS_START";
    std::size_t const count_offset = ss.size();
    std::uint32_t bond_entries = 0;
    ss << bond_entries;
    for (auto const& [identifier, residue] : rMap) {
        std::uint16_t index = 0;
        for (TRotamer const* rotamer : residue->rotamers) {
            CResidueRotamer const* const r = rotamer->AsResidue();
            if (!r->bonded.empty()) {
                ss << identifier << index << static_cast<std::uint32_t>(r->bonded.size());
                for (CResidueRotamer const* partner : r->bonded)
                    ss << partner->OwnerResidue()->id << static_cast<std::uint16_t>(partner->index());
                ++bond_entries;
            }
            ++index;
        }
    }
    ss.patch(count_offset, bond_entries);
    ss << "SS_BONDS_END";

    // Edge lists: every edge once, from the end whose view is not transposed, after the
    // partner's position in the list of objects with rotamers.
    ConstRotamericList list;
    std::uint32_t const N = GetRotamerics(list, true);
    for (std::uint32_t p = 0; p < N; ++p) {
        TRotameric const* const A = list[p];
        std::size_t missed_edges_count = A->edges.size();
        for (std::uint32_t j = 0; j < N && missed_edges_count > 0; ++j) {
            auto const edge = A->edges.find(const_cast<TRotameric*>(list[j]));
            if (edge == A->edges.end()) continue;
            if (!edge->second.isTransposed) {
                ss << static_cast<std::int32_t>(j);
                edge->second.Serialize(ss);
            }
            --missed_edges_count;
        }
        ss << static_cast<std::int32_t>(-1);
        ORV_ASSERT(missed_edges_count == 0, kSpaceUnit, "There are unserialized interaction edges");
    }
    ss << "WORKSPACE_END";
}

void CConformationalSpace::Serialized(std::unique_ptr<char[]>& buffer, std::size_t& size) const {
    ORV_REQUIRE(TUPEX::nonstandard_radii_used == false, kSpaceUnit,
                "Can't serialize workspace which uses nonstandart atom radii");
    orv::serialztn_stream counting;
    Serialize(counting);
    size = counting.size();
    // The library file the workspace reads, or the one it was saved with when it was
    // restored without it; none for a workspace whose library cannot be read now.
    TUPEX::WorkspaceChecksum::LibraryFile library = savedLibrary;
    bool const libraryKnown = rotLib != nullptr ? rotLib->FileCheck(library.size, library.crc) : savedLibraryKnown;
    std::size_t const record = libraryKnown ? TUPEX::WorkspaceChecksum::kLibraryRecordSize : 0;
    // Memory the system does not give leaves as std::bad_alloc: the calls that save
    // say so ("Memory ran out"), not that the workspace could not be saved.
    buffer.reset(new char[size + record + TUPEX::WorkspaceChecksum::kTrailerSize]());
    orv::serialztn_stream ss(buffer.get());
    Serialize(ss);
    ORV_ASSERT_AS(ss.size() == size, "ss - ss_begin == size", kSpaceUnit,
                  "Two subsequent serialization calls have returned different size");
    if (libraryKnown) TUPEX::WorkspaceChecksum::WriteLibraryRecord(buffer.get() + size, library);
    size += record;
    TUPEX::WorkspaceChecksum::WriteTrailer(buffer.get(), size);
    size += TUPEX::WorkspaceChecksum::kTrailerSize;
}

namespace {

// A save that failed: the call's line, then why the text raised says.
bool SaveFailed(std::string const& failure, char const* text) {
    return TUPEX::PrintFailure(failure, orv::ErrorReason(text));
}

}  // namespace

bool CConformationalSpace::WriteWorkspace(std::FILE* file) const try {
    std::string const failure = "\nFailed to write workspace \"" + name + "\" to the stream\n";
    if (file == nullptr) return TUPEX::PrintFailure(failure, "No stream was given: the argument is null");
    // The image is made under the lock and written out after it: a stream that keeps the
    // writer waiting (a pipe not read yet) holds up this thread alone.
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    {
        TUPEX::InterfaceCall const call(this);
        try {
            Serialized(buffer, size);
        } catch (char const* text) {
            return SaveFailed(failure, text);
        }
    }
    // A stream on a pipe whose reader has gone, or past the file-size limit, fails the
    // call instead of ending the client by a signal; the failure says the system's reason
    // once the signals are the client's again.
    int refused = 0;
    {
        orv::WriteSignalsHeld const signals;
        errno = 0;
        if (std::fwrite(buffer.get(), 1, size, file) != size || std::fflush(file) != 0) refused = errno != 0 ? errno : EIO;
    }
    return refused == 0 || TUPEX::PrintFailure(failure, std::strerror(refused));
} catch (...) {
    TUPEX::CallFailed(this);
}

bool CConformationalSpace::SaveWorkspace(char const* path) const {
    if (!TUPEX::TextGiven(path, "\nFailed to save workspace to ", "path")) return false;
    // The image is made under the lock and written out after it: a file that keeps the
    // writer waiting holds up this thread alone.
    std::string const failure = "\nFailed to save workspace to " + std::string(path) + "\n";
    std::unique_ptr<TUPEX::ClientOutput> file;
    try {
        TUPEX::InterfaceCall const call(this);
        std::unique_ptr<char[]> buffer;
        std::size_t size = 0;
        Serialized(buffer, size);
        file = std::make_unique<TUPEX::ClientOutput>(readFiles, path, failure, true);
        if (std::fwrite(buffer.get(), 1, size, file->Stream()) != size) return SaveFailed(failure, orv::kMemoryRanOut);
    } catch (char const* text) {
        return SaveFailed(failure, text);
    } catch (std::bad_alloc const&) {
        return SaveFailed(failure, orv::kMemoryRanOut);
    } catch (...) {
        return SaveFailed(failure, "Unknown error");
    }
    return file->Write();
}

CConformationalSpace::CConformationalSpace(orv::deserlztn_stream& ds,
                                           TUPEX::WorkspaceChecksum::LibraryFile const* library) {
    // The file's energies were computed with the built-in radii (a workspace using others
    // is not saved), and radii are process-wide: under other ones the restored workspace
    // would mix them.
    if (std::string const changed = TUPEX::AtomRadii::FirstChanged(); !changed.empty())
        orv::RaiseBareError("\n\nError: The workspace file was computed with the built-in atom radii, which cannot "
                            "take effect in this process (atom radii are process-wide): " + changed);
    try {
        name = ds.ReadText();
        cfg.Deserialize(ds);
        OpenSavedLibrary(library);
        Chemistry::SetupHBondCriterion(cfg.qq_Boost, cfg.OptDistance, cfg.OptDistVar, cfg.Max_H_angle,
                                       cfg.Max_O_angle);

        for (std::uint32_t n = ReadCount(ds, kMovementRecord); n > 0; --n) closureMovements.push_back(ReadMovement(ds));
        for (std::uint32_t n = ReadCount(ds, kLatticeStepRecord); n > 0; --n) {
            orv::Math::Vector3D step;
            for (unsigned i = 0; i < 3; ++i) step[i] = ds.ReadFinite<double>("lattice step");
            latticeSteps.push_back(step);
        }
        crystalLock = ds.ReadSwitch("crystal lock");
        bool const persistent_space = ds.ReadSwitch("persistency mark of the workspace");

        std::uint32_t previous = 0;
        for (std::uint32_t n = ReadCount(ds, kMinObjectEntry); n > 0; --n) {
            // Residues are stored in ascending order of their identifiers, which are their
            // packed positions (a blank insertion code as 0, or as ' ' in earlier files).
            std::uint32_t const identifier = StoredPosition(ds);
            ORV_ASSERT_AS(identifier > previous, "identifier > previous", kSpaceUnit,
                          "Residue identifiers of the workspace file are not in ascending order");
            previous = identifier;
            std::unique_ptr<CResidue> residue(new CResidue(ds));
            ORV_ASSERT_AS(residue->residue.pdbPos.HashCode() == identifier,
                          "residue->residue.pdbPos.HashCode() == identifier", kSpaceUnit,
                          "Residue " << residue->IdString() << " is stored under the identifier of another position");
            ORV_ASSERT_AS(persistent_space ? residue->isPersistent() : true,
                          "persistent_space ? residue->isPersistent() : true", kSpaceUnit,
                          "Residue " << residue->IdString() << " violates persistency");
            add_new_object(rMap, residue.get(), identifier);
            CResidue* const registered = residue.release();
            protein.Add(&registered->residue, 1);
            CheckInternalEnergies(*registered, cfg);
        }
        for (std::uint32_t n = ReadCount(ds, kMinObjectEntry); n > 0; --n) {
            std::uint32_t identifier = 0;
            ds >> identifier;
            std::unique_ptr<CWater> water(new CWater(ds));
            add_new_object(wMap, water.get(), identifier);
            water.release();
        }
        for (std::uint32_t n = ReadCount(ds, kMinObjectEntry); n > 0; --n) {
            std::uint32_t identifier = 0;
            ds >> identifier;
            std::unique_ptr<CFrameAtoms> frame(new CFrameAtoms(ds));
            add_new_object(fMap, frame.get(), identifier);
            frame.release();
        }

        ORV_EXPECT_TAG(ds, "SS_BONDS_START", kSpaceUnit);
        // Each bond is stored from both of its rotamers, each rotamer's entry once: the
        // entries and the partners they list count the bonded rotamers and their bonds
        // once the sets are filled.
        std::uint32_t const entries = ReadCount(ds, 10);
        std::uint64_t listed_partners = 0;
        std::set<CResidueRotamer const*> listed;
        for (std::uint32_t entry = 0; entry < entries; ++entry) {
            std::uint32_t identifier = StoredPosition(ds);
            std::uint16_t index = 0;
            ds >> index;
            auto const r = rMap.find(identifier);
            ORV_ASSERT(r != rMap.end(), kSpaceUnit, "Integrity fault");
            CResidueRotamer* const rotamer = StoredRotamer(*r->second, index);
            ORV_ASSERT_AS(listed.insert(rotamer).second, "listed.insert(rotamer).second", kSpaceUnit,
                          "The disulfide bonds of rotamer " << index << " of residue " << r->second->IdString()
                                                            << " are stored twice");
            for (std::uint32_t partners = ReadCount(ds, 6); partners > 0; --partners) {
                identifier = StoredPosition(ds);
                ds >> index;
                auto const rr = rMap.find(identifier);
                ORV_ASSERT(rr != rMap.end(), kSpaceUnit, "Integrity fault");
                CResidueRotamer* const partner = StoredRotamer(*rr->second, index);
                // Bonds are kept from both sides, so that a rotamer leaving takes itself
                // out of its partners' sets; a bond joins cysteines of two residues.
                ORV_ASSERT(partner != rotamer, kSpaceUnit, "Integrity fault");
                ORV_ASSERT_AS(rr != r && rotamer->Type().Code == Chemistry::ResidueType::CYS &&
                                  partner->Type().Code == Chemistry::ResidueType::CYS,
                              "rr != r && both rotamers are cysteines", kSpaceUnit,
                              "The disulfide bond of " << r->second->IdString() << " with " << rr->second->IdString()
                                                       << " does not join cysteines of two residues");
                rotamer->bonded.insert(partner);
                partner->bonded.insert(rotamer);
                ++listed_partners;
            }
        }
        std::uint64_t bonded_rotamers = 0, partners_held = 0;
        for (auto const& [identifier, residue] : rMap)
            for (TRotamer const* rotamer : residue->rotamers) {
                std::size_t const held = rotamer->AsResidue()->bonded.size();
                bonded_rotamers += held > 0 ? 1 : 0;
                partners_held += held;
            }
        ORV_ASSERT_AS(bonded_rotamers == entries && partners_held == listed_partners,
                      "bonded_rotamers == entries && partners_held == listed_partners", kSpaceUnit,
                      "The disulfide bonds of the workspace file are not stored from both of their rotamers");
        ORV_EXPECT_TAG(ds, "SS_BONDS_END", kSpaceUnit);

        RotamericList list;
        std::uint32_t const N = GetRotamerics(list, true);
        for (std::uint32_t p = 0; p < N; ++p) {
            std::int32_t j = 0;
            // Partners follow in ascending positions, each edge stored once.
            std::int32_t after = -1;
            for (ds >> j; j >= 0; ds >> j) {
                ORV_ASSERT_AS(j < (int)N, "j < (int)N", kSpaceUnit, "Error in the serialized stream");
                ORV_ASSERT_AS(j > after, "j > after", kSpaceUnit,
                              "Error in the serialized stream: edge partners out of order");
                after = j;
                TRotameric* const A = list[p];
                TRotameric* const B = list[j];
                ORV_ASSERT_AS(A->edges.find(B) == A->edges.end(), "A->edges.find(B) == A->edges.end()", kSpaceUnit,
                              "The edge ( " << A->IdString() << ", " << B->IdString() << " ) is stored twice");
                // Only views that are not transposed are stored, each edge once. The table
                // may have other dimensions than the two ends' rotamer counts: an edge keeps
                // its cells while its ends gain or lose rotamers (an inactive one until the
                // pair touches again), and every use of the table either checks its
                // dimensions or resizes it to the counts first.
                EView* const view = CreateInteractionEdge(A, B);
                ORV_ASSERT_AS(!view->isTransposed, "!view->isTransposed", kSpaceUnit, "Error in the serialized stream");
                view->Deserialize(ds);
                ORV_ASSERT_AS(!view->isTransposed, "!view->isTransposed", kSpaceUnit, "Error in the serialized stream");
                CheckStoredEdge(A, B, *view);
            }
        }

        SetPersistency(persistent_space, false);
        ORV_EXPECT_TAG(ds, "WORKSPACE_END", kSpaceUnit);
        ds.ExpectEnd();
    } catch (...) {
        Release();
        throw;
    }
}

void CConformationalSpace::OpenSavedLibrary(TUPEX::WorkspaceChecksum::LibraryFile const* library) {
    libraryPath = cfg.FilePath;
    if (library != nullptr) {
        savedLibrary = *library;
        savedLibraryKnown = true;
    }
    // Without the library the workspace keeps its energies, rotamers and solution; what
    // needs the library says that it has none.
    auto const without = [&](std::string const& reason) {
        orv::Color::Scope const colour(159);
        orv::get_printf_ptr()("\nWarning! Failed to load rotamer library from %s\n%s; the workspace is restored "
                              "without a rotamer library\n",
                              cfg.FilePath.c_str(), reason.c_str());
    };
    try {
        rotLib = RotamerLibrary::FromBinaryFile(cfg.FilePath.c_str());
    } catch (char const* text) {
        without(orv::ErrorReason(text));
        return;
    }
    if (library != nullptr) {
        TUPEX::WorkspaceChecksum::LibraryFile found;
        bool const read = rotLib->FileCheck(found.size, found.crc);
        if (!read || found.size != library->size || found.crc != library->crc) {
            delete rotLib;
            rotLib = nullptr;
            orv::TextStream reason;
            reason << "The file \"" << cfg.FilePath << "\" is not the rotamer library the workspace was saved with: ";
            if (read)
                reason << "it holds " << found.size << " bytes with the CRC-32 " << TUPEX::WorkspaceChecksum::CrcText(found.crc) << " where ";
            else
                reason << "it could not be read whole, and ";
            reason << "the workspace file records " << library->size << " bytes with the CRC-32 " << TUPEX::WorkspaceChecksum::CrcText(library->crc);
            without(reason.str());
            return;
        }
    }
    readFiles.Add(cfg.FilePath.c_str(), "a rotamer library it read");
    // A file of an earlier version may name it relative to the working folder: the next
    // save names the file opened here by its absolute path.
    libraryPath = TUPEX::AbsolutePath(cfg.FilePath);
}

CConformationalSpace* CConformationalSpace::Restore(char const* begin, char const* end, char const* source) {
    try {
        char const* const trailer = TUPEX::WorkspaceChecksum::ImageEnd(begin, end);
        TUPEX::WorkspaceChecksum::LibraryFile library;
        bool recorded = false;
        char const* const image_end =
            trailer == end ? end : TUPEX::WorkspaceChecksum::LibraryRecord(begin, trailer, library, recorded);
        orv::deserlztn_stream ds(begin, image_end);
        std::unique_ptr<CConformationalSpace> space(new CConformationalSpace(ds, recorded ? &library : nullptr));
        TUPEX::allow_radii_change = 0;
        return space.release();
    } catch (char const* text) {
        // A damaged file is a fault of the input: its reason is shown without the check
        // and the place in the code that found it.
        std::string reason(text);
        std::size_t const check = std::min(reason.find("\nAssertion of "), reason.find("\nfile \""));
        if (check != std::string::npos) reason.erase(check);
        TUPEX::PrintFailure("\nFailed to load workspace from " + std::string(source) + "\n", reason);
    } catch (...) {
        TUPEX::PrintFailure("\nFailed to load workspace from " + std::string(source) + "\n", "Unknown error");
    }
    return nullptr;
}

namespace TUPEX {

IConformationalSpace* RestoreWorkspace(char const* path) {
    TUPEX::InterfaceCall const call;
    if (!TUPEX::TextGiven(path, "\nFailed to load workspace from ", "path")) return nullptr;
    // Opened without waiting: a FIFO or device is refused below, not waited on.
    int const descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return nullptr;
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        close(descriptor);
        return nullptr;
    }
    // The whole file and one more byte: a file that reads longer or shorter than its size
    // changed while it was read.
    std::size_t const size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<char[]> const buffer(new (std::nothrow) char[size + 1]);
    std::size_t read_bytes = 0;
    bool failed = buffer == nullptr;
    while (!failed && read_bytes <= size) {
        ssize_t const count = read(descriptor, buffer.get() + read_bytes, size + 1 - read_bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            failed = count < 0;
            break;
        }
        read_bytes += static_cast<std::size_t>(count);
    }
    close(descriptor);
    if (buffer == nullptr) return nullptr;
    if (failed || read_bytes != size) {
        TUPEX::PrintFailure("\nFailed to load workspace from " + std::string(path) + "\n",
                            "The file could not be read whole");
        return nullptr;
    }
    CConformationalSpace* const space = CConformationalSpace::Restore(buffer.get(), buffer.get() + size, path);
    if (space != nullptr) space->readFiles.AddWorkspaceFile(path);
    return space;
}

}  // namespace TUPEX
