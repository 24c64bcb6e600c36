// Residue records of the workspace file: a residue position with its backbone atom
// cache, atom-set views, flags, terminal sets, rotamers, boxes and boosts, and each
// rotamer with its state, side chain, energies and backbone remainder. Reading rebuilds
// the side chains and refuses a record whose stored side-chain box does not match the
// rebuilt one.
#include "Residue.h"

#include "CmnDef.h"
#include "Serialization.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>

namespace {

using Box = orv::kDOPs::MinMaxInfoT<4>;

// How far a box sticks out of another: the largest overshoot of a maximum or undershoot
// of a minimum over the axes, never below -2e300.
double JutOver(Box const& a, Box const& b) {
    // Positive means a sticks out of b by that much on its worst axis, negative means it lies
    // inside with that margin. With a.max 5.0 against b.max 4.7 on one axis, and a inside
    // elsewhere, the result is 0.3. A NaN difference loses the comparison in std::max and leaves
    // the running value as it is.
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

// Called just before the box assertion of the rotamer constructor raises, so that the console
// holds both boxes and the rebuilt side chain. The overshoot is printed in both directions, as one
// number alone would not tell a larger box from a shifted one.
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

// The three coordinates go out in index order, the order in which ReadPoint takes them back.
void WritePoint(orv::serialztn_stream& ss, orv::Math::Vector3D const& point) {
    ss << point[0] << point[1] << point[2];
}

orv::Math::Vector3D ReadPoint(orv::deserlztn_stream& ds) {
    orv::Math::Vector3D point;
    for (unsigned i = 0; i < 3; ++i) point[i] = ds.ReadFinite<double>("backbone atom coordinate");
    return point;
}

// The square is left without a root, so a limit to compare it with has to be squared as well.
double SquaredGap(orv::Math::Vector3D const& a, orv::Math::Vector3D const& b) {
    double sum = 0;
    for (unsigned i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// A stored box of rotamers: finite bounds, or the empty box that no rotamer extends.
Box ReadRotamersBox(orv::deserlztn_stream& ds) {
    Box box;
    ds >> box;
    // The empty box is recognised bit for bit and skips the checks below. A box with a minimum
    // above its maximum therefore passes just when it is exactly Box::Empty, while one of zero
    // width (min equal to max) is accepted as an ordinary box.
    bool const empty = std::memcmp(&box, Box::Empty, sizeof box) == 0;
    for (unsigned i = 0; i < 4 && !empty; ++i)
        if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i]) || box.min[i] > box.max[i])
            orv::deserlztn_stream::RaiseInvalid("box of rotamers", "is neither empty nor finite");
    return box;
}

// The largest energy of a rotamer with fixed atoms a record may hold: each atom pair's
// repulsion stops at 10.
constexpr double kLargestStoredEnergy = 1e6;

// Bytes of the smallest rotamer record: tag, state, class, the side chain's two tags,
// box, energies, flags, probabilities, set indices and frame energy.
constexpr std::size_t kMinRotamerRecord = 16 + 8 + 4 + 7 + 11 + 64 + 8 + 4 + 16 + 2 + 8;

}  // namespace

// The order of the writes is the format: the deserializing constructor reads the same fields in
// the same order, so a change here needs its twin there. The atom cache comes ahead of the tag
// because the constructor reads it in its initializer list, before its body can check a tag.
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
    // The reader expects a 32-bit count here, followed by that many rotamer records.
    SerializeRotamers(ss);
    ss << rBox.active << rBox.all << rBox.enabled;
    for (double const boost : boosts) ss << boost;
}

// The backbone set, the terminal sets and the rotamers' fixed atoms are all indices into the atom
// cache, so the cache is read first and the rest is checked against it. The stored boxes come
// after the rotamers because they are compared with boxes computed from them.
CResidue::CResidue(orv::deserlztn_stream& ds) : cache(ds), bb(nullptr), residue(nullptr, ' ', nullptr) {
    // The set was constructed without a cache; it needs this one before Deserialize and the
    // GetCache call below.
    bb.aCache = &cache;
    // A boost multiplies the probability inside the logarithm of the self energy, so 1.0 is the
    // neutral value. The stored boosts replace it at the end of the record.
    for (double& boost : boosts) boost = 1.0;
    // A failure leaves no rotamer behind: they refer to this residue's cache.
    try {
        ORV_EXPECT_TAG(ds, "CResidue", kResidueUnit);
        std::uint32_t packed = 0;
        ds >> packed;
        residue.pdbPos = Chemistry::pdbData::ResidueID(PositionId(packed));
        bb.Deserialize(ds);
        Vector3D const n = ReadPoint(ds);
        Vector3D const ca = ReadPoint(ds);
        Vector3D const c = ReadPoint(ds);
        Vector3D const o = ReadPoint(ds);
        PlaceBackbone(n, ca, c, o);
        // The backbone atoms of the residue's atom set stand where the record puts them.
        for (kDOPsAtomCache::Member const member : cache.GetCache(bb.Hash())) {
            // Atoms other than N, CA, C and O pass unchecked, and so does a name the residue's
            // atom map does not resolve. The limit of 1e-6 is a squared distance, that is 0.001 in
            // length: an atom 0.002 away along one axis gives 4e-6 and the record is refused.
            Chemistry::Atom const* const stored = residue.atomMap.resolve(member->name);
            bool const backbone = member->name == Chemistry::AtomId::N || member->name == Chemistry::AtomId::CA ||
                                  member->name == Chemistry::AtomId::C || member->name == Chemistry::AtomId::O;
            ORV_ASSERT_AS(!backbone || stored == nullptr ||
                              SquaredGap(stored->position, member->payload->position) <= 1e-6,
                          "cached backbone atom == stored backbone atom", kResidueUnit,
                          "The backbone of residue " << IdString() << " is not where its atom cache holds it");
        }

        allowPendentCompletion = ds.ReadSwitch("pendent completion switch of a residue");
        // Kept in a local until the rotamers and boxes have been checked against it; the residue
        // takes the mark at the end, through SetPersistency.
        bool const persistent_residue = ds.ReadSwitch("persistency mark of a residue");
        ds >> terminal_hash.C >> terminal_hash.N;
        // Slot 0 stands for no set, so it passes whatever the cache holds; another slot has to be
        // below the cache's slot count.
        auto const held = [this](std::uint8_t slot) { return slot == 0 || slot < cache.SlotCount(); };
        ORV_ASSERT_AS(held(terminal_hash.C) && held(terminal_hash.N), "held(terminal_hash.C) && held(terminal_hash.N)",
                      kResidueUnit,
                      "Residue " << IdString() << " names terminal atom sets its atom cache does not hold");

        std::uint32_t count = 0;
        ds >> count;
        // The smallest record takes 148 bytes, so 1480 remaining bytes allow at most 10 rotamers.
        // This stops a damaged count before the loop starts to build rotamers from it.
        ORV_ASSERT_AS(count < 0xFFFF && count <= ds.remaining() / kMinRotamerRecord,
                      "count < 0xFFFF && count <= ds.remaining() / kMinRotamerRecord", kResidueUnit,
                      "Inconsistency in the deserialization stream");
        // The count runs down, so the number in the message below is the count of rotamers left,
        // the failing one included: the second of five is reported as rotamer 4.
        for (std::uint32_t left = count; left > 0; --left) {
            // The unique_ptr frees the rotamer if the persistency check raises. After release it
            // belongs to the residue, and a later failure removes it through EraseAllRotamers.
            std::unique_ptr<CResidueRotamer> rotamer(new CResidueRotamer(ds, this));
            ORV_ASSERT_AS(persistent_residue ? rotamer->isPersistent() : true,
                          "persistent_residue ? rotamer->isPersistent() : true", kResidueUnit,
                          "Rotamer " << left << " violates persistency");
            AddRotamer(rotamer.release());
        }

        // The boxes are computed from the rotamers just added and copied before the three reads
        // below overwrite rBox; without the copy there would be nothing to compare the stored
        // boxes with.
        InitializeBoundingBox();
        Boxes const computed = rBox;
        rBox.active = ReadRotamersBox(ds);
        rBox.all = ReadRotamersBox(ds);
        rBox.enabled = ReadRotamersBox(ds);
        // A persistent residue's boxes are those of its rotamers, as the energy update
        // checks them.
        ORV_ASSERT_AS(!persistent_residue || (rBox.all.isEqual(computed.all, 0.002) &&
                                              rBox.enabled.isEqual(computed.enabled, 0.002) &&
                                              rBox.active.isEqual(computed.active, 0.002)),
                      "!persistent_residue || rBox.isEqual(computed, 0.002)", kResidueUnit,
                      "The stored boxes of residue " << IdString() << " are not those of its rotamers");
        for (double& boost : boosts) {
            boost = ds.ReadFinite<double>("probability boost");
            // GetSelfEnergy takes the logarithm of probability times boost, so zero or a negative
            // boost has no energy. The negated comparison refuses a NaN as well.
            if (!(boost > 0)) orv::deserlztn_stream::RaiseInvalid("probability boost", "is not positive");
        }
        SetPersistency(persistent_residue, false);
        residue.OnAtomsChange();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the rotamers are
        // erased here, while the cache member they refer to still exists.
        EraseAllRotamers();
        throw;
    }
}

void CResidueRotamer::Serialize(orv::serialztn_stream& ss) const {
    ss << "CResidueRotamer";
    TRotamer::Serialize(ss);
    ss << rotamerClass;
    fsc->Serialize(ss);
    // The box is stored as a check value: the reader rebuilds the side chain, computes its box
    // anew and compares the two.
    ss << fsc->GetBoundingBox();
    // Written as zero; the reader refuses another value, so a use of this byte has to change both
    // sides.
    std::uint8_t const reserved = 0;
    ss << internalEnergy << fscHash << static_cast<std::uint8_t>(hashDirty) << static_cast<std::uint8_t>(energyDirty)
       << reserved;
    ss << probability << weight;
    fixed.Serialize(ss);
    ss << frameEnergy;
}

// The owner's atom cache must already be read, as the fixed atom set is resolved in it. The
// rotamer is not added to the owner here; that is left to the caller, which lets SubtituteRotamers
// put the result into an existing slot.
CResidueRotamer::CResidueRotamer(orv::deserlztn_stream& ds, CResidue* ownerResidue) {
    ORV_EXPECT_TAG(ds, "CResidueRotamer", kResidueUnit);
    TRotamer::Deserialize(ds);
    ds >> rotamerClass;
    fsc = Chemistry::FlexibleSideChain::Deserialize(ds);
    try {
        Box stored_box;
        ds >> stored_box;
        Box const& scBox = fsc->GetBoundingBox();
        // The print has to precede the assertion, which leaves the constructor, and it uses the
        // same tolerance of 0.001 so that the two agree on what a mismatch is.
        if (!stored_box.isEqual(scBox, 0.001)) PrintBoxMismatch(*fsc, *ownerResidue, stored_box, scBox);
        ORV_ASSERT_AS(stored_box.isEqual(scBox, 0.001), "stored_box.isEqual(scBox,0.001)", kResidueUnit,
                      "Deserialization of residue " << ownerResidue->IdString() << " failed");

        internalEnergy = ds.ReadFinite<double>("internal energy of a rotamer");
        ds >> fscHash;
        hashDirty = ds.ReadSwitch("profile mark of a rotamer");
        energyDirty = ds.ReadSwitch("energy mark of a rotamer");
        std::uint8_t reserved = 0;
        ds >> reserved;
        if (reserved != 0) orv::deserlztn_stream::RaiseInvalid("reserved byte of a rotamer", "is not 0");
        // A clean profile id names one of the side chain's cached profiles.
        ORV_ASSERT_AS(hashDirty || (fscHash >= 1 && fscHash <= fsc->ProfileCount()),
                      "hashDirty || (fscHash >= 1 && fscHash <= fsc->ProfileCount())", kResidueUnit,
                      "A rotamer of residue " << ownerResidue->IdString()
                                              << " names an energy profile its side chain does not hold");
        probability = ds.ReadFinite<double>("probability of a rotamer");
        // The self energy takes the logarithm of this value. The weight below has just to be
        // finite, so zero or a negative weight is accepted.
        if (!(probability > 0)) orv::deserlztn_stream::RaiseInvalid("probability of a rotamer", "is not positive");
        weight = ds.ReadFinite<double>("weight of a rotamer");

        owner = ownerResidue;
        // The set has to know its cache before Deserialize.
        fixed.aCache = &ownerResidue->cache;
        fixed.Deserialize(ds);
        frameEnergy = ds.ReadFinite<double>("frame energy of a rotamer");
        // At 10 per atom pair the limit of 1e6 corresponds to 100,000 pairs at full repulsion.
        if (std::fabs(frameEnergy) > kLargestStoredEnergy)
            orv::deserlztn_stream::RaiseInvalid("frame energy of a rotamer", "lies beyond any the energy function gives");
    } catch (...) {
        // A throwing constructor gets no destructor call, so the side chain, owned through a plain
        // pointer, is freed here.
        delete fsc;
        fsc = nullptr;
        throw;
    }
}

// Replaces each rotamer by a copy made through its own record, so the copy passes the same checks
// as one read from a file. Slots are exchanged in place, which keeps the order and number of
// rotamers. Bonds are not part of the record: the originals drop theirs on deletion and the copies
// start without any. If a check raises, the slots already done hold copies and the current one
// still holds its original.
void CResidue::SubtituteRotamers() {
    for (TRotamer*& slot : rotamers) {
        CResidueRotamer const* const original = slot->AsResidue();
        Box const original_box = original->fsc->GetBoundingBox();

        // The first pass runs on a stream without a buffer and yields the size; the second writes
        // into a buffer of exactly that size. Both passes must therefore write the same bytes, so
        // Serialize may not depend on anything that changes between them.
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
        // The original goes after the copy has passed its check, so the slot does not lose its
        // rotamer to a failed copy.
        delete slot;
        slot = clone.release();
    }
}
