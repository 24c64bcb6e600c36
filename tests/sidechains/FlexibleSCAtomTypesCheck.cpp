#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../orv/CaughtErrorText.h"
#include "FlexibleSCTestSupport.h"

using namespace sctest;
using Chemistry::ResidueType;

namespace {

// Run in a process of its own: the atom-type registry only grows, so only a fresh
// process shows that the side chains of every type, histidine in each protonation,
// fit in it together.
TEST(FlexibleSCAtomTypes, AllClassesTogetherStayWithinTheLimit) {
    std::vector<ResidueType> types;
    for (int code = 0; code < ResidueType::NumberOfTypes; ++code) types.emplace_back(code, 0);
    for (unsigned char variant : {ResidueType::ProtonOnND1, ResidueType::ProtonsOnBoth})
        types.emplace_back(ResidueType::HIS, static_cast<char>(variant));

    for (ResidueType const& type : types) {
        std::string const text = CaughtErrorText([&] {
            SideChainPtr sc(FlexibleSideChain::CreateNew(type));
            sc->Initialize(kN, kCA, kC, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15), nullptr);
        });
        EXPECT_EQ(text, "") << type.Name() << " " << static_cast<int>(type.Variant);
    }
}

}  // namespace
