/*
 * Google Test cases drive a conformational-space workspace through its public interface and, where
 * the result is hidden there, through the concrete class's maps, flags and configuration. Nearly
 * all of them build their own workspace and fill it by hand with residues, frame groups, rotamers
 * or edges before checking return values, error texts and captured console output. Refusals are
 * checked twice over: for the wording of the message and for state that stayed as it was. Cases
 * about construction and parameter files write small input files into a scratch folder, and the
 * destruction cases at the end delete workspaces by hand to watch what the teardown does.
 */
#include "WorkspaceTestSupport.h"

#include "ConsoleCapture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <vector>

using namespace wstest;

namespace {

TEST(SpaceRegistry, IdentifierZeroTakesTheFirstGap) {
    struct Case {
        // Identifiers in use before the call, and the one that a request for 0 must then get. With
        // 1, 2 and 5 taken the answer is 3, not 6: the smallest free number counts, not the one
        // after the largest.
        std::vector<unsigned> taken;
        unsigned expected;
    };
    for (Case const& c : {Case{{}, 1}, Case{{2}, 1}, Case{{1, 2, 5}, 3}, Case{{1, 2, 3}, 4}}) {
        SpacePtr space = MakeSpace();
        int position = 0;
        // The backbones lie at positions 10, 20, 30 and so on whatever the identifiers are, so an
        // identifier cannot be derived from where the residue stands.
        for (unsigned id : c.taken) space->AddResidue(IdealBackbone(10 * ++position), id);
        // Persistency is switched on just before the add, so that the check below shows that
        // AddResidue itself clears it.
        space->SetPersistency(true, true);
        TUPEX::IResidue* const made = space->AddResidue(IdealBackbone(0), 0);
        EXPECT_EQ(made->ObjectId(), c.expected);
        EXPECT_EQ(space->Residue(c.expected), made);
        EXPECT_FALSE(space->isPersistent());
        // The embedded residue takes the position the identifier packs.
        EXPECT_EQ(dynamic_cast<CResidue*>(made)->residue.pdbPos.HashCode(), c.expected);
    }
}

TEST(SpaceRegistry, DuplicateIdentifierIsRefused) {
    SpacePtr space = MakeSpace();
    TUPEX::IResidue* const first = space->AddResidue(IdealBackbone(0), 7);
    // CaughtErrorText runs the callable and hands back the text of the error it raised, which lets
    // the refusal be checked without ending the test.
    std::string const text = CaughtErrorText([&] { space->AddResidue(IdealBackbone(5), 7); });
    // Calling rfind with position 0 can match only at the very start, so this is a prefix test;
    // the file details after the prefix are left open.
    EXPECT_EQ(text.rfind("\n\nError: Object with specified id (7) already exists\nfile \"Space\"", 0), 0u) << text;
    // A residue is held both in the workspace's map and in the embedded protein. Both must still
    // hold one, or the refused add would have left a half-registered residue behind.
    EXPECT_EQ(space->rMap.size(), 1u);
    EXPECT_EQ(space->Residue(7), first);
    EXPECT_EQ(space->protein.Residues->All.size(), 1u);

    // The maps are independent: a frame group may bear a residue's number.
    TUPEX::AtomInfo atom{1.0, 2.0, 3.0, 0.1f, 6, " CA "};
    EXPECT_EQ(space->AddFrameAtoms(1, &atom, 7)->ObjectId(), 7u);
}

// A deleted frame group gives its identifier back: identifier 0 takes it again.
TEST(SpaceRegistry, DeletedFrameGivesItsIdentifierBack) {
    SpacePtr space = MakeSpace();
    TUPEX::AtomInfo atom{1.0, 2.0, 3.0, 0.1f, 6, " CA "};
    // Three requests for 0 in a row hand out 1, 2 and 3. Deleting 2 then opens a gap, so the next
    // request gets 2, and the one after it gets 4 because 1 to 3 are taken again.
    for (unsigned expected : {1u, 2u, 3u}) EXPECT_EQ(space->AddFrameAtoms(1, &atom, 0)->ObjectId(), expected);
    space->FrameAtoms(2)->DeleteObject();
    EXPECT_EQ(space->AddFrameAtoms(1, &atom, 0)->ObjectId(), 2u);
    EXPECT_EQ(space->AddFrameAtoms(1, &atom, 0)->ObjectId(), 4u);
}

TEST(SpaceRegistry, ListingsAndLookups) {
    SpacePtr space = MakeSpace();
    // An empty workspace answers lookups with null instead of raising an error. The carbon centre
    // has no atoms to average and is NaN, while the logarithm of the combinations is 0, as for a
    // single combination.
    EXPECT_EQ(space->TheFirstResidue(), nullptr);
    EXPECT_EQ(space->Residue(3), nullptr);
    EXPECT_EQ(space->FrameAtoms(3), nullptr);
    EXPECT_EQ(space->Water(3), nullptr);
    EXPECT_TRUE(std::isnan(space->ResiduesCarbonCenter()[0]));
    EXPECT_EQ(space->Log10Combinations(), 0.0f);

    // Residue 9 is added before residue 4 on purpose: a listing in order of insertion would then
    // differ from one in order of identifier, and the checks below expect the latter.
    TUPEX::IResidue* const r9 = space->AddResidue(IdealBackbone(9), 9);
    TUPEX::IResidue* const r4 = space->AddResidue(IdealBackbone(4), 4);
    TUPEX::AtomInfo atom{1.0, 2.0, 3.0, 0.1f, 6, " CA "};
    TUPEX::IFrameAtoms* const frame = space->AddFrameAtoms(1, &atom, 0);

    EXPECT_EQ(space->TheFirstResidue(), r4);
    // The argument is a bit mask of object kinds. 7 takes in both residues and the frame group,
    // while 2 | 8 leaves the frame group out and gives 2.
    EXPECT_EQ(space->CountObjects(7), 3u);
    EXPECT_EQ(space->CountObjects(2 | 8), 2u);
    // With a null buffer GetObjects writes nothing and returns the count, so a caller can size its
    // array first and then call again with the same mask.
    EXPECT_EQ(space->GetObjects(static_cast<TUPEX::IObject**>(nullptr), 7), space->CountObjects(7));
    TUPEX::IObject* objects[3] = {};
    ASSERT_EQ(space->GetObjects(objects, 7), 3u);
    // The frame group comes before the residues although it was added last, and the residues
    // follow by ascending identifier.
    EXPECT_EQ(objects[0], static_cast<TUPEX::IObject*>(frame));
    EXPECT_EQ(objects[1], static_cast<TUPEX::IObject*>(r4));
    EXPECT_EQ(objects[2], static_cast<TUPEX::IObject*>(r9));

    // Mean of the CA and C atoms of both residues.
    orv::Math::Vector3D const centre = space->ResiduesCarbonCenter();
    // The 6.5 is the mean of the backbone positions 4 and 9, so the expected x is 24.7 + 0.6 =
    // 25.3.
    EXPECT_NEAR(centre[0], 3.8 * 6.5 + 0.6, 1e-12);
    EXPECT_NEAR(centre[1], 0.4, 1e-12);

    // Combinations count the enabled rotamers: 3 x 2 give log10(6).
    CResidue& a = *dynamic_cast<CResidue*>(r4);
    CResidue& b = *dynamic_cast<CResidue*>(r9);
    for (int k = 0; k < 3; ++k) AddRotamer(a, Chemistry::ResidueType::SER);
    for (int k = 0; k < 2; ++k) AddRotamer(b, Chemistry::ResidueType::VAL);
    EXPECT_NEAR(space->Log10Combinations(), std::log10(6.0), 1e-6);
    // Rotamers add up here, 3 + 2 = 5, where the combinations above multiply. All five are also
    // reported as fresh, since nothing has been computed for them yet.
    unsigned fresh = 0;
    EXPECT_EQ(space->CountRotamers(&fresh), 5u);
    EXPECT_EQ(fresh, 5u);

    CConformationalSpace::RotamericList list;
    // Emptying b separates the two listings: with true, GetRotamerics leaves out a residue that
    // has no rotamer, and with false it lists it too. The entry after the single one listed is
    // null.
    b.EraseAllRotamers();
    EXPECT_EQ(space->GetRotamerics(list, true), 1u);
    EXPECT_EQ(list[0], static_cast<TRotameric*>(&a));
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(space->GetRotamerics(list, false), 2u);
    EXPECT_EQ(list[1], static_cast<TRotameric*>(&b));
}

TEST(SpaceRegistry, RefusedOperations) {
    SpacePtr space = MakeSpace();
    double const oxygen[3] = {0, 0, 0};
    // AddWater has a message of its own, so it is checked apart from the four calls below, which
    // share one text.
    EXPECT_NE(CaughtErrorText([&] { space->AddWater(oxygen, 1); }).find("Error: Water has not been implemented yet!\nfile"),
              std::string::npos);
    // The calls get null arguments or a plain mask, which is enough because each raises its error
    // instead of doing any work.
    for (auto const& action : std::vector<std::function<void()>>{
             [&] { space->DeleteObjects(7); }, [&] { space->EstimateOptimum(nullptr, nullptr, nullptr); },
             [&] { space->GetLastError(nullptr); }, [&] { space->InitializeBoundingBoxes(); }})
        EXPECT_NE(CaughtErrorText(action).find("This feature has not been implemented yet"), std::string::npos);
}

TEST(SpaceParameters, ReconfigureRotamersReportsChanges) {
    SpacePtr space = MakeSpace();
    int const ser = Chemistry::ResidueType::SER;
    // A zero argument means that the parameter is to be left alone, so two zeros change nothing
    // and return false. The return value tells whether a stored value changed: 2.5 gives true the
    // first time and false when it is repeated.
    EXPECT_FALSE(space->ReconfigureRotamers(static_cast<char>(ser), 0, 0));
    EXPECT_TRUE(space->ReconfigureRotamers(static_cast<char>(ser), 0, 2.5));
    EXPECT_FALSE(space->ReconfigureRotamers(static_cast<char>(ser), 0, 2.5));
    EXPECT_EQ(space->cfg.TypeParams[ser].cfrmRT, 2.5);
    EXPECT_TRUE(space->ReconfigureRotamers(static_cast<char>(ser), 1.75, 0));
    EXPECT_EQ(space->cfg.TypeParams[ser].cLogCoeff, 1.75);
    // Codes outside the table are refused without touching anything.
    for (char code : {char(-1), char(20), char(100)}) EXPECT_FALSE(space->ReconfigureRotamers(code, 2.0, 2.0));

    // A new temperature invalidates the type's rotamers: their edge lines and caches.
    CResidue& residue = *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(0), 1));
    CResidueRotamer* const serine = AddRotamer(residue, ser);
    CResidueRotamer* const valine = AddRotamer(residue, Chemistry::ResidueType::VAL);
    // Both rotamers have to look untouched before the call, or flags raised by their creation
    // would pass for its effect. That is also why SetPersistency comes after the rotamers are
    // added.
    serine->hashDirty = valine->hashDirty = false;
    space->SetPersistency(true, true);
    // 1.25 differs from the 2.5 stored earlier, so this counts as a change. The serine rotamer is
    // marked, and the valine one shows that other types in the same residue are spared.
    EXPECT_TRUE(space->ReconfigureRotamers(static_cast<char>(ser), 0, 1.25));
    EXPECT_TRUE(serine->energyDirty && serine->hashDirty && serine->isAltered());
    EXPECT_FALSE(valine->energyDirty || valine->hashDirty || valine->isAltered());
}

TEST(SpaceParameters, VarianceBoostingCountsChangedSigmaBoosts) {
    SpacePtr space = MakeSpace();
    double const boosts[4] = {0.5, 0.5, 0.5, 0.5};
    // A null array changes nothing and is no error. ALA and GLY return 0 even with valid factors,
    // as they have none to set.
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(Chemistry::ResidueType::SER, nullptr), 0);
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(Chemistry::ResidueType::ALA, boosts), 0);
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(Chemistry::ResidueType::GLY, boosts), 0);
    // The result is the number of factors that changed, not the number passed: SER uses two of the
    // four, ARG all four, and the same call repeated gives 0.
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(Chemistry::ResidueType::SER, boosts), 2);
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(Chemistry::ResidueType::SER, boosts), 0);
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(Chemistry::ResidueType::ARG, boosts), 4);
    EXPECT_EQ(space->cfg.TypeParams[Chemistry::ResidueType::ARG].cfrmSB[3], 0.5);
    // The table has more entries per type than the four factors passed in; the one after them
    // stays at 0.
    EXPECT_EQ(space->cfg.TypeParams[Chemistry::ResidueType::ARG].cfrmSB[4], 0.0);
    // -1 and 20 lie just outside the table of residue types on either side and are turned away
    // without an error.
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(-1, boosts), 0);
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(20, boosts), 0);
}

// A value outside the parameter file's range, or not a number, is refused at the call with
// a sentence naming the call, the type and the argument, and nothing changes: it used to
// be taken, and surfaced later as a wrong optimum or an internal check.
TEST(SpaceParameters, ValuesOutsideTheFileRangesAreRefused) {
    double const inf = HUGE_VAL, nan = std::nan("");
    struct Case {
        double logCoeff, frmRT;  // ReconfigureRotamers for LEU
        // The factor also selects the call under test: 0.5 sends the case to ReconfigureRotamers,
        // and anything else to ResetRotLibVarianceBoosting. A new case for the former must
        // therefore keep 0.5.
        double boost;            // ResetRotLibVarianceBoosting for LEU, every chi
        char const* text;
    };
    // In the ReconfigureRotamers cases the other argument is 0, meaning no change, so the message
    // can come only from the value named in the text.
    for (Case const& c : {Case{1e308, 0, 0.5, "the log-probability coefficient 1e+308 is not a number from 0 to 100"},
                          Case{inf, 0, 0.5, "the log-probability coefficient inf"},
                          Case{nan, 0, 0.5, "the log-probability coefficient nan"},
                          Case{0, 1e-300, 0.5, "the temperature 1e-300 is not a number from 0.01 to 100"},
                          Case{0, 1000, 0.5, "the temperature 1000"},
                          Case{0, nan, 0.5, "the temperature nan"},
                          Case{0, 0, -1, "chi1's factor -1 is not a number from 0 to 10"},
                          Case{0, 0, 50, "chi1's factor 50"},
                          Case{0, 0, 1e300, "chi1's factor 1e+300"},
                          Case{0, 0, nan, "chi1's factor nan"}}) {
        SCOPED_TRACE(c.text);
        SpacePtr space = MakeSpace();
        int const leu = Chemistry::ResidueType::LEU;
        // This has to be a copy. A reference, as used for the state after the call, would compare
        // the table with itself and the checks would always hold.
        TupexParams::ResidueTypeParams const before = space->cfg.TypeParams[leu];
        double const boosts[4] = {c.boost, c.boost, c.boost, c.boost};
        std::string const text = CaughtErrorText([&] {
            // NaN compares unequal to 0.5, so the last case goes to the boosting branch as it
            // needs to.
            if (c.boost == 0.5)
                space->ReconfigureRotamers(static_cast<char>(leu), c.logCoeff, c.frmRT);
            else
                space->ResetRotLibVarianceBoosting(static_cast<char>(leu), boosts);
        });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_NE(text.find(" for LEU: "), std::string::npos) << text;
        EXPECT_EQ(text.find("Assertion of"), std::string::npos) << text;
        TupexParams::ResidueTypeParams const& after = space->cfg.TypeParams[leu];
        EXPECT_EQ(after.cLogCoeff, before.cLogCoeff);
        EXPECT_EQ(after.cfrmRT, before.cfrmRT);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(after.cfrmSB[i], before.cfrmSB[i]);
    }
    // The ends of the ranges are taken.
    SpacePtr space = MakeSpace();
    // The coefficient is at its upper end and the temperature at its lower one.
    EXPECT_TRUE(space->ReconfigureRotamers(Chemistry::ResidueType::LEU, 100, 0.01));
    double const ends[4] = {0, 10, 0, 10};
    // LEU uses the first two factors, 0 and 10, which are the two ends of the range. Both are
    // accepted and both differ from the stored values, hence 2.
    EXPECT_EQ(space->ResetRotLibVarianceBoosting(Chemistry::ResidueType::LEU, ends), 2);
}

TEST(SpaceParameters, ResetRotamerLibrary) {
    SpacePtr space = MakeSpace();
    // The pointer is kept so that later checks can tell whether the workspace still uses the very
    // same library object, not merely an equal one.
    RotamerLibrary const* const library = space->rotLib;
    bool const shipped = space->cfg.Interpolation;
    // An empty path is refused and leaves the interpolation setting alone, although true was
    // passed with it. A null path means the current library: the call succeeds and only the
    // setting changes.
    EXPECT_FALSE(space->ResetRotamerLibrary("", true));
    EXPECT_EQ(space->cfg.Interpolation, shipped);
    EXPECT_TRUE(space->ResetRotamerLibrary(nullptr, true));
    EXPECT_TRUE(space->cfg.Interpolation);
    // Naming the file already in use switches interpolation off but does not replace the library
    // object.
    EXPECT_TRUE(space->ResetRotamerLibrary(TUPEX_ROTLIB_BINARY, false));
    EXPECT_FALSE(space->cfg.Interpolation);
    EXPECT_EQ(space->rotLib, library);
    ScratchFolder folder;
    {
        ConsoleCapture console;
        EXPECT_FALSE(space->ResetRotamerLibrary((folder / "missing/library.bin").c_str(), true));
        EXPECT_NE(console.text().find("Failed to read binary rotamer lirary from"), std::string::npos);
    }
    // After a failed load the library, its path and the interpolation setting must all be the
    // earlier ones. Interpolation is off here while the failed call asked for on, so a setting
    // applied too early would show.
    EXPECT_EQ(space->rotLib, library);
    EXPECT_EQ(space->cfg.FilePath, TUPEX_ROTLIB_BINARY);
    EXPECT_FALSE(space->cfg.Interpolation);

    // A library cut short is refused when it is named, and the workspace keeps its own.
    std::ifstream whole(TUPEX_ROTLIB_BINARY, std::ios::binary);
    // The braces keep this from being read as a function declaration; the iterator pair copies the
    // whole file into the string.
    std::string const bytes{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
    // The cut must be shorter than the real library, since the message below quotes exactly 500000
    // bytes.
    std::string const cut = folder.Write("cut.bin", bytes.substr(0, 500000));
    {
        ConsoleCapture console;
        EXPECT_FALSE(space->ResetRotamerLibrary(cut.c_str(), true));
        EXPECT_NE(console.text().find("The rotamer library \"" + cut + "\" holds 500000 bytes where its header "
                                                                       "describes"),
                  std::string::npos)
            << console.text();
    }
    EXPECT_EQ(space->rotLib, library);
    EXPECT_FALSE(space->cfg.Interpolation);
    CResidue& residue = *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(0), 1));
    // The library that was kept must still be usable, not just still pointed to: default rotamers
    // for LEU are drawn from it.
    EXPECT_GT(residue.CreateDefaultRotamers(TUPEX::ResidueType(Chemistry::ResidueType::LEU, 0), -1, -1), 0);
}

// Workspaces of one library file share one open descriptor of it.
TEST(SpaceParameters, WorkspacesShareTheLibraryFile) {
    // Counts the entries of the process's descriptor folder, which exists on Linux. Listing the
    // folder opens a descriptor too, but it does so in both counts and cancels out.
    auto const descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    // The first workspace is built before the count, so the library's descriptor is already
    // included. The other forty are kept alive in the vector, so any descriptor of their own would
    // still be open at the second count.
    SpacePtr first = MakeSpace();
    auto const before = descriptors();
    std::vector<SpacePtr> more;
    for (int k = 0; k < 40; ++k) more.push_back(MakeSpace());
    EXPECT_EQ(descriptors(), before);
}

TEST(SpaceParameters, ExportParameters) {
    SpacePtr space = MakeSpace();
    ScratchFolder folder;
    EXPECT_TRUE(space->ExportParameters((folder / "out.ini").c_str()));
    // A separate parameter object reads the exported file back, so the check covers what was
    // written and not what the workspace holds in memory.
    TupexParams reread;
    EXPECT_TRUE(reread.Load((folder / "out.ini").c_str()));
    EXPECT_EQ(reread.FilePath, space->cfg.FilePath);
    // The target folder does not exist; the export reports this by returning false and raises no
    // error.
    EXPECT_FALSE(space->ExportParameters((folder / "missing/out.ini").c_str()));
}

TEST(SpaceConstruction, ReportsAndFailures) {
    {
        // The capture has to start before the workspace is built, because the library line is
        // printed during construction.
        ConsoleCapture console;
        SpacePtr space = MakeSpace("", "dir/sample.pdb");
        // The name is kept as it was given, folder included.
        EXPECT_STREQ(space->Name(), "dir/sample.pdb");
        EXPECT_NE(console.text().find(std::string("\nUsing rotamer library: ") + TUPEX_ROTLIB_BINARY + "\n"),
                  std::string::npos);
        EXPECT_EQ(console.text().find("Non standard atom radii"), std::string::npos);
        EXPECT_EQ(space->cfg.TypeParams[0].cLogCoeff, 1.0);
    }
    ScratchFolder folder;
    std::string const absent_library = folder / "missing/library.bin";
    // This parameter file is valid in itself but points to a library in a folder that does not
    // exist, so construction fails at the library and not at the parameters.
    std::string const broken =
        folder.Write("broken.ini", "[RotLib]\nInterpolation = ON\nFilePath = " + absent_library + "\n");
    std::string const text = CaughtErrorText([&] { TUPEX::CreateConformationalSpace(broken.c_str(), "x"); });
    EXPECT_NE(text.find("Failed to read binary rotamer lirary from \"" + absent_library + "\""), std::string::npos)
        << text;
    // A parameter file that is not read leaves the built-in library path; its reason is
    // part of the error when that library does not open either.
    std::string const absent_parameters = folder / "missing/Tupex4.ini";
    // Two ways for a parameter file to go unread: none given, and one that cannot be opened. Both
    // fall back to the same library name but must give different reasons.
    struct Unread {
        char const* path;
        std::string reason;
    } const unread[] = {
        {nullptr, "no parameter file was given"},
        {absent_parameters.c_str(),
         "the parameter file \"" + absent_parameters + "\" was not read (No such file or directory)"},
    };
    for (Unread const& u : unread) {
        std::string const error = CaughtErrorText([&] { TUPEX::CreateConformationalSpace(u.path, "x"); });
        EXPECT_NE(error.find("Failed to read binary rotamer lirary from \"bbDepRotLib.bin\""), std::string::npos)
            << error;
        EXPECT_NE(error.find("\nThe built-in rotamer library path was used because " + u.reason),
                  std::string::npos)
            << error;
    }
    // A refused value raises its reason, naming the file, line, key and value, before the
    // library is read; an unknown key is named in a warning.
    std::string const cold = folder.Write("cold.ini", "[RotLib]\nInterpolation = ON\nFilePath = " + absent_library +
                                                      "\n[Extra_SER]\ncfrmRT = -1\n");
    EXPECT_EQ(CaughtErrorText([&] { TUPEX::CreateConformationalSpace(cold.c_str(), "x"); }),
              "\n\nError: parameter file \"" + cold +
                  "\", line 5, [Extra_SER] cfrmRT: '-1' is out of range: the value must be from 0.01 to 100\n");
    // An unknown key only causes a warning, so here the workspace is built and has to be deleted
    // again. The warning suggests the known key that differs in case.
    std::string const misspelt = folder.Write("misspelt.ini", StandardParameters() + "\n[HydrogenBonds]\nqq_boost = 5\n");
    ConsoleCapture console;
    TUPEX::DeleteConformationalSpace(TUPEX::CreateConformationalSpace(misspelt.c_str(), "x"));
    EXPECT_NE(console.text().find("\nWarning! Parameter file \"" + misspelt + "\" line "), std::string::npos);
    EXPECT_NE(console.text().find(": unknown key qq_boost in [HydrogenBonds] is ignored (did you mean qq_Boost?)\n"),
              std::string::npos)
        << console.text();
    // Deleting a null pointer is allowed and does nothing.
    TUPEX::DeleteConformationalSpace(nullptr);
}

// The parameter file is read alike whatever ends its lines (LF, CR LF, a lone CR as old
// Mac editors write them, or a mix): the same values, and a refused value named on the
// same line.
TEST(SpaceConstruction, ParameterFileLineEndsReadAlike) {
    ScratchFolder folder;
    // Splits the text at each LF and closes the lines with the given ends in turn. With the ends
    // CR, CR LF and LF, the lines a, b and c become a CR b CR LF c LF. A last line without an end
    // gets one as well.
    auto const ended = [](std::string const& text, std::vector<char const*> const& ends) {
        std::string out;
        std::size_t number = 0;
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            // When no LF is left, find returns the largest size value, and min turns that into the
            // end of the text. The loop then stops because start passes the size.
            end = std::min(text.find('\n', start), text.size());
            out += text.substr(start, end - start) + ends[number++ % ends.size()];
        }
        return out;
    };
    // The extra section goes at the very end, so the line number in the refusal depends on every
    // earlier line end having been counted correctly.
    std::string const changed = StandardParameters() + "\n[Extra_SER]\ncfrmRT = 2.5\n";
    std::string const refused = StandardParameters() + "\n[Extra_SER]\ncfrmRT = -1\n";
    // Each variant is written to this one path. The messages quote the path, so the outputs could
    // not be compared as whole strings if the names differed.
    std::string const path = folder / "Tupex4.ini";
    // The value read and what was printed, for a file of `text`.
    auto const read = [&](std::string const& text) {
        folder.Write("Tupex4.ini", text);
        ConsoleCapture console;
        SpacePtr const space(static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(path.c_str(), "x")));
        // The pair is built before the locals are destroyed, so anything printed while the
        // workspace is torn down is not part of the result.
        return std::pair{space->cfg.TypeParams[Chemistry::ResidueType::SER].cfrmRT, console.text()};
    };
    auto const refusal = [&](std::string const& text) {
        folder.Write("Tupex4.ini", text);
        return CaughtErrorText([&] { TUPEX::CreateConformationalSpace(path.c_str(), "x"); });
    };
    auto const expected = read(changed);
    // The LF results serve as the yardstick and are checked first with assertions; otherwise the
    // later comparisons could agree on a result that is wrong in the same way everywhere.
    ASSERT_EQ(expected.first, 2.5);
    std::string const expected_refusal = refusal(refused);
    ASSERT_NE(expected_refusal.find("[Extra_SER] cfrmRT: '-1' is out of range"), std::string::npos) << expected_refusal;
    // The order of the mixed ends matters: a lone CR is never followed by a bare LF, so an empty
    // line between them cannot merge two ends into one CR LF and shift the numbering.
    for (std::vector<char const*> const& ends :
         {std::vector<char const*>{"\r\n"}, std::vector<char const*>{"\r"}, std::vector<char const*>{"\r", "\r\n", "\n"}}) {
        SCOPED_TRACE(ends.size() == 1 && std::string(ends[0]) == "\r" ? "lone CR" : ends.size() == 1 ? "CR LF" : "mixed");
        EXPECT_EQ(read(ended(changed, ends)), expected);
        EXPECT_EQ(refusal(ended(refused, ends)), expected_refusal);
    }
}

// A workspace holds at most 65535 residues, the objects the optimizer can number: the
// residue past that is refused with an error text and nothing changes.
TEST(SpaceRegistry, ResidueCountStopsAtItsLimit) {
    SpacePtr space = MakeSpace("", "many.pdb");
    // The positions repeat after 1000 residues while the identifiers stay unique; overlapping
    // coordinates do not stop a residue from being added.
    for (unsigned k = 1; k <= 65535; ++k) space->AddResidue(IdealBackbone(static_cast<int>(k % 1000)), k);
    EXPECT_EQ(space->CountObjects(TUPEX::RESIDUE), 65535u);
    // Identifier 0 asks for a free number, so this refusal cannot come from a duplicate.
    EXPECT_NE(CaughtErrorText([&] { space->AddResidue(IdealBackbone(0), 0); })
                  .find("AddResidue: the workspace \"many.pdb\" holds 65535 residues, the most it can hold"),
              std::string::npos);
    EXPECT_EQ(space->CountObjects(TUPEX::RESIDUE), 65535u);
}

// DeleteConformationalSpace destroys only a live workspace of the library: one already
// deleted, or a client's own implementation of the interface, is left alone.
TEST(SpaceDestruction, OnlyLiveWorkspacesAreDeleted) {
    // A raw pointer is used because the test deletes the workspace itself, twice; an owning
    // pointer would delete it once more at the end.
    TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(TUPEX_PARAMETER_FILE, "x");
    TUPEX::DeleteConformationalSpace(space);
    TUPEX::DeleteConformationalSpace(space);
    // A zeroed block with the size and alignment of a workspace in which no object was ever
    // constructed. A destructor run through this pointer would work on plain zero bytes.
    alignas(CConformationalSpace) unsigned char foreign[sizeof(CConformationalSpace)] = {};
    TUPEX::DeleteConformationalSpace(reinterpret_cast<TUPEX::IConformationalSpace*>(foreign));
    // Creating and naming another workspace shows that the ignored deletions did not upset the
    // library's own record of live ones.
    SpacePtr other = MakeSpace();
    EXPECT_STREQ(other->Name(), "test.pdb");
}

// A workspace without residues, or without rotamers, says so where it would compute; LoadResidues says why it
// loads none; backbone coordinates that are not finite are refused at the call that
// gives them, naming the residue.
TEST(SpaceRegistry, EmptyWorkspacesAndUnusableBackbones) {
    SpacePtr space = MakeSpace("", "empty.pdb");
    for (auto const& call : std::vector<std::function<void()>>{[&] { space->ComputeInteractionGraph(nullptr); },
                                                                 [&] { space->DeriveOptimum(nullptr, nullptr); }}) {
        std::string const text = CaughtErrorText(call);
        EXPECT_NE(text.find(": the workspace \"empty.pdb\" holds no residue (LoadResidues found none it could use, or "
                            "none was added)\nfile \"Space\""),
                  std::string::npos)
            << text;
        EXPECT_FALSE(wstest::ShowsInternalCheck(text)) << text;
    }

    ScratchFolder folder;
    // The last two inputs differ by one space. In the third the CA line is well formed but the
    // other backbone atoms are absent; in the fourth the extra space shifts the coordinates out of
    // their fixed PDB columns, so the line counts as malformed.
    struct Load {
        std::string text;
        std::string reason;
    } const loads[] = {
        {"", "holds no ATOM record of an amino acid (HETATM records are not read)"},
        {"HETATM    1  O   HOH W   1      50.000  50.000  50.000  1.00  0.00           O\n",
         "holds no ATOM record of an amino acid (HETATM records are not read)"},
        {"ATOM      1  CA  GLY A   1       1.000   2.000   3.000  1.00  0.00           C\n",
         "has a complete backbone (N, CA, C and O)"},
        {"ATOM      1  CA  GLY A    1       1.000   2.000   3.000  1.00  0.00           C\n",
         "its only atom line, line 1, is malformed (a warning above names it)"},
    };
    for (Load const& load : loads) {
        std::string const path = folder.Write("input.pdb", load.text);
        ConsoleCapture console;
        // A file without usable residues is not an error: the call returns 0 and gives the reason
        // as a console warning.
        EXPECT_EQ(space->LoadResidues(path.c_str(), false, nullptr), 0u);
        EXPECT_NE(console.text().find("\nWarning! "), std::string::npos) << console.text();
        EXPECT_NE(console.text().find(load.reason + ": no residue is loaded\n"), std::string::npos) << console.text();
    }

    for (int atom = 0; atom < 4; ++atom) {
        TUPEX::BackboneCoords backbone = IdealBackbone(0);
        // A reference to the chosen array, so the assignment below changes the backbone that is
        // passed on and not a copy.
        double(&xyz)[3] = atom == 0 ? backbone.N : atom == 1 ? backbone.CA : atom == 2 ? backbone.C : backbone.O;
        // The bad value moves through the axes, x for N, y for CA, z for C and x again for O, and
        // CA gets an infinity where the others get NaN. A check of one axis or of NaN alone would
        // let a case through.
        xyz[atom % 3] = atom == 1 ? INFINITY : NAN;
        // The identifier is packed: 'A' in the top byte and 7 in the second lowest, which makes
        // 0x41000700.
        std::string const error = CaughtErrorText([&] { space->AddResidue(backbone, 'A' << 24 | 7 << 8); });
        EXPECT_NE(error.find("AddResidue of residue "), std::string::npos) << error;
        EXPECT_NE(error.find(std::string(": the coordinates of the backbone atom ") +
                             (atom == 0 ? "N" : atom == 1 ? "CA" : atom == 2 ? "C" : "O") + " ("),
                  std::string::npos)
            << error;
    }
    // None of the four refused residues may have been registered.
    EXPECT_EQ(space->CountObjects(7), 0u);
    // Residues without a rotamer, as LoadResidues without fitting leaves them, say so too.
    ASSERT_NE(space->AddResidue(IdealBackbone(0), 0), nullptr);
    // With one residue present the message changes from no residue to no rotamer, so the two
    // conditions are told apart.
    for (auto const& call : std::vector<std::function<void()>>{[&] { space->ComputeInteractionGraph(nullptr); },
                                                                 [&] { space->DeriveOptimum(nullptr, nullptr); }})
        EXPECT_NE(CaughtErrorText(call).find(": no residue of the workspace \"empty.pdb\" holds a rotamer"),
                  std::string::npos);
}

}  // namespace

namespace {

TEST(SpaceDestruction, BrokenEdgeIsReportedAndCut) {
    SpacePtr space = MakeSpace();
    CResidue& a = *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(0), 1));
    CResidue& b = *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(5), 2));
    CResidue& c = *dynamic_cast<CResidue*>(space->AddResidue(IdealBackbone(9), 3));
    for (CResidue* r : {&a, &b, &c}) AddRotamer(*r, Chemistry::ResidueType::SER);
    // The edges form a triangle, and each is recorded at both of its ends. Removing one record
    // leaves a with an edge that b no longer knows, while the edges to c stay whole.
    CreateInteractionEdge<TRotameric>(&a, &b);
    CreateInteractionEdge<TRotameric>(&a, &c);
    CreateInteractionEdge<TRotameric>(&b, &c);
    b.edges.erase(&a);  // a keeps its view of b, b lost its view of a

    ConsoleCapture console;
    // The workspace is destroyed here and not at the end of the scope, so that the capture sees
    // the report. The fault must be printed and not thrown, and the references a, b and c are dead
    // from here on.
    EXPECT_NO_THROW(space.reset());
    EXPECT_NE(console.text().find("Error: Data integrity fault: transposed edge not found for "), std::string::npos)
        << console.text();
}

}  // namespace
