#include "FlexibleSC.h"

#include "CmnDef.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Chemistry {

namespace {

// Profile ids are one byte and id 1 is the zero profile that Initialize makes, so a record
// can hold at most this many more.
constexpr std::uint16_t kMaxStoredProfiles = 254;

// Initialize turns the stored degrees into radians with this factor.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// The degrees that Initialize turns back into exactly these radians, where a neighbour of
// the plain conversion does; a side chain read from its record is then built from the
// same angles as the one written, so its box and a second record come out the same.
double ExactDegrees(double radians) {
    double const plain = radians * kRadToDeg;
    double below = plain, above = plain;
    for (int step = 0; step < 4; ++step) {
        if (below * kDegToRad == radians) return below;
        if (above * kDegToRad == radians) return above;
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
    }
    return plain;
}

// Angles held in radians, written in degrees.
void WriteChiVector(orv::serialztn_stream& ss, ChiVector const& radians) {
    for (unsigned i = 0; i < 4; ++i) ss << ExactDegrees(radians[i]);
}

ChiVector ReadChiVector(orv::deserlztn_stream& ds) {
    ChiVector values;
    for (unsigned i = 0; i < 4; ++i) ds >> values[i];
    return values;
}

// The angles a type uses must be numbers; the others are undefined (NaN) or unused.
void CheckChiVector(ChiVector const& values, int used, char const* what) {
    for (int i = 0; i < 4; ++i)
        if (std::isinf(values[i]) || (i < used && !std::isfinite(values[i])))
            orv::deserlztn_stream::RaiseInvalid(what, "is not a finite number");
}

}  // namespace

void FlexibleSideChain::Serialize(orv::serialztn_stream& ss) const {
    ss << "FlexSC";
    std::uint16_t const conf_count = static_cast<std::uint16_t>(GetNumberOfConformations());
    ss << static_cast<std::uint8_t>(resType_.Code) << resType_.Variant << initInfo_.value << seed_;
    WriteChiVector(ss, chi_);
    WriteChiVector(ss, sigma_);
    ss << conf_count << static_cast<std::uint32_t>(selfEnergies_.size());
    ss.write(selfEnergies_.begin(), selfEnergies_.size() * sizeof(double));

    ORV_ASSERT_AS(!profiles_.empty(), "! cache.empty()", kFlexibleSCUnit, "Violation of internal cache asumption");
    ss << static_cast<std::uint16_t>(ProfileCount() - 1);
    ss.write(profiles_.data() + conf_count, profiles_.size() - conf_count);

    std::uint32_t holders = 0;
    {
        std::lock_guard<ChunkLatch> lock(chunkLatch_);
        holders = chunkRefCount_;
    }
    ss << holders << "FlexSC_END";
}

FlexibleSideChain* FlexibleSideChain::Deserialize(orv::deserlztn_stream& ds) {
    ORV_EXPECT_TAG(ds, "FlexSC", kFlexibleSCUnit);
    std::uint8_t code = 0;
    std::uint8_t variant = 0;
    InitializationInfo info{};
    orv::ChainBuilder seed;
    ds >> code >> variant >> info.value >> seed;
    ChiVector const chi = ReadChiVector(ds);
    ChiVector const sigma = ReadChiVector(ds);

    std::unique_ptr<FlexibleSideChain> sc(CreateNew(ResidueType(code, static_cast<char>(variant))));
    int const used = sc->GetResidueType().ChiNumber(true);
    CheckChiVector(chi, used, "side-chain dihedral angle");
    CheckChiVector(sigma, used, "side-chain dihedral spread");
    for (unsigned i = 0; i < 4; ++i)
        if (sigma[i] < 0) orv::deserlztn_stream::RaiseInvalid("side-chain dihedral spread", "is negative");
    sc->Initialize(seed, chi, sigma, &info);

    std::uint16_t conf_count = 0;
    ds >> conf_count;
    ORV_ASSERT_AS(static_cast<std::uint16_t>(sc->GetNumberOfConformations()) == conf_count,
                  "sc->GetNumberOfConformations() == conf_count", kFlexibleSCUnit, "Deserialization failed");
    // Only a record with one self energy per conformation is taken, so that nothing is
    // written past the conformations.
    std::uint32_t self_energies_count = 0;
    ds >> self_energies_count;
    ORV_ASSERT(self_energies_count == conf_count, kFlexibleSCUnit, "Deserialization failed");
    std::vector<double> self_energies(conf_count);
    for (double& energy : self_energies) energy = ds.ReadFinite<double>("self energy of a side-chain conformation");
    sc->LoadSelfEnergies(self_energies.data());

    ORV_ASSERT_AS(sc->ProfileCount() == 1, "sc->cache.size() == 1", kFlexibleSCUnit, "Cache assumption failed");
    std::uint16_t stored_profiles = 0;
    ds >> stored_profiles;
    // More profiles would wrap their one-byte ids onto others.
    ORV_ASSERT(stored_profiles <= kMaxStoredProfiles, kFlexibleSCUnit, "Deserialization failed");
    std::size_t const known = sc->profiles_.size();
    sc->profiles_.resize(known + std::size_t{stored_profiles} * conf_count);
    ds.read(sc->profiles_.data() + known, std::size_t{stored_profiles} * conf_count);

    std::uint32_t holders = 0;
    ds >> holders;
    sc->ConfChunk_Compute(holders);
    ORV_EXPECT_TAG(ds, "FlexSC_END", kFlexibleSCUnit);
    return sc.release();
}

}  // namespace Chemistry
