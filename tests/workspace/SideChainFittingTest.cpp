/*
 * Checks the path from an observed side chain to rotamer records: measuring its chi angles,
 * finding the closest library record, splitting a record into a grid of sub-rotamers, and
 * combining these in Approximate. Crambin supplies real side chains, while LibraryResidue stands
 * in for a workspace residue and answers little more than library reads. Base makes records with
 * known numbers, so that grid points, weights and totals can be worked out by hand. Several tests
 * alter the loaded structure, which is why each loads its own copy.
 */
#include "SideChainFitting.h"
#include "SubrotamerDerivation.h"

#include "CaughtErrorText.h"
#include "CmnDef.h"
#include "FlexibleSC.h"
#include "Protein.h"
#include "Residue.h"
#include "ResidueRotamer.h"
#include "RotLib.h"
#include "UndefinedNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Chemistry::ResidueType;

// Angles and spreads missing from the lists become NaN, which marks them undefined. The lists may
// differ in length, so a spread can be given for an undefined chi. The class 42 is a marker for
// checking that derived records inherit it.
TUPEX::ResRotInfo Base(int code, float p, std::vector<float> chi, std::vector<float> sigma) {
    TUPEX::ResRotInfo r;
    r.probability = p;
    for (int c = 0; c < 4; ++c) {
        r.chi[c] = c < static_cast<int>(chi.size()) ? chi[c] : orv::MakeNaN<float>();
        r.variance[c] = c < static_cast<int>(sigma.size()) ? sigma[c] : orv::MakeNaN<float>();
    }
    r.type = TUPEX::ResidueType(static_cast<signed char>(code), 0);
    r.rotamerClass = 42;
    return r;
}

float Sum(TUPEX::ResRotInfo const* records, unsigned short n) {
    float sum = 0;
    for (unsigned short k = 0; k < n; ++k) sum += records[k].probability;
    return sum;
}

// Crambin as read from its PDB file; residues found by sequence number.
class Crambin {
public:
    Crambin() : protein_((std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/1CRN.pdb").c_str()) {}

    // Returns null when no residue has that number; the chain is not considered.
    Chemistry::Residue* At(short number) {
        for (Chemistry::Residue* residue : protein_.Residues->All)
            if (residue->pdbPos.resSeq == number) return residue;
        return nullptr;
    }
    // Takes the first rotamer stored for the residue. The pointer belongs to the loaded protein,
    // so it must not be used after the Crambin object is gone.
    Chemistry::ResidueRotamer* SideChain(short number) {
        Chemistry::Residue* residue = At(number);
        return residue == nullptr ? nullptr : residue->rotamers.begin()->second.get();
    }

private:
    Chemistry::Protein protein_;
};

// A residue position that only reads the shared rotamer library at its backbone angles.
class LibraryResidue final : public TUPEX::IResidue {
public:
    // `repeat` copies the read entries until that many are returned.
    LibraryResidue(RotamerLibrary const* library, Chemistry::Residue const* residue,
                   unsigned short repeat = 0)
        : library_(library),
          repeat_(repeat),
          phi_(residue->Phi(0) * 180 / M_PI),
          psi_(residue->Psi(0) * 180 / M_PI) {}

    // The requested probability limit is ignored in favour of a fixed 0.95. The library is
    // searched with variant 0, but the entries returned carry the type as it was asked for.
    unsigned short ReadRotamerLibrary(TUPEX::RotLibEntry* out, TUPEX::ResidueType type,
                                      float) const override {
        std::int16_t count = 0;
        Chemistry::ResidueType const plain(type.Code, 0);
        RotamerInfo const* rotamers = library_->GetRotamers(plain, phi_, psi_, &count, 0.95);
        for (std::int16_t k = 0; k < count; ++k) {
            TUPEX::ResRotInfo r;
            r.probability = rotamers[k].probability;
            for (int c = 0; c < 4; ++c) {
                r.chi[c] = static_cast<float>(rotamers[k].Chi(static_cast<std::int8_t>(c)));
                r.variance[c] = static_cast<float>(rotamers[k].Sigma(static_cast<std::int8_t>(c)));
            }
            r.type = type;
            r.rotamerClass = rotamers[k].Id();
            // The output type differs from ResRotInfo, so the record is copied as bytes; an entry
            // has to be at least that large.
            std::memcpy(&out[k], &r, sizeof r);
        }
        // Padding cycles through the entries read: with 9 of them, entry 9 repeats entry 0 and
        // entry 10 repeats entry 1. At least one must have been read, since the remainder divides
        // by the count.
        for (unsigned short k = static_cast<unsigned short>(count); k < repeat_; ++k)
            out[k] = out[k % count];
        return std::max(static_cast<unsigned short>(count), repeat_);
    }

    int ObjectType() const override { return TUPEX::RESIDUE; }
    unsigned int ObjectId() const override { return 1; }
    void DeleteObject() override { Unused(); }
    unsigned short CountRotamers() const override { return 0; }
    unsigned short CountActiveRotamers() const override { return 0; }
    TUPEX::IRotamer* Rotamer(unsigned short) override { Unused(); }
    TUPEX::IRotamer* SelectedRotamer() override { return nullptr; }
    TUPEX::IRotamer const* Rotamer(unsigned short) const override { Unused(); }
    TUPEX::IRotamer const* SelectedRotamer() const override { return nullptr; }
    void EraseAllRotamers() override {}
    bool AllowPendentCompletion(bool) override { Unused(); }
    unsigned short CreateDefaultRotamers(TUPEX::ResidueType, float, float) override { Unused(); }
    TUPEX::IRotamer* CreateRotamer(double, TUPEX::ResidueType, float const*, float const*,
                                   unsigned int) override {
        Unused();
    }
    TUPEX::IRotamer* CreateRotamer(TUPEX::ResRotInfo const&) override { Unused(); }
    void BoostAminoAcid(char, double) override { Unused(); }
    unsigned short GetStandardRotamers(TUPEX::ResRotInfo*, TUPEX::ResidueType, float,
                                       bool) const override {
        Unused();
    }
    TUPEX::IResidue* Prev(bool) override { return nullptr; }
    TUPEX::IResidue* Next(bool) override { return nullptr; }
    TUPEX::IResidue const* Prev(bool) const override { return nullptr; }
    TUPEX::IResidue const* Next(bool) const override { return nullptr; }
    // The flag is ignored; the constructor has already converted the angle from radians to
    // degrees.
    double GetPhi(bool) const override { return phi_; }
    double GetPsi(bool) const override { return psi_; }

private:
    // Raises an error, so a test fails if the code it runs starts to depend on a call that this
    // class does not support. Being noreturn, it lets functions with a result consist of this call
    // alone.
    [[noreturn]] static void Unused() { ORV_NOT_IMPLEMENTED("SideChainFittingTest"); }

    // Not owned: the library must outlive this object, so the tests create it first.
    RotamerLibrary const* library_;
    unsigned short repeat_;
    double phi_;
    double psi_;
};

// Takes ownership of the raw pointer that the loader returns.
std::unique_ptr<RotamerLibrary> SharedLibrary() {
    return std::unique_ptr<RotamerLibrary>(RotamerLibrary::FromBinaryFile(TUPEX_ROTLIB_BINARY));
}

}  // namespace

// One chi at 175 with a spread of 10 gives points at minus one, zero and plus one spread. The
// outer points weigh 0.95 of the centre and the total stays 0.6, so the centre gets 0.6 / 2.9,
// about 0.207, and each outer point about 0.197.
TEST(DeriveSubrotamers, ValineOnTheRefinementGrid) {
    TUPEX::ResRotInfo out[kMaxSubrotamers];
    TUPEX::ResRotInfo const base = Base(ResidueType::VAL, 0.6f, {175}, {10});
    unsigned short const n = DeriveSubrotamers(out, base, 1, SubrotThresholds::Refinement::lo,
                                               SubrotThresholds::Refinement::hi);
    ASSERT_EQ(n, 3);
    float const chi[3] = {165, 175, 185};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out[k].chi[0], chi[k]);
        // The spread is shared among the three points, so each gets a third of the original 10.
        EXPECT_FLOAT_EQ(out[k].variance[0], 10.0f / 3);
        EXPECT_EQ(out[k].rotamerClass, 42u);
        EXPECT_EQ(out[k].type.Code, ResidueType::VAL);
    }
    EXPECT_FLOAT_EQ(out[0].probability / out[1].probability, 0.95f);
    EXPECT_FLOAT_EQ(out[2].probability, out[0].probability);
    EXPECT_FLOAT_EQ(Sum(out, n), 0.6f);
}

TEST(DeriveSubrotamers, SingleRecordCases) {
    TUPEX::ResRotInfo out[kMaxSubrotamers];
    TUPEX::ResRotInfo const val = Base(ResidueType::VAL, 0.6f, {175}, {10});
    ASSERT_EQ(DeriveSubrotamers(out, val, 0, nullptr, nullptr), 1);
    // Level 0 must return the record untouched. Comparing bytes also covers the undefined angles,
    // as NaN never compares equal to itself.
    EXPECT_EQ(std::memcmp(&out[0], &val, sizeof val), 0);

    // With a spread of zero the grid points would coincide, so a single record with the full
    // probability is expected even at level 3.
    TUPEX::ResRotInfo const still = Base(ResidueType::VAL, 0.6f, {175}, {0});
    ASSERT_EQ(DeriveSubrotamers(out, still, 3, nullptr, nullptr), 1);
    EXPECT_EQ(out[0].variance[0], 0.0f);
    EXPECT_EQ(out[0].chi[0], 175.0f);
    EXPECT_FLOAT_EQ(out[0].probability, 0.6f);

    // Alanine has no chi to vary, so the level makes no difference.
    TUPEX::ResRotInfo const ala = Base(ResidueType::ALA, 1.0f, {}, {});
    ASSERT_EQ(DeriveSubrotamers(out, ala, 4, nullptr, nullptr), 1);
    EXPECT_EQ(out[0].probability, 1.0f);

    // The grid stops at the first undefined chi.
    TUPEX::ResRotInfo const leu = Base(ResidueType::LEU, 0.5f, {60}, {30, 30});
    // A second spread is given but the second angle is not, so the result is 3 points and not 3 *
    // 3 = 9.
    EXPECT_EQ(DeriveSubrotamers(out, leu, 1, nullptr, nullptr), 3);
}

TEST(DeriveSubrotamers, FullGridAndCapacity) {
    std::vector<TUPEX::ResRotInfo> out(kMaxSubrotamers);
    TUPEX::ResRotInfo const lys =
        Base(ResidueType::LYS, 0.3f, {-60, 180, 180, 180}, {20, 20, 20, 20});
    unsigned short const all = DeriveSubrotamers(
        out.data(), lys, 8, SubrotThresholds::Refinement::lo, SubrotThresholds::Refinement::hi);
    // Level 8 uses five points on each of four chi angles: 5 * 5 * 5 * 5 = 625.
    ASSERT_EQ(all, 625);
    EXPECT_EQ(out[0].chi[0], -80.0f);  // chi 1 changes fastest
    // The step is half a spread: -80, -70, -60, -50, -40 for a mean of -60 and a spread of 20.
    EXPECT_EQ(out[1].chi[0], -70.0f);
    EXPECT_EQ(out[1].chi[1], 160.0f);
    // The centre has position 2 on each axis, and the axes advance by 1, 5, 25 and 125, so its
    // index is 2 * 156 = 312.
    EXPECT_EQ(out[312].chi[0], -60.0f);  // the centre of the grid
    EXPECT_EQ(out[312].chi[3], 180.0f);
    // A corner is a full spread away on all four axes and is weighted by 0.9 for each, about 0.656
    // of the centre.
    EXPECT_FLOAT_EQ(out[0].probability / out[312].probability, std::pow(0.9f, 4));
    // Adding 625 floats accumulates rounding, hence a tolerance instead of equality.
    EXPECT_NEAR(Sum(out.data(), all), 0.3f, 1e-6);

    unsigned short const near = DeriveSubrotamers(out.data(), lys, 1, nullptr, nullptr);
    EXPECT_EQ(near, 1 + 4 * 2);  // three points per chi, one chi moved at a time

    // This overload is told the room available. Ten records cannot hold the 625 of this grid, so
    // it must raise an error rather than write past the end.
    std::string const text =
        CaughtErrorText([&] { DeriveSubrotamers(out.data(), 10, lys, 8, nullptr, nullptr); });
    EXPECT_NE(text.find("Buffer overflow: too many sub-rotamers"), std::string::npos) << text;
}

TEST(SideChainFitting, CrystalDihedrals) {
    Crambin crambin;
    float chi[4];
    Chemistry::ResidueRotamer const* ile = crambin.SideChain(7);
    ASSERT_EQ(ile->type.Code, ResidueType::ILE);
    EXPECT_EQ(ComputeCrystalDihedrals(ile, chi, false), 2);
    EXPECT_TRUE(orv::isDefined(chi[1]));
    // Angles beyond the two that isoleucine has are filled with NaN, so callers can tell them from
    // real values.
    EXPECT_TRUE(orv::isNaN(chi[2]));
    float radians[4];
    ComputeCrystalDihedrals(ile, radians, true);
    // Exact equality holds only while the conversion uses this same single-precision factor.
    EXPECT_EQ(chi[0], radians[0] * 57.29578f);

    // Residue 20 is a glycine, which has no side chain to measure.
    std::string const text =
        CaughtErrorText([&] { ComputeCrystalDihedrals(crambin.SideChain(20), chi, false); });
    EXPECT_NE(text.find("GLY does not have chi angles\nAssertion of \"sc->type.Code != "
                        "Chemistry::ResidueType::GLY\" faild.\nfile \"TupexEx\""),
              std::string::npos)
        << text;
}

TEST(SideChainFitting, RmsdIgnoresSwappedRingLabels) {
    Crambin crambin;
    Chemistry::ResidueRotamer* phe = crambin.SideChain(13);
    ASSERT_EQ(phe->type.Code, ResidueType::PHE);
    float chi[4];
    ComputeCrystalDihedrals(phe, chi, false);
    double const own = StandardRMSD(phe, chi, false);
    EXPECT_LT(own, 0.3);
    // Half a turn about chi 2 puts the ring back on itself with the labels of its two sides
    // exchanged, so the deviation should hardly change.
    chi[1] -= 180;
    double const turned = StandardRMSD(phe, chi, false);
    EXPECT_NEAR(turned, own, 0.05);

    auto& atoms = phe->atomMap;
    // Exchanges positions under unchanged names, imitating a file that labels the ring the other
    // way round.
    std::swap(atoms[Chemistry::AtomId(" CD1")].position, atoms[Chemistry::AtomId(" CD2")].position);
    std::swap(atoms[Chemistry::AtomId(" CE1")].position, atoms[Chemistry::AtomId(" CE2")].position);
    EXPECT_DOUBLE_EQ(StandardRMSD(phe, chi, false), turned);

    // Map form: no shared name gives NaN.
    NamedAtoms const empty;
    EXPECT_TRUE(std::isnan(StandardRMSD(phe->type, empty, empty, false)));
}

// Arginine rebuilt from its own chi angles names its amine nitrogens as the PDB does:
// NH1 cis to CD about the NE-CZ bond, NH2 trans.
TEST(SideChainFitting, RebuiltArginineKeepsTheAmineNames) {
    Crambin crambin;
    for (short number : {10, 17}) {
        SCOPED_TRACE(number);
        Chemistry::ResidueRotamer const* arg = crambin.SideChain(number);
        ASSERT_EQ(arg->type.Code, ResidueType::ARG);
        float chi[4];
        ASSERT_EQ(ComputeCrystalDihedrals(arg, chi, false), 4);
        std::unique_ptr<Chemistry::FlexibleSideChain> model(Chemistry::FlexibleSideChain::CreateNew(arg->type));
        Chemistry::ChiVector angles;
        Chemistry::ChiVector spreads;
        for (unsigned c = 0; c < 4; ++c) {
            angles[c] = chi[c];
            // Zero spreads leave the given angles as the exact geometry to build.
            spreads[c] = 0;
        }
        Chemistry::BackbonePointers const& bb = arg->backbone;
        model->Initialize(bb.N->position, bb.CA->position, bb.C->position, angles, spreads, nullptr);
        model->BuildConformation(-1);
        // Each nitrogen is checked against both crystal positions. Nearness to its own name alone
        // would not show clearly that the two were not exchanged, so it must also be far from the
        // other.
        for (auto const& [own, other] : {std::pair{" NH1", " NH2"}, std::pair{" NH2", " NH1"}}) {
            orv::Math::Vector3D const built = model->LevelAtoms().at(Chemistry::AtomId(own))->position;
            double const toSame = (built - arg->atomMap.at(Chemistry::AtomId(own)).position).Length();
            double const toOther = (built - arg->atomMap.at(Chemistry::AtomId(other)).position).Length();
            EXPECT_LT(toSame, 0.6) << own;
            EXPECT_GT(toOther, 1.5) << own;
        }
    }
}

TEST(SideChainFitting, BestRecordByChiDistance) {
    Crambin crambin;
    Chemistry::ResidueRotamer const* ile = crambin.SideChain(7);
    float chi[4];
    ComputeCrystalDihedrals(ile, chi, false);
    // Record 0 is 60 degrees off, record 1 has the exact angles but the wrong residue type, and
    // records 2 and 3 are equally close. The first of the equal pair must win.
    std::vector<TUPEX::ResRotInfo> records = {
        Base(ResidueType::ILE, 0.5f, {chi[0] + 60, chi[1]}, {10, 10}),
        Base(ResidueType::LEU, 0.5f, {chi[0], chi[1]}, {10, 10}),
        Base(ResidueType::ILE, 0.5f, {chi[0] + 5, chi[1] - 5}, {10, 10}),
        Base(ResidueType::ILE, 0.5f, {chi[0] + 5, chi[1] - 5}, {10, 10}),
    };
    EXPECT_EQ(FindBFR::via_Dihe(ile, records.data(), 4, false), 2);
    // An empty list gives -1, not an error.
    EXPECT_EQ(FindBFR::via_Dihe(ile, records.data(), 0, false), -1);
    records[2].type.Variant = 4;  // another variant costs a little
    // The penalty for the variant breaks the tie, so the choice moves from record 2 to record 3.
    EXPECT_EQ(FindBFR::via_Dihe(ile, records.data(), 4, false), 3);

    // An undefined angle in a record of the right type must stop the search with an error instead
    // of being passed over.
    records[3].chi[0] = orv::MakeNaN<float>();
    std::string const text =
        CaughtErrorText([&] { FindBFR::via_Dihe(ile, records.data(), 4, false); });
    EXPECT_NE(text.find("Unable to compute chi distance. Input Chi might be NaN\nAssertion of "
                        "\"aa_type.SquareDistance( d2, Chi, rri[i].chi, true )\""),
              std::string::npos)
        << text;
}

TEST(SideChainFitting, IncompleteSideChainIsNotFitted) {
    Crambin crambin;
    Chemistry::ResidueRotamer* ile = crambin.SideChain(7);
    ile->atomMap.erase(Chemistry::AtomId(" CD1"));
    // The atom map was edited directly, so the rotamer has to be told that its atoms changed.
    ile->OnAtomsChange();
    std::ostringstream console;
    std::ostream* const previous = orv::get_cout_ptr();
    orv::set_cout_ptr(&console);
    // The type matches the side chain, so the -1 expected below comes from the missing atom and
    // not from a lack of candidates.
    TUPEX::ResRotInfo const record = Base(ResidueType::ILE, 0.5f, {-60, 170}, {10, 10});
    int const index = FindBFR::via_Dihe(ile, &record, 1, false);

    auto const library = SharedLibrary();
    LibraryResidue const residue(library.get(), crambin.At(7));
    TUPEX::ResRotInfo out[6];
    unsigned short const fitted = Approximate(out, &residue, ile, false, false, false, 0);
    // The output pointer is global and `console` is local, so it is put back before the checks and
    // before the stream is destroyed.
    orv::set_cout_ptr(previous);

    EXPECT_EQ(index, -1);
    // An incomplete side chain is reported by a warning and zero records; it does not raise an
    // error.
    EXPECT_EQ(fitted, 0);
    EXPECT_NE(
        console.str().find(
            "\nWarning! Unable to find a best-fit rotamer for incomplite sidechain at A   7 \n"),
        std::string::npos)
        << console.str();
}

TEST(SideChainFitting, ApproximateTakesTheInputAngles) {
    Crambin crambin;
    auto const library = SharedLibrary();
    struct Case {
        short number;
        int code;
        bool byRMSD;
        unsigned short records;
    };
    // THR without a hydroxyl proton in the file: its dihedral is enumerated.
    for (Case const c :
         {Case{7, ResidueType::ILE, false, 1}, Case{7, ResidueType::ILE, true, 1},
          Case{13, ResidueType::PHE, true, 1}, Case{30, ResidueType::THR, false, 3}}) {
        SCOPED_TRACE(c.number);
        Chemistry::ResidueRotamer const* sc = crambin.SideChain(c.number);
        ASSERT_EQ(sc->type.Code, c.code);
        LibraryResidue const residue(library.get(), crambin.At(c.number));
        TUPEX::ResRotInfo out[6];
        unsigned short n = 0;
        // The count leaves the lambda through n, so the returned text can be compared with the
        // empty string and any error is shown in full.
        ASSERT_EQ(
            CaughtErrorText([&] { n = Approximate(out, &residue, sc, false, false, c.byRMSD, 0); }),
            "");
        ASSERT_EQ(n, c.records);
        float chi[4];
        ComputeCrystalDihedrals(sc, chi, false);
        // The first angle must be the measured one to the last bit, not the library's mean.
        EXPECT_EQ(out[0].chi[0], chi[0]);
        EXPECT_EQ(out[0].type.Code, c.code);
        // The remaining fields cannot be measured from a single structure, so the test asks just
        // that they have been filled in.
        EXPECT_GT(out[0].probability, 0.0f);
        EXPECT_GT(out[0].variance[0], 0.0f);
        EXPECT_NE(out[0].rotamerClass, 0u);
    }
}

TEST(SideChainFitting, ApproximateRefusesOverlongLibraryLists) {
    Crambin crambin;
    auto const library = SharedLibrary();
    TUPEX::ResRotInfo out[6];
    // The list must be shorter than the array that receives it: 299 entries pass and 300 are
    // refused, even though 300 would still fit. The repeated entries do not multiply the result,
    // which stays at one record.
    LibraryResidue const fits(library.get(), crambin.At(7), 299);
    EXPECT_EQ(Approximate(out, &fits, crambin.SideChain(7), false, false, false, 0), 1);
    LibraryResidue const overlong(library.get(), crambin.At(7), 300);
    std::string const text = CaughtErrorText(
        [&] { Approximate(out, &overlong, crambin.SideChain(7), false, false, false, 0); });
    EXPECT_NE(text.find("Buffer overflow: too many rotamers in rotamer library\nAssertion of "
                        "\"count < SIZEOF_ARRAY(rle)\" faild.\nfile \"TupexEx\""),
              std::string::npos)
        << text;
    // 299 arginine entries on a full grid of 81 points need more room than there is.
    LibraryResidue const arginine(library.get(), crambin.At(10), 299);
    // The grid would need 299 * 81 = 24219 records, so a list that passes the first limit can
    // still exceed the second.
    EXPECT_NE(CaughtErrorText([&] {
                  Approximate(out, &arginine, crambin.SideChain(10), false, false, false, 8);
              }).find("Buffer overflow: too many sub-rotamers"),
              std::string::npos);
}
