#include "WorkspaceFixture.h"

#include "CaughtErrorText.h"
#include "ConsoleCapture.h"
#include "Crc32.h"
#include "HBond.h"
#include "SerializedImage.h"
#include "WorkspaceChecksum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

using namespace workspace_test;

namespace {

using Chemistry::ResidueType;

// Every cell gets state bytes (i, j, 7, 9) and energy 10 i + j + 0.5.
void Fill(EView* view) {
    InteractionTable& t = *view->e_tab.p;
    for (unsigned short i = 0; i < t.dim1; ++i)
        for (unsigned short j = 0; j < t.dim2; ++j)
            t.rows[i][j] = RotRotInteraction{{static_cast<unsigned char>(i), static_cast<unsigned char>(j), 7, 9},
                                             static_cast<float>(10 * i + j) + 0.5f};
}

// A saved file without its library record and checksum trailer: the image alone, as
// earlier versions wrote it, which the records' own checks must refuse when damaged.
std::vector<char> WithoutChecksum(std::vector<char> file) {
    EXPECT_EQ(std::string(file.end() - 20, file.end() - 4), std::string("WORKSPACE_CRC32\0", 16));
    file.resize(file.size() - TUPEX::WorkspaceChecksum::kTrailerSize);
    EXPECT_EQ(std::string(file.end() - 28, file.end() - 12), std::string("ROTAMER_LIBRARY\0", 16));
    file.resize(file.size() - TUPEX::WorkspaceChecksum::kLibraryRecordSize);
    return file;
}

std::vector<CResidue*> Residues(Space const& space) {
    std::vector<CResidue*> residues;
    for (auto const& entry : space->rMap) residues.push_back(entry.second);
    return residues;
}

// Crambin's first four positions (THR THR CYS CYS) with two rotamers each, crystal
// settings, an edge stored from each of its two kinds of end, a self edge, a disulfide
// bond, a disabled, an active and an optimal rotamer; accepted as it stands.
Space SmallWorkspace(ScratchFolder const& folder) {
    Space space = NewSpace("crambin");
    std::string const pdb = CutStructure(folder, "1CRN", 1, 4);
    EXPECT_EQ(space->LoadResidues(pdb.c_str(), false, nullptr), 4u);
    std::vector<CResidue*> const r = Residues(space);
    float const chi[2][4] = {{-60, 180, 0, 0}, {180, 60, 0, 0}};
    signed char const codes[4] = {ResidueType::THR, ResidueType::THR, ResidueType::CYS, ResidueType::CYS};
    for (unsigned k = 0; k < 4; ++k)
        for (unsigned i = 0; i < 2; ++i) r[k]->CreateRotamer(0.25 + i * 0.5, TUPEX::ResidueType(codes[k], 0), chi[i], nullptr, 7 + i);
    r[1]->Rotamer(1)->Disable();
    r[0]->ResidueRotamerAt(0)->Activate();
    r[0]->ResidueRotamerAt(0)->optimal = 1;
    for (CResidue* residue : r) residue->InitializeBoundingBox();

    CConformationalSpace& ws = *space;
    orv::Math::SpatialMovement3D move{orv::Math::Matrix3x3::Identity, orv::Math::Vector3D{1, 2, 3}};
    move.rotation(0, 1) = 0.25;
    ws.closureMovements.push_back(move);
    ws.latticeSteps.push_back(orv::Math::Vector3D{10, 0, -5});
    ws.crystalLock = true;

    Fill(CreateInteractionEdge<TRotameric>(r[0], r[1]));
    Fill(CreateInteractionEdge<TRotameric>(r[3], r[2]));
    Fill(CreateInteractionEdge<TRotameric>(r[2], r[2]));
    r[2]->ResidueRotamerAt(0)->bonded.insert(r[3]->ResidueRotamerAt(1));
    r[3]->ResidueRotamerAt(1)->bonded.insert(r[2]->ResidueRotamerAt(0));
    ws.SetPersistency(true, true);
    return space;
}

void ExpectSameRotamer(CResidueRotamer const& a, CResidueRotamer const& b) {
    EXPECT_EQ(a.optimal, b.optimal);
    EXPECT_EQ(a.fresh, b.fresh);
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.persistent, b.persistent);
    EXPECT_EQ(a.rotamerClass, b.rotamerClass);
    EXPECT_EQ(a.probability, b.probability);
    EXPECT_EQ(a.weight, b.weight);
    EXPECT_EQ(a.internalEnergy, b.internalEnergy);
    EXPECT_EQ(a.fscHash, b.fscHash);
    EXPECT_EQ(a.hashDirty, b.hashDirty);
    EXPECT_EQ(a.energyDirty, b.energyDirty);
    EXPECT_EQ(a.frameEnergy, b.frameEnergy);
    EXPECT_EQ(a.fixed.Hash(), b.fixed.Hash());
    EXPECT_EQ(a.fixed.prevHash, b.fixed.prevHash);
    EXPECT_EQ(a.Type().Code, b.Type().Code);
    float chiA[4], chiB[4];
    ASSERT_EQ(a.GetAngles(chiA, nullptr), b.GetAngles(chiB, nullptr));
    EXPECT_EQ(chiA[0], chiB[0]);
}

void ExpectSameResidue(CResidue const& a, CResidue const& b) {
    SCOPED_TRACE(a.IdString());
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.residue.pdbPos.HashCode(), b.residue.pdbPos.HashCode());
    for (Chemistry::AtomId const& name : {Chemistry::AtomId::N, Chemistry::AtomId::CA, Chemistry::AtomId::C,
                                          Chemistry::AtomId::O})
        EXPECT_EQ(std::memcmp(&a.AtomPosition(name), &b.AtomPosition(name), sizeof(orv::Math::Vector3D)), 0);
    EXPECT_EQ(a.allowPendentCompletion, b.allowPendentCompletion);
    EXPECT_EQ(a.terminal_hash.N, b.terminal_hash.N);
    EXPECT_EQ(a.terminal_hash.C, b.terminal_hash.C);
    EXPECT_EQ(a.bb.Hash(), b.bb.Hash());
    EXPECT_EQ(std::memcmp(a.boosts, b.boosts, sizeof a.boosts), 0);
    EXPECT_EQ(std::memcmp(&a.rBox, &b.rBox, sizeof a.rBox), 0);
    EXPECT_EQ(a.persistent, b.persistent);
    ASSERT_EQ(a.CountRotamers(), b.CountRotamers());
    for (std::uint16_t i = 0; i < a.CountRotamers(); ++i) ExpectSameRotamer(*a.ResidueRotamerAt(i), *b.ResidueRotamerAt(i));
    ASSERT_EQ(a.edges.size(), b.edges.size());
    for (auto const& [neighbour, view] : a.edges) {
        TRotameric* const twin = b.space->rMap.at(neighbour->id);
        EView const& other = b.edges.at(twin);
        EXPECT_EQ(view.isTransposed, other.isTransposed);
        EXPECT_EQ(view.active, other.active);
        InteractionTable const& ta = *view.e_tab.p;
        InteractionTable const& tb = *other.e_tab.p;
        ASSERT_EQ(ta.dim1, tb.dim1);
        ASSERT_EQ(ta.dim2, tb.dim2);
        for (unsigned short i = 0; i < ta.dim1; ++i)
            EXPECT_EQ(std::memcmp(ta.rows[i], tb.rows[i], ta.dim2 * sizeof(RotRotInteraction)), 0);
    }
}

}  // namespace

TEST(WorkspaceFile, EmptyWorkspaceHasItsExactLayoutAndRestoresEmpty) {
    ScratchFolder folder;
    Space const space = NewSpace("empty");
    std::string const path = folder / "empty.ws";
    ASSERT_TRUE(space->SaveWorkspace(path.c_str()));

    std::vector<char> const file = FileBytes(path);
    std::vector<char> const bytes = WithoutChecksum(file);
    std::size_t const parameters = 1358 + space->cfg.FilePath.size();
    std::string const tail("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0SS_BONDS_START\0\0\0\0\0SS_BONDS_END\0WORKSPACE_END\0", 68);
    ASSERT_EQ(bytes.size(), 6 + parameters + tail.size());
    EXPECT_EQ(std::string(bytes.data(), 6), std::string("empty\0", 6));
    EXPECT_EQ(std::string(bytes.end() - tail.size(), bytes.end()), tail);
    // The library's record: the size of the library file and its CRC-32, little-endian.
    std::vector<char> const library = FileBytes(TUPEX_ROTLIB_BINARY);
    std::uint64_t const size = library.size();
    std::uint32_t const library_crc = orv::Crc32(library.data(), library.size());
    std::size_t const record = file.size() - TUPEX::WorkspaceChecksum::kTrailerSize - 12;
    EXPECT_EQ(std::memcmp(file.data() + record, &size, 8), 0);
    EXPECT_EQ(std::memcmp(file.data() + record + 8, &library_crc, 4), 0);
    // The trailer: its tag, then the CRC-32 of everything before the CRC, little-endian.
    std::uint32_t const crc = orv::Crc32(file.data(), file.size() - 4);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(static_cast<unsigned char>(file[file.size() - 4 + k]), (crc >> (8 * k)) & 0xFF);

    Space const restored = Restore(path);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->Name(), "empty");
    EXPECT_EQ(restored->CountObjects(7), 0u);
    EXPECT_FALSE(restored->crystalLock);
}

TEST(WorkspaceFile, RestoredWorkspaceHoldsWhatWasSavedAndSavesTheSameBytes) {
    ScratchFolder folder;
    Space const saved = SmallWorkspace(folder);
    std::string const first = folder / "first.ws";
    ASSERT_TRUE(saved->SaveWorkspace(first.c_str()));

    // Another workspace's hydrogen-bond criterion is in force until the restore.
    Chemistry::SetupHBondCriterion(5, 2, 0.5, 20, 25);
    Space const restored = Restore(first);
    ASSERT_NE(restored, nullptr);
    CConformationalSpace const& a = *saved;
    CConformationalSpace const& b = *restored;
    EXPECT_EQ(Chemistry::CurrentHBondCriterion().qqBoost, static_cast<float>(a.cfg.qq_Boost));
    EXPECT_EQ(Chemistry::CurrentHBondCriterion().qqBoost, 20.0f);

    EXPECT_EQ(b.name, "crambin");
    EXPECT_EQ(b.cfg.FilePath, a.cfg.FilePath);
    ASSERT_EQ(b.closureMovements.size(), 1u);
    EXPECT_EQ(std::memcmp(&a.closureMovements[0], &b.closureMovements[0], sizeof a.closureMovements[0]), 0);
    ASSERT_EQ(b.latticeSteps.size(), 1u);
    EXPECT_EQ(std::memcmp(&a.latticeSteps[0], &b.latticeSteps[0], sizeof a.latticeSteps[0]), 0);
    EXPECT_TRUE(b.crystalLock);
    EXPECT_TRUE(b.persistent);
    ASSERT_EQ(b.rMap.size(), 4u);
    for (auto ia = a.rMap.begin(), ib = b.rMap.begin(); ia != a.rMap.end(); ++ia, ++ib) ExpectSameResidue(*ia->second, *ib->second);

    std::vector<CResidue*> const r = Residues(restored);
    EXPECT_EQ(r[2]->ResidueRotamerAt(0)->bonded, CResidueRotamer::BondedSet{r[3]->ResidueRotamerAt(1)});
    EXPECT_EQ(r[3]->ResidueRotamerAt(1)->bonded, CResidueRotamer::BondedSet{r[2]->ResidueRotamerAt(0)});
    EXPECT_EQ(b.protein.Residues->All.size(), 4u);

    std::string const second = folder / "second.ws";
    ASSERT_TRUE(restored->SaveWorkspace(second.c_str()));
    EXPECT_EQ(FileBytes(first), FileBytes(second));
}

// A stream given the workspace receives the bytes a path receives; a stream that takes
// nothing more fails the write.
TEST(WorkspaceFile, StreamReceivesWhatThePathReceives) {
    ScratchFolder folder;
    Space const space = SmallWorkspace(folder);
    std::string const path = folder / "space.ws";
    ASSERT_TRUE(space->SaveWorkspace(path.c_str()));
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    ASSERT_TRUE(space->WriteWorkspace(stream));
    std::fclose(stream);
    std::ifstream saved(path, std::ios::binary);
    std::string const expected{std::istreambuf_iterator<char>(saved), {}};
    EXPECT_EQ(std::string(bytes, size), expected);
    std::free(bytes);
    EXPECT_FALSE(space->WriteWorkspace(nullptr));
    std::FILE* read_only = std::fopen(path.c_str(), "rb");
    ASSERT_NE(read_only, nullptr);
    EXPECT_FALSE(space->WriteWorkspace(read_only));
    std::fclose(read_only);
}

TEST(WorkspaceFile, SectionsHaveTheirExactSizes) {
    ScratchFolder folder;
    Space const space = SmallWorkspace(folder);
    std::string const path = folder / "small.ws";
    ASSERT_TRUE(space->SaveWorkspace(path.c_str()));

    std::size_t expected = sizeof "crambin" + SerializedImage(space->cfg).size();
    expected += 4 + 96 + 4 + 24 + 2;
    expected += 4;
    for (CResidue const* residue : Residues(space)) expected += 4 + SerializedImage(*residue).size();
    expected += 4 + 4;
    // Each bond once from either side: identifier, index, count, then the partner.
    expected += sizeof "SS_BONDS_START" + 4 + 2 * (4 + 2 + 4 + 4 + 2) + sizeof "SS_BONDS_END";
    // Edges of 2 x 2 tables, each after its partner's position, and one end mark per object.
    std::size_t const edge = 4 + 12 + 2 * 2 * 8;
    expected += 3 * edge + 4 * 4 + sizeof "WORKSPACE_END";
    // The library's record (its size and CRC-32) and the checksum trailer: its tag and the CRC-32.
    expected += sizeof "ROTAMER_LIBRARY" + 8 + 4 + sizeof "WORKSPACE_CRC32" + 4;
    EXPECT_EQ(FileBytes(path).size(), expected);
}

// A workspace that cannot be saved: SaveWorkspace and WriteWorkspace say so through the
// print function, the call's line then the reason, whether the client set a stream or
// not; nothing reaches the stream and no file is made.
TEST(WorkspaceFile, SavesThatCannotBeWrittenAreRefusedWithTheirTexts) {
    struct Case {
        char const* name;
        void (*prepare)(CConformationalSpace&);
        char const* text;
    };
    Case const cases[] = {
        {"frame group",
         [](CConformationalSpace& ws) {
             TUPEX::AtomInfo atom{1, 2, 3, -0.5f, 8, " O  "};
             ws.AddFrameAtoms(1, &atom, 0);
         },
         "This feature has not been implemented yet"},
    };
    for (Case const& c : cases) {
        for (bool const withStream : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withStream ? ", stream set" : ", no stream"));
            ScratchFolder folder;
            Space const space = SmallWorkspace(folder);
            c.prepare(*space);
            std::string const path = folder / "refused.ws";
            StreamCapture const stream;
            if (!withStream) orv::set_cout_ptr(nullptr);
            {
                ConsoleCapture const console;
                EXPECT_FALSE(space->SaveWorkspace(path.c_str()));
                EXPECT_EQ(console.text(), "\nFailed to save workspace to " + path + "\n" + c.text + "\n");
            }
            {
                ConsoleCapture const console;
                char* bytes = nullptr;
                std::size_t size = 0;
                std::FILE* memory = open_memstream(&bytes, &size);
                EXPECT_FALSE(space->WriteWorkspace(memory));
                std::fclose(memory);
                EXPECT_EQ(size, 0u);
                std::free(bytes);
                EXPECT_EQ(console.text(),
                          "\nFailed to write workspace \"crambin\" to the stream\n" + std::string(c.text) + "\n");
            }
            EXPECT_EQ(stream.text(), "");
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

TEST(WorkspaceFile, NonStandardRadiiAreNotSaved) {
    ScratchFolder folder;
    std::string const path = folder / "radii.ws";
    std::string const output = orv_test::RunInChildProcess([&] {
        // A child of a process that made workspaces before: radii may change again here.
        TUPEX::allow_radii_change = 1;
        Space const space = wstest::MakeSpace("[Tupex3AtomRadius]\nCarbon = 2.5\n");
        ConsoleCapture const console;
        bool const saved = space->SaveWorkspace(path.c_str());
        std::printf("saved %d|%s", saved ? 1 : 0, console.text().c_str());
    });
    std::string const expected =
        "saved 0|\nFailed to save workspace to " + path + "\nCan't serialize workspace which uses nonstandart atom radii\n";
    EXPECT_EQ(output.substr(output.find("saved")), expected) << output;
    EXPECT_FALSE(wstest::ShowsInternalCheck(output)) << output;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A save that cannot be written returns false and says why through the console print
// function: the path and the system's reason; it leaves no partial file.
TEST(WorkspaceFile, FailedWritesSayWhyAndLeaveNoPartialFile) {
    ScratchFolder folder;
    Space const space = SmallWorkspace(folder);
    std::filesystem::create_directory(folder / "dir");
    std::filesystem::create_symlink("loop", folder / "loop");
    struct Case {
        char const* name;
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"folder", folder / "dir", "Can't open output file for writing \"" + folder / "dir" + "\" (Is a directory)"},
        {"missing folder", folder / "missing/dir.ws",
         "Can't open output file for writing \"" + folder / "missing/dir.ws" + "\" (No such file or directory)"},
        {"link loop", folder / "loop",
         "Can't open output file for writing \"" + folder / "loop" + "\" (Too many levels of symbolic links)"},
    };
    // A full device: the write reports what it could not store; the device stays.
    if (std::filesystem::exists("/dev/full"))
        cases.push_back({"full device", "/dev/full", "Can't write the output file /dev/full (No space left on device)"});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture const console;
        StreamCapture const stream;
        EXPECT_FALSE(space->SaveWorkspace(c.path.c_str()));
        EXPECT_EQ(console.text(), "\nFailed to save workspace to " + c.path + "\n" + c.reason + "\n");
        EXPECT_EQ(stream.text(), "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder / "dir"));
    EXPECT_TRUE(cases.back().path != "/dev/full" || std::filesystem::exists("/dev/full"));

    // A file-size limit stops the write half-way, as a full disk does.
    std::string const path = folder / "limited.ws";
    std::string const output = orv_test::RunInChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit const limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        ConsoleCapture const console;
        bool const saved = space->SaveWorkspace(path.c_str());
        std::printf("%d|%s", saved ? 1 : 0, console.text().c_str());
    });
    EXPECT_EQ(output, "0|\nFailed to save workspace to " + path + "\nCan't write the output file " + path +
                          " (File too large)\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A save that fails half-way (a file-size limit stops it, as a full disk does) keeps the
// earlier file byte for byte, reached directly or through a symbolic link, and leaves no
// temporary file; a save that succeeds replaces the file's content, keeps its mode, and
// leaves a link a link.
TEST(WorkspaceFile, SaveOverAnEarlierFileKeepsItUntilTheNewOneIsComplete) {
    struct Case {
        char const* name;
        char const* saved_path;  // what SaveWorkspace is given; the file itself is "earlier.ws"
        bool link;
    };
    Case const cases[] = {
        {"the file", "earlier.ws", false},
        {"a link to it", "link.ws", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        Space const space = SmallWorkspace(folder);
        std::string const file = folder / "earlier.ws";
        std::string const path = folder / c.saved_path;
        {
            std::ofstream earlier(file, std::ios::binary);
            earlier << "earlier content";
        }
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        // Where the file system keeps user attributes, the saved file keeps them (an
        // access control list is kept the same way).
        bool const attributes = setxattr(file.c_str(), "user.note", "kept", 4, 0) == 0;
        if (c.link) std::filesystem::create_symlink("earlier.ws", path);
        std::vector<char> const before = FileBytes(file);

        std::string const output = orv_test::RunInChildProcess([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit const limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::printf("%d", space->SaveWorkspace(path.c_str()) ? 1 : 0);
        });
        EXPECT_EQ(output, "0");
        EXPECT_EQ(FileBytes(file), before);
        auto const expect_no_temporary = [&] {
            for (auto const& entry : std::filesystem::directory_iterator(std::string(folder / "")))
                EXPECT_NE(entry.path().filename().string().rfind(".tpx.", 0), 0u) << entry.path();
        };
        expect_no_temporary();

        ASSERT_TRUE(space->SaveWorkspace(path.c_str()));
        EXPECT_EQ(std::filesystem::is_symlink(path), c.link);
        EXPECT_GT(FileBytes(file).size(), 1024u);
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        char note[8] = {};
        if (attributes) {
            EXPECT_EQ(getxattr(file.c_str(), "user.note", note, sizeof note), 4);
        }
        expect_no_temporary();
    }
}

namespace {

// Offset of the first occurrence of a tag (with its NUL) in the bytes.
std::size_t Find(std::vector<char> const& bytes, char const* tag) {
    std::string const text(bytes.begin(), bytes.end());
    return text.find(std::string(tag, std::strlen(tag) + 1));
}

template <typename T>
void Put(std::vector<char>& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

}  // namespace

// A file this version saved, with one bit changed at offsets all over it (the image, the
// trailer's tag and its checksum), is refused as damaged before any record is read, naming
// both checksums; the sound file restores.
TEST(WorkspaceFile, FileChangedAnywhereIsRefusedAsDamaged) {
    ScratchFolder folder;
    std::string const path = folder / "good.ws";
    {
        Space const space = SmallWorkspace(folder);
        ASSERT_TRUE(space->SaveWorkspace(path.c_str()));
    }
    std::vector<char> const good = FileBytes(path);
    auto const hex = [](std::uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
        return std::string(text);
    };
    std::string const damaged = folder / "damaged.ws";
    // Every fifth offset (so the changed bit goes round all eight) and the whole trailer.
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < good.size(); at += 5) offsets.push_back(at);
    for (std::size_t k = 1; k <= TUPEX::WorkspaceChecksum::kTrailerSize; ++k) offsets.push_back(good.size() - k);
    for (std::size_t const at : offsets) {
        std::vector<char> bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
        WriteBytes(damaged, bytes.data(), bytes.size());
        std::uint32_t stored = 0;
        std::memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
        ConsoleCapture const console;
        TUPEX::IConformationalSpace* const restored = TUPEX::RestoreWorkspace(damaged.c_str());
        EXPECT_EQ(restored, nullptr) << "byte " << at;
        TUPEX::DeleteConformationalSpace(restored);
        EXPECT_EQ(console.text(), "\nFailed to load workspace from " + damaged +
                                      "\n\n\nError: The workspace file is damaged: the CRC-32 of its content is " +
                                      hex(orv::Crc32(bytes.data(), bytes.size() - 4)) +
                                      " where its WORKSPACE_CRC32 trailer records " + hex(stored) + "\n")
            << "byte " << at;
    }
    ConsoleCapture const console;
    Space const restored = Restore(path);
    EXPECT_NE(restored, nullptr) << console.text();
}

// Files without the checksum (as earlier versions wrote them): each damage is refused by
// the check of the record it falls in, with that check's text.
TEST(WorkspaceFile, DamagedFilesAreReportedAndRestoreNothing) {
    ScratchFolder folder;
    std::string const path = folder / "good.ws";
    std::size_t crystal_lock = 0;
    {
        Space const space = SmallWorkspace(folder);
        ASSERT_TRUE(space->SaveWorkspace(path.c_str()));
        crystal_lock = sizeof "crambin" + SerializedImage(space->cfg).size() + 4 + 96 + 4 + 24;
    }
    std::vector<char> const good = WithoutChecksum(FileBytes(path));
    std::size_t const bonds = Find(good, "SS_BONDS_START");
    std::size_t const edges = Find(good, "SS_BONDS_END") + sizeof "SS_BONDS_END";
    ASSERT_NE(bonds, std::string::npos);
    ASSERT_EQ(good[crystal_lock], 1);

    struct Case {
        char const* name;
        void (*damage)(std::vector<char>&, std::size_t bonds, std::size_t edges, std::size_t lock);
        char const* error;
    };
    Case const cases[] = {
        {"bond section tag", [](std::vector<char>& b, std::size_t at, std::size_t, std::size_t) { b[at + 3] = 'X'; },
         "Inconsistency in the deserialization stream"},
        {"bond naming an unknown residue",
         [](std::vector<char>& b, std::size_t at, std::size_t, std::size_t) { Put<std::uint32_t>(b, at + 15 + 4, 77); },
         "Integrity fault"},
        {"bond naming a rotamer beyond the residue's",
         [](std::vector<char>& b, std::size_t at, std::size_t, std::size_t) { Put<std::uint16_t>(b, at + 15 + 4 + 4, 2); },
         "A disulfide bond names rotamer 2 of residue CYS.A.3 , which has 2\n"},
        {"edge to a position beyond the list",
         [](std::vector<char>& b, std::size_t, std::size_t at, std::size_t) { Put<std::int32_t>(b, at, 4); },
         "Error in the serialized stream"},
        {"end tag", [](std::vector<char>& b, std::size_t, std::size_t, std::size_t) { b[b.size() - 2] = 'x'; },
         "Inconsistency in the deserialization stream"},
        {"bytes after the end", [](std::vector<char>& b, std::size_t, std::size_t, std::size_t) { b.push_back('\n'); },
         "Inconsistency in the deserialization stream: 1 bytes follow the end of the image\n"},
        {"file written twice over",
         [](std::vector<char>& b, std::size_t, std::size_t, std::size_t) {
             std::vector<char> const once = b;
             b.insert(b.end(), once.begin(), once.end());
         },
         "Inconsistency in the deserialization stream: "},
        {"crystal lock neither 0 nor 1", [](std::vector<char>& b, std::size_t, std::size_t, std::size_t at) { b[at] = 2; },
         "Invalid crystal lock in the deserialization stream: is neither 0 nor 1"},
        {"lattice step not a number",
         [](std::vector<char>& b, std::size_t, std::size_t, std::size_t at) { Put(b, at - 16, std::nan("")); },
         "Invalid lattice step in the deserialization stream: is not a finite number"},
        // The second entry (the partner's) names another rotamer of CYS A3 than the first.
        {"bond stored from one side only",
         [](std::vector<char>& b, std::size_t at, std::size_t, std::size_t) { Put<std::uint16_t>(b, at + 15 + 4 + 30, 1); },
         "The disulfide bonds of the workspace file are not stored from both of their rotamers"},
        {"bond of two threonines",
         [](std::vector<char>& b, std::size_t at, std::size_t, std::size_t) {
             Put<std::uint32_t>(b, at + 15 + 4 + 10, Chemistry::pdbData::ResidueID('A', 1, ' ').HashCode());
         },
         "The disulfide bond of CYS.A.3  with THR.A.1  does not join cysteines of two residues"},
        {"edge listed twice",
         [](std::vector<char>& b, std::size_t, std::size_t at, std::size_t) {
             // The first object's list: partner 1 with a 2 x 2 table, then its end mark;
             // the same edge follows again in place of the end mark.
             auto const first = b.begin() + static_cast<std::ptrdiff_t>(at);
             std::vector<char> const edge(first, first + 4 + 12 + 2 * 2 * 8);
             b.insert(first + static_cast<std::ptrdiff_t>(edge.size()), edge.begin(), edge.end());
         },
         "Error in the serialized stream: edge partners out of order"},
        {"edge mark neither 0 nor 1", [](std::vector<char>& b, std::size_t, std::size_t at, std::size_t) { b[at + 4 + 6] = 7; },
         "Invalid active mark of an edge in the deserialization stream: is neither 0 nor 1"},
        {"pair energy not a number",
         [](std::vector<char>& b, std::size_t, std::size_t at, std::size_t) { Put(b, at + 4 + 12 + 4, std::nanf("")); },
         "Invalid pair energy in the deserialization stream: is not a finite number"},
        {"pair energy beyond any the energy function gives",
         [](std::vector<char>& b, std::size_t, std::size_t at, std::size_t) { Put(b, at + 4 + 12 + 4, -6.6e35f); },
         "Invalid pair energy in the deserialization stream: lies beyond any the energy function gives"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes = good;
        c.damage(bytes, bonds, edges, crystal_lock);
        std::string const damaged = WriteBytes(folder / "damaged.ws", bytes.data(), bytes.size());
        ConsoleCapture const console;
        EXPECT_EQ(TUPEX::RestoreWorkspace(damaged.c_str()), nullptr);
        std::string const report = "\nFailed to load workspace from " + damaged + "\n";
        EXPECT_EQ(console.text().rfind(report + "\n\nError: " + c.error, 0), 0u) << console.text();
        // The reason alone: neither the check nor the place in the code that found it.
        EXPECT_EQ(console.text().find("Assertion of"), std::string::npos) << console.text();
        EXPECT_EQ(console.text().find("\nfile \""), std::string::npos) << console.text();
    }
}

TEST(WorkspaceFile, MissingOrEmptyFilesRestoreNothingSilently) {
    ScratchFolder folder;
    std::string const empty = folder.Write("empty.ws", "");
    ConsoleCapture const console;
    EXPECT_EQ(TUPEX::RestoreWorkspace(empty.c_str()), nullptr);
    EXPECT_EQ(TUPEX::RestoreWorkspace((folder / "missing.ws").c_str()), nullptr);
    EXPECT_EQ(console.text(), "");
}

// Every cut of a small workspace's image (the file without its checksum) ends the reading
// with an error text; the image is held in a block of exactly its size, so a read past it
// would be caught. The file names no library, which spares each reading the opening of one.
TEST(WorkspaceFile, FileCutAtEveryLengthFailsCleanly) {
    ScratchFolder folder;
    std::string const path = folder / "small.ws";
    {
        Space const space = SmallWorkspace(folder);
        space->libraryPath = folder / "none.bin";
        ASSERT_TRUE(space->SaveWorkspace(path.c_str()));
    }
    std::vector<char> const bytes = WithoutChecksum(FileBytes(path));
    ConsoleCapture const console;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        std::unique_ptr<char[]> const cut(new char[length + 1]);
        std::memcpy(cut.get(), bytes.data(), length);
        orv::deserlztn_stream ds(cut.get(), cut.get() + length);
        std::string const error = CaughtErrorText([&] { delete new CConformationalSpace(ds); });
        ASSERT_NE(error, "") << "length " << length;
    }
    orv::deserlztn_stream whole(bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(CaughtErrorText([&] { delete new CConformationalSpace(whole); }), "");
}

TEST(WorkspaceFile, RestoredWorkspaceWithoutItsLibraryWarnsAndRefusesLibraryRotamers) {
    ScratchFolder folder;
    std::string const path = folder / "moved.ws";
    std::string const library = folder / "gone.bin";
    {
        Space const space = SmallWorkspace(folder);
        space->libraryPath = library;
        ASSERT_TRUE(space->SaveWorkspace(path.c_str()));
    }
    ConsoleCapture const console;
    Space const restored = Restore(path);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(console.text(), "\nWarning! Failed to load rotamer library from " + library +
                                  "\nFailed to read binary rotamer lirary from \"" + library +
                                  "\" (No such file or directory); the workspace is restored without a rotamer library\n");
    EXPECT_EQ(restored->rotLib, nullptr);

    TUPEX::IResidue* const residue = restored->TheFirstResidue();
    std::uint16_t const before = residue->CountRotamers();
    std::string const refusal =
        CaughtErrorText([&] { residue->CreateDefaultRotamers(TUPEX::ResidueType(ResidueType::SER, 0), -1, -1); });
    EXPECT_NE(refusal.find("has no rotamer library: \"" + library + "\", the library it was saved with, could not be "
                           "used when it was restored (ResetRotamerLibrary gives it one)"),
              std::string::npos)
        << refusal;
    EXPECT_FALSE(wstest::ShowsInternalCheck(refusal)) << refusal;
    EXPECT_EQ(residue->CreateDefaultRotamers(TUPEX::ResidueType(ResidueType::ALA, 0), -1, -1), 1);
    EXPECT_EQ(residue->CountRotamers(), before + 1);
}
