// Residue records of the workspace file: a residue position with its backbone atom
// cache, atom-set views, flags, terminal sets, rotamers, boxes and boosts, and each
// rotamer with its state, side chain, energies and backbone remainder. Reading rebuilds
// the side chains and refuses a record whose stored side-chain box does not match the
// rebuilt one.
#include "Residue.h"

#include "CmnDef.h"
#include "Serialization.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

using Box = orv::kDOPs::MinMaxInfoT<4>;

// How far a box sticks out of another: the largest overshoot of a maximum or undershoot
// of a minimum over the axes, never below -2e300.
double JutOver(Box const& a, Box const& b) {
    double jut = -2e300;
    for (unsigned i = 0; i < 4; ++i) {
        jut = std::max(jut, a.max[i] - b.max[i]);
        jut = std::max(jut, b.min[i] - a.min[i]);
    }
    return jut;
}

// The box's maxima and minima through the console print function, each with the format.
void PrintBox(Box const& box, char const* format) {
    auto const print = orv::get_printf_ptr();
    print("\n\t\tMax = [ ");
    for (double const value : box.max) print(format, value);
    print(" ]\n\t\tMin = [ ");
    for (double const value : box.min) print(format, value);
    print(" ]\n");
}

void PrintBoxMismatch(Chemistry::FlexibleSideChain const& fsc, CResidue const& owner, Box const& stored,
                      Box const& actual) {
    orv::Color::Scope const colour(159);
    auto const print = orv::get_printf_ptr();
    print("\nError: Recomputed bounding doesn't match deserialized one for %s%s\nStored:\n",
          fsc.GetResidueType().Name(), owner.IdString());
    PrintBox(stored, " %8.3f");
    print("\nRecomuted:\n");
    PrintBox(actual, " %8.3f");
    print("\nstored_box.jut_over(actual_box) = %g,  actual.jut_over(stored_box) = %g", JutOver(stored, actual),
          JutOver(actual, stored));
    fsc.Print(" %7.3f");
}

void WritePoint(orv::serialztn_stream& ss, orv::Math::Vector3D const& point) {
    ss << point[0] << point[1] << point[2];
}

orv::Math::Vector3D ReadPoint(orv::deserlztn_stream& ds) {
    orv::Math::Vector3D point;
    ds >> point[0] >> point[1] >> point[2];
    return point;
}

// Bytes of the smallest rotamer record: tag, state, class, the side chain's two tags,
// box, energies, flags, probabilities, set indices and frame energy.
constexpr std::size_t kMinRotamerRecord = 16 + 8 + 4 + 7 + 11 + 64 + 8 + 4 + 16 + 2 + 8;

}  // namespace

void CResidue::Serialize(orv::serialztn_stream& ss) const {
    cache.Serialize(ss);
    ss << "CResidue";
    ss << residue.pdbPos.HashCode();
    bb.Serialize(ss);
    for (Chemistry::AtomId const& name : {Chemistry::AtomId::N, Chemistry::AtomId::CA, Chemistry::AtomId::C,
                                          Chemistry::AtomId::O})
        WritePoint(ss, AtomPosition(name));
    ss << static_cast<std::uint8_t>(allowPendentCompletion) << static_cast<std::uint8_t>(persistent)
       << terminal_hash.C << terminal_hash.N;
    SerializeRotamers(ss);
    ss << rBox.active << rBox.all << rBox.enabled;
    for (double const boost : boosts) ss << boost;
}

CResidue::CResidue(orv::deserlztn_stream& ds) : cache(ds), bb(nullptr), residue(nullptr, ' ', nullptr) {
    bb.aCache = &cache;
    for (double& boost : boosts) boost = 1.0;
    // A failure leaves no rotamer behind: they refer to this residue's cache.
    try {
        ORV_EXPECT_TAG(ds, "CResidue", kResidueUnit);
        std::uint32_t packed = 0;
        ds >> packed;
        residue.pdbPos = Chemistry::pdbData::ResidueID(packed);
        bb.Deserialize(ds);
        Vector3D const n = ReadPoint(ds);
        Vector3D const ca = ReadPoint(ds);
        Vector3D const c = ReadPoint(ds);
        Vector3D const o = ReadPoint(ds);
        PlaceBackbone(n, ca, c, o);

        std::uint8_t allow = 0, persistent_residue = 0;
        ds >> allow >> persistent_residue >> terminal_hash.C >> terminal_hash.N;
        allowPendentCompletion = allow != 0;

        std::uint32_t count = 0;
        ds >> count;
        ORV_ASSERT_AS(count < 0xFFFF && count <= ds.remaining() / kMinRotamerRecord,
                      "count < 0xFFFF && count <= ds.remaining() / kMinRotamerRecord", kResidueUnit,
                      "Inconsistency in the deserialization stream");
        for (std::uint32_t left = count; left > 0; --left) {
            std::unique_ptr<CResidueRotamer> rotamer(new CResidueRotamer(ds, this));
            ORV_ASSERT_AS(persistent_residue ? rotamer->isPersistent() : true,
                          "persistent_residue ? rotamer->isPersistent() : true", kResidueUnit,
                          "Rotamer " << left << " violates persistency");
            AddRotamer(rotamer.release());
        }

        InitializeBoundingBox();
        ds >> rBox.active >> rBox.all >> rBox.enabled;
        for (double& boost : boosts) ds >> boost;
        SetPersistency(persistent_residue != 0, false);
        residue.OnAtomsChange();
    } catch (...) {
        EraseAllRotamers();
        throw;
    }
}

void CResidueRotamer::Serialize(orv::serialztn_stream& ss) const {
    ss << "CResidueRotamer";
    TRotamer::Serialize(ss);
    ss << rotamerClass;
    fsc->Serialize(ss);
    ss << fsc->GetBoundingBox();
    std::uint8_t const reserved = 0;
    ss << internalEnergy << fscHash << static_cast<std::uint8_t>(hashDirty) << static_cast<std::uint8_t>(energyDirty)
       << reserved;
    ss << probability << weight;
    fixed.Serialize(ss);
    ss << frameEnergy;
}

CResidueRotamer::CResidueRotamer(orv::deserlztn_stream& ds, CResidue* ownerResidue) {
    ORV_EXPECT_TAG(ds, "CResidueRotamer", kResidueUnit);
    TRotamer::Deserialize(ds);
    ds >> rotamerClass;
    fsc = Chemistry::FlexibleSideChain::Deserialize(ds);
    try {
        Box stored_box;
        ds >> stored_box;
        Box const& scBox = fsc->GetBoundingBox();
        if (!stored_box.isEqual(scBox, 0.001)) PrintBoxMismatch(*fsc, *ownerResidue, stored_box, scBox);
        ORV_ASSERT_AS(stored_box.isEqual(scBox, 0.001), "stored_box.isEqual(scBox,0.001)", kResidueUnit,
                      "Deserialization of residue " << ownerResidue->IdString() << " failed");

        std::uint8_t hash_dirty = 0, energy_dirty = 0, reserved = 0;
        ds >> internalEnergy >> fscHash >> hash_dirty >> energy_dirty >> reserved;
        hashDirty = hash_dirty != 0;
        energyDirty = energy_dirty != 0;
        ds >> probability >> weight;

        owner = ownerResidue;
        fixed.aCache = &ownerResidue->cache;
        fixed.Deserialize(ds);
        ds >> frameEnergy;
    } catch (...) {
        delete fsc;
        fsc = nullptr;
        throw;
    }
}

void CResidue::SubtituteRotamers() {
    for (TRotamer*& slot : rotamers) {
        CResidueRotamer const* const original = slot->AsResidue();
        Box const original_box = original->fsc->GetBoundingBox();

        orv::serialztn_stream counting;
        original->Serialize(counting);
        std::unique_ptr<char[]> const buffer(new char[counting.size()]());
        orv::serialztn_stream writing(buffer.get());
        original->Serialize(writing);

        orv::deserlztn_stream ds(buffer.get(), buffer.get() + counting.size());
        std::unique_ptr<CResidueRotamer> clone(new CResidueRotamer(ds, this));
        Box const& cloned_box = clone->fsc->GetBoundingBox();
        ORV_ASSERT_AS(cloned_box.isEqual(original_box, 0.001), "cloned_box.isEqual( original_box, 0.001 )",
                      kResidueUnit, "Bounding box around cloned rotamer's sidechain does not match the originl one");
        delete slot;
        slot = clone.release();
    }
}
