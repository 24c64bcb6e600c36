/*
 * Checks how a space stores frame atoms and how they act on the energy of residue rotamers. One
 * test passes atom records in, reads them back through the interface, then looks into the object
 * behind it for the shapes built from its atoms. The other builds a residue with two rotamers,
 * places one oxygen near the serine and applies the frame's shapes to that rotamer directly. Both
 * reach into fMap, where the space keeps its frames by object id.
 */
#include "WorkspaceTestSupport.h"

#include <cmath>

using namespace wstest;

namespace {

TUPEX::AtomInfo Record(double x, double y, double z, float charge, unsigned char element, char const* name) {
    TUPEX::AtomInfo record{x, y, z, charge, element, {}};
    // Copies the terminator too when it fits; a longer name is cut at the field's size and left
    // without one.
    std::memcpy(record.name, name, std::min<std::size_t>(std::strlen(name) + 1, sizeof record.name));
    return record;
}

TEST(FrameAtoms, RecordsInAndOut) {
    SpacePtr space = MakeSpace();
    TUPEX::AtomInfo records[3] = {Record(1, 2, 3, -0.554f, 8, " OW "), Record(4, 5, 6, 0.1f, 6, " CA "),
                                  Record(7, 8, 9, 0.0f, 7, "")};
    std::memcpy(records[2].name, "ABCDEFG", 7);  // filled to its last byte
    TUPEX::IFrameAtoms* const frame = space->AddFrameAtoms(3, records, 0);
    EXPECT_EQ(frame->ObjectType(), 1);
    EXPECT_EQ(frame->ObjectId(), 1u);
    // With a null buffer only the count comes back, so a caller can size its array first.
    EXPECT_EQ(frame->GetAtoms(nullptr), 3);
    std::vector<TUPEX::AtomInfo> out(3);
    ASSERT_EQ(frame->GetAtoms(out.data()), 3);
    EXPECT_STREQ(out[0].name, " OW ");
    // The seventh letter gives way to the terminator, since the field has seven bytes.
    EXPECT_STREQ(out[2].name, "ABCDEF");
    EXPECT_NEAR(out[0].charge, -0.55, 1e-6);  // as the atom type rounds it
    EXPECT_EQ(out[0].element, 8);
    EXPECT_EQ(out[1].y, 5.0);
    TUPEX::AtomInfo const one = frame->Atom(1);
    EXPECT_EQ(std::memcmp(&one, &out[1], sizeof one), 0);
    EXPECT_NE(CaughtErrorText([&] { frame->Atom(3); }).find("Error: Index out of range"), std::string::npos);

    CFrameAtoms const& object = *space->fMap.at(1);
    EXPECT_EQ(object.fresh, 1);
    ASSERT_EQ(object.shapes.records.size(), 3u);
    // The payload points into the object's own atom vector, so it holds only while that vector
    // keeps its storage.
    EXPECT_EQ(object.shapes.records.begin()[1].payload, &object.atoms[1]);
    double const radius = object.atoms[1].InteractionRadius();
    TRotamer::Box expected;
    // Starting from inverted bounds, the box becomes exactly the extent of the one sphere added
    // next.
    expected.init_by_reversed_bounds();
    orv::kDOPs::ExtendBox(expected, object.atoms[1].position, radius);
    EXPECT_TRUE(static_cast<TRotamer::Box const&>(object.shapes.records.begin()[1]).isEqual(expected, 1e-12));

    TUPEX::IFrameAtoms* const empty = space->AddFrameAtoms(0, nullptr, 0);
    EXPECT_EQ(empty->GetAtoms(nullptr), 0);
    EXPECT_EQ(empty->GetAtoms(out.data()), 0);
    EXPECT_NE(CaughtErrorText([&] { space->fMap.at(1)->Serialize(*std::make_unique<orv::serialztn_stream>()); })
                  .find("This feature has not been implemented yet"),
              std::string::npos);
    // An element tag outside the table registers nothing.
    TUPEX::AtomInfo bad = Record(0, 0, 0, 0.0f, 120, " X  ");
    EXPECT_NE(CaughtErrorText([&] { space->AddFrameAtoms(1, &bad, 0); }).find("Invalid chemical element's tag"),
              std::string::npos);
    // The two entries are the three-atom frame and the empty one; the rejected call left none.
    EXPECT_EQ(space->fMap.size(), 2u);
}

TEST(FrameAtoms, FrameEnergyOfResidueRotamers) {
    SpacePtr space = MakeSpace();
    CResidue& residue = *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(0), 1));
    CResidueRotamer* const serine = AddRotamer(residue, Chemistry::ResidueType::SER);
    AddRotamer(residue, Chemistry::ResidueType::VAL);
    residue.DiscloseAtomSets();
    residue.NormalizeAtomSets();
    // The hash is the key for the cache lookup below, so it has to be set by now.
    ASSERT_NE(serine->fixed.Hash(), 0);

    // An oxygen 3.2 A from the serine's CB.
    kDOPsAtomCache::AtomMap own;
    residue.cache.ReadAtoms(serine->fixed.Hash(), own);
    orv::Math::Vector3D const cb = own.at(Chemistry::AtomId::CB)->position;
    TUPEX::AtomInfo const record = Record(cb[0], cb[1] + 3.2, cb[2], -0.55f, 8, " O  ");
    CFrameAtoms& frame = *dynamic_cast<CFrameAtoms*>(space->AddFrameAtoms(1, &record, 0));

    double const before = serine->frameEnergy;
    serine->AddFrame(frame.shapes);
    double const added = serine->frameEnergy - before;
    EXPECT_NE(added, 0.0);
    serine->RemoveFrame(frame.shapes);
    // Compared with a tolerance because adding and then subtracting floating-point terms need not
    // restore the exact bits.
    EXPECT_NEAR(serine->frameEnergy, before, 1e-12);

    // A frame that never went through the energy pipeline leaves when deleted, touching
    // no rotamer.
    serine->frameEnergy = 2.5;
    frame.DeleteObject();
    EXPECT_TRUE(space->fMap.empty());
    EXPECT_EQ(serine->frameEnergy, 2.5);
}

}  // namespace

