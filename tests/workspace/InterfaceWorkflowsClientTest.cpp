// A client's workflows through the programming interface, around the library a workspace
// uses and what the library gives back to its client: a library path names the file it
// names at the call, exported parameters give the same workspace from any folder and name
// their library by a path that reads back as itself, an unchanged library is read whole
// once, the interaction graph and its companion are written both or neither, a print
// function set without a stream receives every warning, and no array-filling call writes
// past what the header promises.
#include "WorkspaceFixture.h"

#include "CaughtErrorText.h"
#include "ChildProcess.h"
#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace workspace_test;

namespace {

// The shipped parameters with the library named by `library`, written into the folder.
std::string ParametersNaming(ScratchFolder const& folder, std::string const& name, std::string const& library) {
    return folder.Write(name, std::regex_replace(wstest::StandardParameters(), std::regex("FilePath[^\n]*"),
                                                 "FilePath = " + library));
}

// The library with every chi1 turned to its opposite: a sound library of the same size
// that gives other rotamers.
std::vector<char> MirroredLibrary() {
    std::vector<char> bytes = FileBytes(TUPEX_ROTLIB_BINARY);
    constexpr std::size_t kHeader = 280, kRecord = 28, kChi1 = 12;
    for (std::size_t at = kHeader; at + kRecord <= bytes.size(); at += kRecord) {
        std::int16_t chi1 = 0;
        std::memcpy(&chi1, &bytes[at + kChi1], sizeof chi1);
        chi1 = static_cast<std::int16_t>(-chi1);
        std::memcpy(&bytes[at + kChi1], &chi1, sizeof chi1);
    }
    return bytes;
}

void WriteMirroredLibrary(std::string const& path) {
    std::vector<char> const bytes = MirroredLibrary();
    WriteBytes(path, bytes.data(), bytes.size());
}

// The energy of the loaded residues with their fitted rotamers and the library's rotamers
// of their types.
double LibraryEnergy(TUPEX::IConformationalSpace& space) {
    for (TUPEX::IResidue* residue = space.TheFirstResidue(); residue != nullptr; residue = residue->Next(true))
        if (residue->CountRotamers() > 0) residue->CreateDefaultRotamers(residue->Rotamer(0)->AcidType(), -1, -1);
    space.ComputeInteractionGraph("");
    return space.DeriveOptimum("", nullptr);
}

// Bytes this process has read so far, through any call that reads.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace

// ResetRotamerLibrary given the path text the workspace already uses takes the file that
// the text names at the call: the library then gives what a workspace given that file
// under another path gives. Where the text still names the library read, it is kept.
TEST(InterfaceWorkflows, ResetRotamerLibraryTakesTheFileThePathNamesAtTheCall) {
    struct Case {
        char const* name;
        // Changes what "lib.bin" names; true when the call is made from the other folder.
        bool (*change)(std::string const& made, std::string const& other);
    };
    Case const cases[] = {
        {"the same file", [](std::string const&, std::string const&) { return false; }},
        {"another working folder, holding another library under the text",
         [](std::string const&, std::string const&) { return true; }},
        {"another library renamed over the file",
         [](std::string const& made, std::string const&) {
             WriteMirroredLibrary(made + "/new.bin");
             std::filesystem::rename(made + "/new.bin", made + "/lib.bin");
             return false;
         }},
        {"the file rewritten in place with another library",
         [](std::string const& made, std::string const&) {
             std::vector<char> const bytes = MirroredLibrary();
             std::fstream(made + "/lib.bin", std::ios::binary | std::ios::in | std::ios::out)
                 .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
             return false;
         }},
    };
    std::vector<double> energies;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder made, other, reference;
        std::string const structure = CutStructure(made, "1CRN", 1, 12);
        std::filesystem::copy_file(TUPEX_ROTLIB_BINARY, made / "lib.bin");
        WriteMirroredLibrary(other / "lib.bin");
        std::string const parameters = ParametersNaming(made, "Tupex4.ini", "lib.bin");
        std::string const referenceParameters = ParametersNaming(reference, "Tupex4.ini", TUPEX_ROTLIB_BINARY);
        std::string const output = orv_test::RunInChildProcess([&] {
            TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&orv::void_print_func), nullptr);
            if (chdir(std::string(made / "").c_str()) != 0) return;
            Space const space(static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(parameters.c_str(), "made")));
            space->LoadResidues(structure.c_str(), true, nullptr);
            if (c.change(made / "", other / "") && chdir(std::string(other / "").c_str()) != 0) return;
            bool const reset = space->ResetRotamerLibrary("lib.bin", true);
            std::string const named = std::filesystem::absolute("lib.bin").string();
            double const energy = LibraryEnergy(*space);
            // The same calls, the file given by its absolute path.
            Space const expected(
                static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(referenceParameters.c_str(), "ref")));
            expected->LoadResidues(structure.c_str(), true, nullptr);
            expected->ResetRotamerLibrary(named.c_str(), true);
            std::printf("%d %.4f %.4f", reset ? 1 : 0, energy, LibraryEnergy(*expected));
        });
        std::istringstream fields(output);
        int reset = 0;
        double energy = 0, expected = -1;
        ASSERT_TRUE(fields >> reset >> energy >> expected) << output;
        EXPECT_EQ(reset, 1);
        EXPECT_EQ(energy, expected) << output;
        energies.push_back(expected);
    }
    // The other library gives another optimum, so each row shows which file was taken.
    for (std::size_t k = 1; k < energies.size(); ++k) EXPECT_NE(energies[k], energies[0]);
}

// Parameters exported by a workspace whose parameter file names its library relative to
// the working folder give the same workspace from any other folder: from one without that
// path, and from one where the path names another library.
TEST(InterfaceWorkflows, ExportedParametersGiveTheSameWorkspaceFromAnyFolder) {
    struct Case {
        char const* name;
        bool otherLibrary;  // the other folder holds another library under the same relative path
    };
    Case const cases[] = {
        {"a folder without the library", false},
        {"a folder with another library under the same relative path", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder made, other, exports;
        std::string const structure = CutStructure(made, "1CRN", 1, 12);
        std::filesystem::create_directory(made / "params");
        std::filesystem::create_symlink(TUPEX_ROTLIB_BINARY, made / "params/bbDepRotLib.bin");
        ParametersNaming(made, "params/Tupex4.ini", "params/bbDepRotLib.bin");
        if (c.otherLibrary) {
            std::filesystem::create_directory(other / "params");
            WriteMirroredLibrary(other / "params/bbDepRotLib.bin");
        }
        std::string const exported = exports / "exported.ini";
        std::string const output = orv_test::RunInChildProcess([&] {
            TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&orv::void_print_func), nullptr);
            if (chdir(std::string(made / "").c_str()) != 0) return;
            double energy = 0;
            bool written = false;
            {
                Space const space(static_cast<CConformationalSpace*>(
                    TUPEX::CreateConformationalSpace("params/Tupex4.ini", "made")));
                space->LoadResidues(structure.c_str(), true, nullptr);
                energy = LibraryEnergy(*space);
                written = space->ExportParameters(exported.c_str());
            }
            if (chdir(std::string(other / "").c_str()) != 0) return;
            double again = 0;
            std::string const refusal = CaughtErrorText([&] {
                Space const space(static_cast<CConformationalSpace*>(
                    TUPEX::CreateConformationalSpace(exported.c_str(), "again")));
                space->LoadResidues(structure.c_str(), true, nullptr);
                again = LibraryEnergy(*space);
            });
            std::printf("%d|%d|%s", written ? 1 : 0, energy == again ? 1 : 0, orv::ErrorReason(refusal).c_str());
        });
        EXPECT_EQ(output, "1|1|");
        std::ifstream file(exported);
        std::string const text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find("\tFilePath\t=\t" + made / "params/bbDepRotLib.bin" + "\n"), std::string::npos) << text;
    }
}

// The library path an exported parameter file names reads back as that path: a folder or
// file name with blanks, ";" or "#" inside is written and gives the same workspace again,
// while a path that a parameter file's line cannot hold (a line break in it, blanks at its
// end, which the reader drops) is refused naming it, and nothing is written.
TEST(InterfaceWorkflows, ExportedParametersNameTheLibraryByAPathThatReadsBack) {
    struct Case {
        char const* name;
        char const* folder;   // the library's folder within the scratch folder
        char const* file;     // the library's file name
        char const* refused;  // the reason printed, or null when the export is written
    };
    Case const cases[] = {
        {"blanks, \";\" and \"#\" inside", " semi;colon # hash\t", "lib.bin", nullptr},
        {"a line break in a folder's name", "new\nline", "lib.bin", "holds a line break"},
        {"a carriage return in a folder's name", "carriage\rreturn", "lib.bin", "holds a line break"},
        {"a file name ending with a blank", "blank", "lib.bin ", "begins or ends with a blank"},
        {"a file name ending with a tab", "tab", "lib.bin\t", "begins or ends with a blank"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::string const structure = CutStructure(folder, "1CRN", 1, 12);
        std::filesystem::create_directory(folder / c.folder);
        std::string const library = folder / c.folder + "/" + c.file;
        WriteMirroredLibrary(library);
        std::string const exported = folder / "exported.ini";
        std::string printed;
        bool written = false;
        double energy = 0;
        {
            ConsoleCapture const console;
            Space const space = NewSpace("export");
            ASSERT_TRUE(space->ResetRotamerLibrary(library.c_str(), true)) << console.text();
            space->LoadResidues(structure.c_str(), true, nullptr);
            energy = LibraryEnergy(*space);
            written = space->ExportParameters(exported.c_str());
            printed = console.text();
        }
        if (c.refused == nullptr) {
            ASSERT_TRUE(written) << printed;
            ConsoleCapture const console;
            Space const again(static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(exported.c_str(), "again")));
            again->LoadResidues(structure.c_str(), true, nullptr);
            EXPECT_EQ(LibraryEnergy(*again), energy);
            EXPECT_NE(console.text().find("\nUsing rotamer library: " + library + "\n"), std::string::npos) << console.text();
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(std::filesystem::exists(exported));
        EXPECT_NE(printed.find("\nFailed to export parameters to " + exported + "\nThe rotamer library's path \"" + library +
                               "\" " + c.refused),
                  std::string::npos)
            << printed;
    }
}

namespace {

// A C++ locale as a German client's std::locale::global(std::locale("")) puts in force: a
// decimal comma and points between thousands.
struct GroupedNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// What the library says, with numbers in it, when a residue is given a negative boost, a
// frame is asked for an atom past its end and a workspace is restored whose library has
// changed since it was saved.
std::string MessagesWithNumbers(ScratchFolder const& folder) {
    std::string const structure = CutStructure(folder, "1CRN", 1, 6);
    std::string const library = folder / "lib.bin";
    std::filesystem::copy_file(TUPEX_ROTLIB_BINARY, library, std::filesystem::copy_options::overwrite_existing);
    std::string texts;
    ConsoleCapture const console;
    {
        Space const space = NewSpace("numbers");
        space->ResetRotamerLibrary(library.c_str(), true);
        space->LoadResidues(structure.c_str(), true, nullptr);
        texts += CaughtErrorText([&] { space->TheFirstResidue()->BoostAminoAcid(1, -1.5); });
        TUPEX::AtomInfo atoms[3] = {};
        for (TUPEX::AtomInfo& atom : atoms) atom.element = 6;
        TUPEX::IFrameAtoms* const frame = space->AddFrameAtoms(3, atoms, 0);
        texts += CaughtErrorText([&] { frame->Atom(1234); });
        frame->DeleteObject();
        space->ComputeInteractionGraph("");
        space->SaveWorkspace((folder / "saved.ws").c_str());
    }
    WriteMirroredLibrary(library);
    Restore(folder / "saved.ws");
    return texts + console.text().substr(console.text().find("\nWarning"));
}

}  // namespace

// The numbers in what the library says are written as in the C locale also where the
// client put another locale in force for C++ streams (std::locale::global), as they are
// where it did so for the C library (setlocale).
TEST(InterfaceWorkflows, MessagesWriteNumbersAlikeWhateverTheClientsCppLocale) {
    ScratchFolder folder;
    std::string const output = orv_test::RunInChildProcess([&] {
        TUPEX::SetupConsoleOutput(nullptr, nullptr);
        std::string const classic = MessagesWithNumbers(folder);
        std::locale::global(std::locale(std::locale::classic(), new GroupedNumbers));
        std::string const grouped = MessagesWithNumbers(folder);
        std::locale::global(std::locale::classic());
        std::printf("%s\x01%s", classic.c_str(), grouped.c_str());
    });
    std::size_t const split = output.find('\x01');
    ASSERT_NE(split, std::string::npos) << output;
    std::string const classic = output.substr(0, split);
    for (char const* number : {"not -1.5", "not 1234", " bytes with the CRC-32 "})
        EXPECT_NE(classic.find(number), std::string::npos) << number << "\nin: " << classic;
    EXPECT_EQ(output.substr(split + 1), classic);
}

// A workspace file restored after the workspace that read its library is gone: the
// library file, unchanged since this process read it whole for its checksum, is not read
// whole again (a restore reads its workspace file and the library's header).
TEST(InterfaceWorkflows, RestoreReadsAnUnchangedLibraryWholeOnce) {
    ScratchFolder folder;
    std::string const structure = CutStructure(folder, "1CRN", 1, 12);
    std::string const saved = folder / "saved.ws";
    {
        ConsoleCapture const console;
        Space const made = NewSpace("made");
        made->LoadResidues(structure.c_str(), true, nullptr);
        made->ComputeInteractionGraph("");
        ASSERT_TRUE(made->SaveWorkspace(saved.c_str())) << console.text();
    }
    long long const library = static_cast<long long>(std::filesystem::file_size(TUPEX_ROTLIB_BINARY));
    long long const workspace = static_cast<long long>(std::filesystem::file_size(saved));
    ASSERT_GT(library, 4 * workspace);
    for (int restore = 0; restore < 2; ++restore) {
        SCOPED_TRACE(restore);
        long long const before = BytesRead();
        Space const restored = Restore(saved);
        long long const read = BytesRead() - before;
        ASSERT_NE(restored, nullptr);
        EXPECT_LT(read, workspace + library / 4);
    }
}

// ComputeInteractionGraph writes the graph file and its companion (the path with ".rd")
// both or neither: where either path is refused, neither file is written, and both
// calls' lines and the reason are printed.
TEST(InterfaceWorkflows, GraphFileAndCompanionAreWrittenBothOrNeither) {
    struct Case {
        char const* name;
        char const* graph;      // the graph path within the folder
        char const* structure;  // where the structure LoadResidues reads lies
        bool folderAsCompanion;
        char const* printed;  // GRAPH stands for the graph path
    };
    Case const cases[] = {
        {"the companion is the structure the workspace read", "g", "g.rd", false,
         "\nFailed to write interaction graph to GRAPH\nFailed to write rotamers info to GRAPH\nThe file \"GRAPH.rd\" "
         "is the same file as \"GRAPH.rd\", a structure LoadResidues read; writing it would destroy it\n"},
        {"the companion is a folder", "g", "s.pdb", true,
         "\nFailed to write interaction graph to GRAPH\nFailed to write rotamers info to GRAPH\nCan't open output file "
         "for writing \"GRAPH.rd\" (Is a directory)\n"},
        {"the graph file is the structure the workspace read", "s.pdb", "s.pdb", false,
         "\nFailed to write interaction graph to GRAPH\nThe file \"GRAPH\" is the same file as \"GRAPH\", a structure "
         "LoadResidues read; writing it would destroy it\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::string const cut = CutStructure(folder, "1CRN", 1, 12);
        std::string const structure = folder / c.structure;
        std::filesystem::rename(cut, structure);
        std::string const graph = folder / c.graph;
        if (c.folderAsCompanion) std::filesystem::create_directory(graph + ".rd");
        std::vector<char> const read = FileBytes(structure);
        Space const space = NewSpace("graph");
        space->LoadResidues(structure.c_str(), true, nullptr);
        std::string printed;
        {
            ConsoleCapture const console;
            space->ComputeInteractionGraph(graph.c_str());
            printed = console.text();
        }
        EXPECT_NE(printed.find(std::regex_replace(c.printed, std::regex("GRAPH"), graph)), std::string::npos) << printed;
        EXPECT_EQ(FileBytes(structure), read);
        EXPECT_TRUE(graph == structure || !std::filesystem::exists(graph));
        EXPECT_TRUE(c.folderAsCompanion || graph + ".rd" == structure || !std::filesystem::exists(graph + ".rd"));
        // Nothing staged is left beside them.
        std::size_t entries = 0;
        for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(std::string(folder / "")))
            ++entries;
        EXPECT_EQ(entries, c.folderAsCompanion ? 2u : 1u);
    }
}

// A client that sets a print function and no stream (as the example client does) receives
// through the print function every message the library writes to a stream: LoadResidues'
// warnings about the residues it leaves out and its notes on chain ends.
TEST(InterfaceWorkflows, PrintFunctionWithoutAStreamReceivesEveryWarning) {
    ScratchFolder folder;
    std::string const whole = CutStructure(folder, "1CRN", 1, 6);
    // Residue 5 without its O: its backbone is incomplete.
    std::ifstream in(whole);
    std::string line, kept;
    while (std::getline(in, line))
        if (!(line.substr(22, 4) == "   5" && line.substr(12, 4) == " O  ")) kept += line + "\n";
    std::string const structure = folder.Write("gap.pdb", kept);
    std::ostream* const stream = orv::get_cout_ptr();
    ConsoleCapture const console;
    TUPEX::SetupConsoleOutput(nullptr, nullptr);
    Space const space = NewSpace("warnings");
    unsigned const loaded = space->LoadResidues(structure.c_str(), true, nullptr);
    TUPEX::SetupConsoleOutput(nullptr, stream);
    EXPECT_EQ(loaded, 5u);
    for (char const* message : {"\nWarning: Residue \"A   5 \" will be ignored beacause it's backbone is incomplete (file \"",
                                "\nWarning! Residue A   5  could not be initialized\n",
                                "\nResidue A   1  is being treated as N-terminal\n"})
        EXPECT_NE(console.text().find(message), std::string::npos) << message << "\nin:" << console.text();
}

// No call that fills a caller's array writes past the most the header promises, for any
// residue type, variant and switch: ReadRotamerLibrary kMostLibraryEntries entries,
// GetStandardRotamers kMostStandardRotamers records (a glutamine with flips gives more
// records than a bin holds rotamers), the bytes after them untouched.
TEST(InterfaceWorkflows, ArrayFillingCallsWriteNoMoreThanTheHeaderPromises) {
    ScratchFolder folder;
    std::string const parameters = folder.Write(
        "Tupex4.ini", std::regex_replace(wstest::StandardParameters(), std::regex("EnableProtonation[^\n]*"),
                                         "EnableProtonation = YES"));
    Space const space(static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(parameters.c_str(), "arrays")));
    ASSERT_TRUE(space->Params().EnableProtonation);
    space->LoadResidues(wstest::StructurePath("1CRN.pdb").c_str(), false, nullptr);
    std::vector<TUPEX::ResidueType> types;
    for (signed char code = 0; code < 20; ++code) types.emplace_back(code, 0);
    for (unsigned char variant : {4, 5, 8}) types.emplace_back(6, variant);
    for (signed char code : {13, 14, 16}) types.emplace_back(code, 0x10);
    unsigned short mostGlutamine = 0;
    auto const untouched = [](void const* from, void const* to) {
        for (auto const* byte = static_cast<unsigned char const*>(from); byte != to; ++byte)
            if (*byte != 0x5A) return false;
        return true;
    };
    for (TUPEX::IResidue* residue = space->TheFirstResidue(); residue != nullptr; residue = residue->Next(true))
        for (TUPEX::ResidueType const type : types)
            for (float const cutoff : {-1.0f, 1.0f}) {
                std::vector<TUPEX::RotLibEntry> entries(TUPEX::kMostLibraryEntries + 4);
                std::memset(entries.data(), 0x5A, entries.size() * sizeof entries[0]);
                unsigned short const n = residue->ReadRotamerLibrary(entries.data(), type, cutoff);
                ASSERT_LE(n, TUPEX::kMostLibraryEntries);
                ASSERT_TRUE(untouched(entries.data() + n, entries.data() + entries.size()));
                for (bool const flips : {false, true}) {
                    std::vector<TUPEX::ResRotInfo> records(TUPEX::kMostStandardRotamers + 4);
                    std::memset(records.data(), 0x5A, records.size() * sizeof records[0]);
                    unsigned short const m = residue->GetStandardRotamers(records.data(), type, cutoff, flips);
                    ASSERT_LE(m, TUPEX::kMostStandardRotamers);
                    ASSERT_TRUE(untouched(records.data() + m, records.data() + records.size()));
                    if (type.Code == 4 && flips) mostGlutamine = std::max(mostGlutamine, m);
                }
            }
    EXPECT_GT(mostGlutamine, TUPEX::kMostLibraryEntries);
}
