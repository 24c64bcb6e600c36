/*
 * Checks key lookup through a chain of maps, and the conversion between an element and the link
 * embedded in it. Results are compared by address, which shows that resolve returns the stored
 * entry itself and not a copy.
 */
#include "ChainLink.h"
#include "ResolvableMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Atoms = orv::ResolvableMap<std::string, int>;
using PartAtoms = orv::RelayedResolvableMap<std::string, int>;

TEST(ResolvableMap, RelayedMapAsksItsParentForMissingKeys) {
    Atoms residue;
    residue["CA"] = 1;
    residue["CB"] = 2;
    PartAtoms conformation;
    conformation["CB"] = 3;

    EXPECT_EQ(conformation.resolve("CA"), nullptr);
    conformation.parent = &residue;
    orv::IResolver<std::string, int> const& resolver = conformation;
    EXPECT_EQ(resolver.resolve("CA"), &residue["CA"]);
    // CB is in both maps, and the map's own entry hides the one of its parent.
    EXPECT_EQ(resolver.resolve("CB"), &conformation["CB"]);
    EXPECT_EQ(resolver.resolve("N"), nullptr);

    // Two steps up: deeper has no CA, nor has conformation, so the answer comes from residue.
    PartAtoms deeper(&conformation);
    EXPECT_EQ(deeper.resolve("CA"), &residue["CA"]);
    EXPECT_EQ(Atoms().resolve("CA"), nullptr);
}

// An element of a chain with its link embedded after other data.
struct Residue {
    struct Neighbors : orv::BidirectionalChainCore<Residue> {
        BidirectionalChainCore const* GetChainCore(Residue const* r) const override {
            return &r->neighbors;
        }
    };
    double position[3]{};
    Neighbors neighbors;
};

TEST(ChainLink, ConvertsBetweenElementAndLink) {
    Residue residues[2];
    auto const& link = residues[0].neighbors;
    EXPECT_EQ(link.get_core_of(&residues[1]), &residues[1].neighbors);
    EXPECT_EQ(residues[1].neighbors.owner(), &residues[1]);
    EXPECT_EQ(link.owner(), &residues[0]);
    // The offset is the distance in bytes from the start of the element to its link, here the room
    // taken by position. owner() depends on it to get back to the element.
    EXPECT_EQ(link.get_core_offset(),
              reinterpret_cast<char const*>(&link) - reinterpret_cast<char const*>(&residues[0]));
}

}  // namespace
