// The workspace file: the whole workspace as one binary image (name, parameters,
// crystal settings, residue records, disulfide bonds, interaction edges), saved through
// the two passes of the serialization stream and restored into a new workspace. The
// reader stays inside the image and refuses counts the remaining bytes cannot hold.
#include "Space.h"

#include "CmnDef.h"
#include "FrameAtoms.h"
#include "HBond.h"
#include "InterfaceCall.h"
#include "OutputFile.h"
#include "Paths.h"
#include "Residue.h"
#include "Water.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes of a stored crystal movement (rotation row by row, then translation) and of a
// lattice step.
constexpr std::size_t kMovementRecord = 12 * sizeof(double);
constexpr std::size_t kLatticeStepRecord = 3 * sizeof(double);
// Bytes an object entry needs at least: its identifier and a tag.
constexpr std::size_t kMinObjectEntry = sizeof(std::uint32_t) + 2;

void WriteMovement(orv::serialztn_stream& ss, orv::Math::SpatialMovement3D const& m) {
    for (double const value : m.rotation.e) ss << value;
    ss << m.translation[0] << m.translation[1] << m.translation[2];
}

orv::Math::SpatialMovement3D ReadMovement(orv::deserlztn_stream& ds) {
    orv::Math::SpatialMovement3D m;
    for (double& value : m.rotation.e) ds >> value;
    ds >> m.translation[0] >> m.translation[1] >> m.translation[2];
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
    cfg.Serialize(ss);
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

bool CConformationalSpace::Serialized(std::unique_ptr<char[]>& buffer, std::size_t& size) const {
    try {
        ORV_ASSERT_AS(TUPEX::nonstandard_radii_used == false, "TUPEX::nonstandard_radii_used == false", kSpaceUnit,
                      "Can't serialize workspace which uses nonstandart atom radii");
        orv::serialztn_stream counting;
        Serialize(counting);
        size = counting.size();
        buffer.reset(new (std::nothrow) char[size]());
        if (!buffer) return false;
        orv::serialztn_stream ss(buffer.get());
        Serialize(ss);
        ORV_ASSERT_AS(ss.size() == size, "ss - ss_begin == size", kSpaceUnit,
                      "Two subsequent serialization calls have returned different size");
    } catch (char const* text) {
        orv::Color::Scope const colour(159);
        *orv::get_cout_ptr() << text;
        return false;
    } catch (...) {
        return false;
    }
    return true;
}

bool CConformationalSpace::WriteWorkspace(std::FILE* file) const {
    TUPEX::InterfaceCall const call(this);
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    if (file == nullptr || !Serialized(buffer, size)) return false;
    return std::fwrite(buffer.get(), 1, size, file) == size && std::fflush(file) == 0;
}

bool CConformationalSpace::SaveWorkspace(char const* path) const {
    TUPEX::InterfaceCall const call(this);
    if (path == nullptr || *path == '\0') return false;
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    if (!Serialized(buffer, size)) return false;
    // Written the way the program writes its files: a regular file is replaced whole,
    // keeping its mode, owner and extended attributes; a failure leaves it as it was.
    try {
        orv::OutputFile file(path);
        if (!file.Problem().empty()) return false;
        std::FILE* const stream = file.Stream();
        if (std::fwrite(buffer.get(), 1, size, stream) != size) return false;
        file.Commit();
        return true;
    } catch (char const*) {
        return false;
    } catch (std::bad_alloc const&) {
        return false;
    }
}

CConformationalSpace::CConformationalSpace(orv::deserlztn_stream& ds) {
    try {
        name = ds.ReadText();
        cfg.Deserialize(ds);
        try {
            rotLib = RotamerLibrary::FromBinaryFile(cfg.FilePath.c_str());
        } catch (char const*) {
            orv::Color::Scope const colour(159);
            orv::get_printf_ptr()("\nWarning! Failed to load rotamer library from %s\n", cfg.FilePath.c_str());
        }
        Chemistry::SetupHBondCriterion(cfg.qq_Boost, cfg.OptDistance, cfg.OptDistVar, cfg.Max_H_angle,
                                       cfg.Max_O_angle);

        for (std::uint32_t n = ReadCount(ds, kMovementRecord); n > 0; --n) closureMovements.push_back(ReadMovement(ds));
        for (std::uint32_t n = ReadCount(ds, kLatticeStepRecord); n > 0; --n) {
            orv::Math::Vector3D step;
            ds >> step[0] >> step[1] >> step[2];
            latticeSteps.push_back(step);
        }
        std::uint8_t lock = 0, persistent_space = 0;
        ds >> lock >> persistent_space;
        crystalLock = lock != 0;

        for (std::uint32_t n = ReadCount(ds, kMinObjectEntry); n > 0; --n) {
            std::uint32_t identifier = 0;
            ds >> identifier;
            std::unique_ptr<CResidue> residue(new CResidue(ds));
            ORV_ASSERT_AS(persistent_space ? residue->isPersistent() : true,
                          "persistent_space ? residue->isPersistent() : true", kSpaceUnit,
                          "Residue " << residue->IdString() << " violates persistency");
            add_new_object(rMap, residue.get(), identifier);
            CResidue* const registered = residue.release();
            protein.Add(&registered->residue, 1);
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
        for (std::uint32_t entries = ReadCount(ds, 10); entries > 0; --entries) {
            std::uint32_t identifier = 0;
            std::uint16_t index = 0;
            ds >> identifier >> index;
            auto const r = rMap.find(identifier);
            ORV_ASSERT(r != rMap.end(), kSpaceUnit, "Integrity fault");
            CResidueRotamer* const rotamer = r->second->ResidueRotamerAt(index);
            for (std::uint32_t partners = ReadCount(ds, 6); partners > 0; --partners) {
                ds >> identifier >> index;
                auto const rr = rMap.find(identifier);
                ORV_ASSERT(rr != rMap.end(), kSpaceUnit, "Integrity fault");
                CResidueRotamer* const partner = rr->second->ResidueRotamerAt(index);
                // Bonds are kept from both sides, so that a rotamer leaving takes itself
                // out of its partners' sets; a rotamer is never its own partner.
                ORV_ASSERT(partner != rotamer, kSpaceUnit, "Integrity fault");
                rotamer->bonded.insert(partner);
                partner->bonded.insert(rotamer);
            }
        }
        ORV_EXPECT_TAG(ds, "SS_BONDS_END", kSpaceUnit);

        RotamericList list;
        std::uint32_t const N = GetRotamerics(list, true);
        for (std::uint32_t p = 0; p < N; ++p) {
            std::int32_t j = 0;
            for (ds >> j; j >= 0; ds >> j) {
                ORV_ASSERT_AS(j < (int)N, "j < (int)N", kSpaceUnit, "Error in the serialized stream");
                TRotameric* const A = list[p];
                TRotameric* const B = list[j];
                // Only views that are not transposed are stored, each edge once. The table
                // may have other dimensions than the two ends' rotamer counts: an edge keeps
                // its cells while its ends gain or lose rotamers (an inactive one until the
                // pair touches again), and every use of the table either checks its
                // dimensions or resizes it to the counts first.
                EView* const view = CreateInteractionEdge(A, B);
                ORV_ASSERT_AS(!view->isTransposed, "!view->isTransposed", kSpaceUnit, "Error in the serialized stream");
                view->Deserialize(ds);
                ORV_ASSERT_AS(!view->isTransposed, "!view->isTransposed", kSpaceUnit, "Error in the serialized stream");
            }
        }

        SetPersistency(persistent_space != 0, false);
        ORV_EXPECT_TAG(ds, "WORKSPACE_END", kSpaceUnit);
    } catch (...) {
        Release();
        throw;
    }
}

namespace TUPEX {

IConformationalSpace* RestoreWorkspace(char const* path) {
    TUPEX::InterfaceCall const call;
    if (path == nullptr) return nullptr;
    std::uint32_t const size = orv::GetFileSize(path);
    if (size == 0) return nullptr;
    // Whole kibibytes, with at least one zero byte after the data.
    std::size_t const capacity = (std::size_t{size} + 1 + 1023) / 1024 * 1024;
    std::unique_ptr<char[]> const buffer(new (std::nothrow) char[capacity]());
    if (!buffer) return nullptr;
    std::FILE* const file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    std::size_t const read = std::fread(buffer.get(), 1, size, file);

    IConformationalSpace* space = nullptr;
    try {
        orv::deserlztn_stream ds(buffer.get(), buffer.get() + read);
        space = new CConformationalSpace(ds);
        allow_radii_change = 0;
    } catch (char const* text) {
        orv::Color::Scope const colour(159);
        orv::get_printf_ptr()("\nFailed to load workspace from %s\n%s\n", path, text);
    } catch (...) {
        orv::Color::Scope const colour(159);
        orv::get_printf_ptr()("\nFailed to load workspace from %s\n", path);
    }
    std::fclose(file);
    return space;
}

}  // namespace TUPEX
