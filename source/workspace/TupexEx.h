// The programming interface of the packing workspace: the only way outside code
// (the Tupex4 program, or any other program linked to the Tupex4 library) reaches a
// workspace and the objects it holds. Abstract interfaces without data or virtual
// destructors, plain records that cross the boundary by value, and the free functions
// that create, restore and delete a workspace, route console output, change element
// radii and expand rotamer records.
//
// What a client must know:
// - Errors are thrown as texts, `char const*` (catch them by that type); a text stays
//   valid until the same thread has thrown 16 more. Some calls report failures through
//   their result instead, printing why (see Files written): RestoreWorkspace (null),
//   SaveWorkspace, ExportParameters, WriteWorkspace, ResetRotamerLibrary,
//   UseCrystalClosureSymmetry and ResetAtomRadius (false), and LoadResidues when it loads
//   no residue (0). A client tells a failed call by its result or the text it raised,
//   never by the colour of a message (see SetupConsoleOutput). A path or text a call needs (the path of SaveWorkspace,
//   ExportParameters, RestoreWorkspace, LoadResidues and ResetRotamerLibrary, the space
//   group of UseCrystalClosureSymmetry) given as a null pointer or an empty text fails the
//   call, printing through the print function in the error colour its failure line and
//   "No path was given: the argument is null" (or "... is empty"; "No space group was
//   given" for the group). A null or empty text means something only where a call says
//   so: no graph file for ComputeInteractionGraph and DeriveOptimum, the library kept for
//   ResetRotamerLibrary (null only), the built-in parameters for CreateConformationalSpace
//   (see Parameters) and the default report file for DumpUnfreedMemory (null only), and
//   an empty name for a workspace. IRotameric::Rotamer given an
//   index beyond the rotamers throws std::out_of_range. A null array (or stream, but for
//   WriteWorkspace's) where the call needs values or room raises the error text "Null
//   pointer argument"; a null
//   array with a zero count is an empty one. Values are checked at the call that takes
//   them, and an error text names the call, the object and the argument: a rotamer's
//   probability must be a positive finite number, a given chi angle and its spread
//   finite numbers, the cut-off of CreateDefaultRotamers a number and its top
//   probability a finite number, backbone coordinates, frame atoms' coordinates and
//   charges, and the angles and translations of closure movements finite numbers.
//   A text that refuses an argument, an input or what the system gives is the sentence
//   alone ("\n\nError: ", the sentence, and the line naming the unit that raised it),
//   with the system's reason where there is one (a file that cannot be opened: "Unable
//   to open file "<path>" (No such file or directory)"); an "Assertion of" line marks a
//   fault of the library itself.
// - Memory: a call that runs out of memory raises the text "\n\nError: Memory ran out:
//   the run needs more memory than the system gives it" (no std::bad_alloc leaves the
//   library). The workspace it worked on is then refused as a whole, as it may hold
//   half-computed values: every later call on it or on its objects that computes, adds,
//   creates, erases, reads the library, lists atoms or saves raises "The workspace
//   "<name>" ran out of memory in an earlier call and may hold half-computed values: it
//   can only be deleted (DeleteConformationalSpace)"; DeleteConformationalSpace frees it.
// - Counts: an object holds at most 32767 rotamers, a frame at most 32767 atoms and a
//   workspace at most 65535 residues; the call that would pass a limit raises an error text and changes nothing,
//   so no count wraps. ComputeInteractionGraph and DeriveOptimum on a workspace that
//   holds no residue, or whose residues hold no rotamer, raise an error text saying so; LoadResidues that finds no residue
//   it can use prints why and returns 0.
// - LoadResidues takes a structure as the Tupex4 program does: a residue per residue whose
//   first alternate location has N, CA, C and O at bonded positions, of that location's
//   type; with fitting, the rotamers of every location of that type (a location of another
//   type is named in a warning and left out).
// - Capping of chain ends is set per residue by IResidue::AllowPendentCompletion: with
//   true, a residue with no residue before it gets the N-terminal hydrogens, and one with
//   no residue after it an OXT and the charged carboxylate, in its energies. LoadResidues
//   switches it on at the chain ends the file shows (an OXT; H2, 2H or residue number 1
//   at a chain start), AddResidue leaves it off. The parameter file's AutoCapByDefault is
//   the Tupex4 program's own switch (whether the program caps): no call of this interface
//   reads it, so a parameter file with it off still gives capped ends through
//   LoadResidues; call AllowPendentCompletion(false) on a residue to leave it uncapped.
// - Not implemented (each raises an error text): GetLastError, EstimateOptimum,
//   DeleteObjects, IObject::DeleteObject on a residue, SetCrystalCellClosure once the
//   list is filled or energies were computed ("This feature has not been implemented
//   yet"), and AddWater ("Water has not been implemented yet!").
// - SetupConsoleOutput takes a printf-style function `int (*)(char const*, ...)` (null
//   keeps the current one) and a `std::ostream*` (null: the messages the library writes
//   to a stream, such as LoadResidues' warnings, go to the print function too, a line at
//   a time), each passed as void*. While the library calls the print function, the
//   message's colour is in force (orv::Color::Current(), CmnDef.h): orv::kErrorColor for
//   errors and orv::kWarningColor for warnings (orv::IsProblemColor tells both), so a
//   client can show them apart from progress and timing lines. The colour says how to
//   show a message, not whether a call failed (a call fails as its result says, see
//   Errors): some warnings come in the error colour while their call succeeds, and a
//   client that stopped on the error colour would stop on them. They are: LoadResidues'
//   residue left out ("Warning: Residue "<id>" will be ignored beacause it's backbone is
//   incomplete (...)", or "... because its backbone atoms are not at bonding
//   distances"), RestoreWorkspace's rotamer library that cannot be loaded ("Warning!
//   Failed to load rotamer library from <path>", see The library of a restored
//   workspace), DeriveOptimum's report of blocks of the optimizer left unfreed ("Warning:
//   <n> items added to <report file>", and "Error: Can't open <report file> for dumping
//   memory leaks info", which DumpUnfreedMemory prints too, returning its count all the
//   same), and DeleteConformationalSpace's report of an error met while taking a
//   workspace apart (it is freed all the same). Some failures, in turn, come in the
//   warning colour: LoadResidues that loads no residue and ResetAtomRadius. A client's
//   own stream gets the library's text a line at a time, each line written and flushed
//   at once; a stream on a pipe whose reader has gone loses it (its error flags say so),
//   and the client lives. A stream with a buffer of its own (an std::ofstream, std::cout after
//   sync_with_stdio(false)) keeps a line it could not write and tries it again when the
//   client flushes or closes the stream, as it does the client's own text.
// - The caller owns every array it passes and sizes it for the largest result; functions
//   that fill an array return the number of entries written, and GetAtoms,
//   GetExternalBonds, GetObjects and GetSSBONDs given a null array (both arrays, for
//   GetSSBONDs) only return that number. The others write at most:
//   ReadRotamerLibrary kMostLibraryEntries (181) entries, GetStandardRotamers
//   kMostStandardRotamers (1086) records (up to kMostRecordsPerEntry, 6, per library
//   entry: a histidine's protonation states with flips; so more than a bin holds
//   rotamers), MakeRotamersInfo 6, DeriveSubrotamers
//   kMaxSubrotamers (625), IRotamer::GetAngles 4 values into each array, and LoadResidues
//   one pointer per residue of the file. A read that would give more raises an error
//   text before anything is written.
// - Interface pointers stay valid until their object or their workspace is deleted; a
//   workspace is destroyed only by DeleteConformationalSpace (the interfaces' destructors
//   are protected, so `delete` on an interface pointer does not compile).
// - Threads: several threads may work at once, each on a workspace of its own; one
//   workspace and the objects it holds are used by one thread at a time. The free
//   functions may be called from any thread. Calls that compute, print or touch what
//   the process shares (creating, restoring, saving and deleting a workspace, loading
//   residues, adding objects, creating and erasing rotamers, reading the library,
//   GetAtoms, ComputeInteractionGraph, DeriveOptimum, the crystal settings, console
//   set-up, radii and memory reports) take one process-wide lock and run one at a time;
//   the print function is called under that lock and only from the thread of the call
//   (the optimizer's worker threads pass their output to it), so it may itself call the
//   library, SetupConsoleOutput for one. SaveWorkspace,
//   ExportParameters and ComputeInteractionGraph gather a file's content under the lock
//   and write it out after releasing it, as WriteWorkspace and WriteGraphFiles do with
//   the client's streams: a file or stream that keeps its writer waiting (a FIFO that
//   nobody reads yet, a pipe not drained) holds up the calling thread alone.
// - Locale: numbers in the files the library reads and writes and in the messages it
//   prints are the same in every locale. Each call puts the C locale in force for the
//   calling thread while it runs (the client's locale is back when it returns), so the
//   print function, called from that thread during a call, formats in the C locale too.
//   A locale the client put in force for C++ streams (std::locale::global) changes
//   nothing either: the library writes its texts with the classic C++ locale.
// - fork(): the library takes its lock around fork() (a pthread_atfork handler), so a
//   fork waits for a call of another thread to end and the child may use the library.
//   The print function must not fork, as the lock is then held by the call that prints.
// - Parameters: every call on a workspace puts that workspace's hydrogen-bond criterion
//   in force first, so each workspace's energies follow its own parameter file whatever
//   others the process holds. Element radii are process-wide, and a workspace never
//   computes with other radii than its parameter file gives: a radius is set by
//   ResetAtomRadius or by the parameter file of the first workspace, and none changes
//   once a workspace exists. CreateConformationalSpace refuses (raises an error text) a
//   parameter file that gives an element a radius other than the one in force where that
//   radius cannot change (a workspace exists, or ResetAtomRadius set it), naming the file,
//   the line, the element, the value asked, the radius in force and who set it; the
//   refused file changes nothing. RestoreWorkspace refuses a workspace file (its
//   energies are of the built-in radii) while any radius in force is not the built-in one. A
//   parameter file that cannot be read, or that has none of a parameter file's sections
//   (for example a PDB file), prints a warning naming it and the reason ("Parameter file
//   "<path>" was not read (<reason>): the built-in parameters are used"), and the
//   workspace keeps the built-in parameters: a client learns it from that warning (in the
//   warning colour, see SetupConsoleOutput) and should stop, as examples/interface_client
//   does. A null or empty parameter-file path gives the built-in parameters too, with the
//   warning "No parameter file was given: the built-in parameters are used" (the library
//   they name must then be in the working folder). Otherwise
//   every value of the file is checked first: CreateConformationalSpace raises, for a
//   value that is not a number within its key's range or not a switch word, or a missing
//   Interpolation switch, an error text naming the file, the line, the key, the value and
//   what is accepted; an unknown section or key is named in a printed warning.
// - Object ids of residues encode their PDB position: chain character << 24 | residue
//   number as an unsigned 16-bit value << 8 | insertion code (0 for none); LoadResidues
//   registers residues so, and AddResidue expects it. Id 0 asks for the smallest free id.
//   An insertion code given as a blank (' ', as PDB files write it) in an id with a chain
//   character is 0 to AddResidue and Residue alike. A position takes one residue:
//   AddResidue refuses an id already there ("Object with specified id (<id>) already
//   exists"), and LoadResidues a file with a residue already there, naming it (chain,
//   number, insertion code); LoadResidues then adds nothing, as it does past the limit.
// - A workspace built or edited in steps: each graph and optimum is that of a workspace
//   holding the same residues and rotamers from the start, whatever order the calls came
//   in and whether graphs, optima, saves and restores came in between (residues added
//   before, between or after graphed ones, rotamers created, erased, enabled or disabled,
//   chain ends capped). A workspace file does not hold the parameter switches
//   AccountForLocalBackbone, AutoCapByDefault and EnableProtonation: a restored workspace
//   has them at NO, YES and NO, keeps the energies it was saved with and computes what
//   changes afterwards with those values, so a workspace made with another value gives,
//   restored and then edited, other figures than one never saved. A residue's backbone
//   takes part in the energies while the residue holds an enabled rotamer; the disulfide
//   bonds are settled anew at every graph, among the active rotamers. Rotamers are made
//   for the backbone as it stands when they are made: CreateDefaultRotamers,
//   ReadRotamerLibrary, GetStandardRotamers and the fitting of LoadResidues read the
//   library at the residue's phi and psi, which need its chain neighbours (without the
//   residue before it the library is read at phi -60, without the one after it at psi
//   60), and a neighbour added later leaves the rotamers made before it as they are. Add
//   a chain's residues (or load it from one file) before making their rotamers. A
//   residue's enabled rotamers are all prolines or none (a proline's N carries other
//   atoms): ComputeInteractionGraph and DeriveOptimum refuse a residue that holds both
//   enabled ("All rotamers must yield the same N-terminal atoms. <rotamer index> @
//   <residue>: ..."), and with one kind disabled they go on as a workspace that never
//   held both enabled.
// - The optimum: DeriveOptimum marks the chosen rotamer of every object by isOptimal()
//   and leaves the enabled rotamers as they are, so SelectedRotamer() (the single
//   enabled rotamer) stays null while several are enabled. It returns the total energy
//   of the solution (every chosen rotamer's self energy and their pair energies); the
//   "Total minimal energy of the graph" it prints leaves out the objects with a single
//   choice (their own energies and those among them), so the two differ.
// - CreateDefaultRotamers(type, cutoff, top): a negative cutoff takes the parameter
//   file's MaxProbabilitySum of the type; a cutoff between 0 and 1 keeps the most
//   probable rotamers until their probabilities add up to it; 0, 1 or more give every
//   rotamer of the backbone's bin. A positive top scales the probabilities so that the
//   most probable rotamer gets it.
// - CreateRotamer reads a null chi array as four undefined angles (quiet NaN), as
//   SetRotInfo does: ALA and GLY get their rotamer, a type with chi angles raises an
//   error text naming the first angle it needs. A null variance means zero spreads.
// - Files written: SaveWorkspace, ExportParameters and ComputeInteractionGraph (its graph
//   file and the companion, the same path with ".rd", or after the graph onto the
//   terminal or other character device that takes it) write their files as the Tupex4
//   program writes its own: a regular file is replaced whole, keeping its mode, owner and
//   attributes, or left as it was. A path that reaches a file the workspace has read (the
//   parameter file it was made from, every rotamer library it opened, the structures
//   LoadResidues read, the workspace file it was restored from), or one the running
//   program is made of, is refused however it is spelt (relative or absolute, through
//   symbolic or hard links, /proc/self/fd/N): the file is kept. SaveWorkspace alone may
//   write a restored workspace back over the file it came from. Every failure is printed
//   through the print function in the error colour: the call's line ("Failed to save
//   workspace to <path>", "Failed to export parameters to <path>", "Failed to write
//   interaction graph to <path>", "Failed to write rotamers info to <graph path>") and
//   then the reason, naming both files for a refusal ("The file "<path>" is the same file
//   as "<file read>", <which file>; writing it would destroy it") or the path and the
//   system's reason otherwise ("Can't open output file for writing "<path>" (Is a
//   directory)"). A file read is known by its device and inode when it was read. The
//   graph file and its companion are written both or neither: a refused companion
//   prints both calls' lines and its reason. A write the system refuses fails the call
//   with the system's reason and leaves nothing behind, the client's process going on:
//   past the file-size limit ("File too large"), to a pipe or FIFO whose reader has gone
//   ("Broken pipe"), also for WriteWorkspace, WriteGraphFiles and the console; the
//   library never ends its client by SIGXFSZ or SIGPIPE. It never changes what the
//   process shares either: a new file gets the mode the system gives any new file of
//   the process (0666 less its umask), the umask is never changed, and the signal
//   actions stay the client's (the writing thread alone holds the two signals back while
//   it writes).
// - ExportParameters names the rotamer library by the absolute path the workspace opened
//   it from, so the exported file gives the same workspace from any working folder. A
//   path that a parameter file's line cannot hold as it is (a line break in it, a blank
//   at either end) is refused: the call prints why ("The rotamer library's path "<path>"
//   holds a line break, ...") and writes nothing.
// - The library of a restored workspace: a workspace file names its rotamer library by
//   its absolute path and records the file's size and CRC-32, so RestoreWorkspace opens
//   that very file from any working folder. When it is gone, or another file stands
//   there, RestoreWorkspace prints a warning naming the path and why, and restores the
//   workspace without a library: its energies, rotamers and solution are kept, calls that
//   read the library raise an error text saying it has none, and ResetRotamerLibrary
//   gives it one. Files of earlier versions name the library as the parameters did.
// - Files read: RestoreWorkspace, LoadResidues, the parameter file and the rotamer
//   library (CreateConformationalSpace, ResetRotamerLibrary) must be regular files; a
//   FIFO, device or folder is refused without being opened, never waited on:
//   RestoreWorkspace gives null, LoadResidues prints why and returns 0, a parameter file
//   prints its warning ("it is not a regular file") and the built-in parameters are used,
//   and a library is refused naming it ("not a regular file").
// - The rotamer library: workspaces that use one library file share one open
//   descriptor of it. A library whose size differs from what its header describes is
//   refused when it is opened (CreateConformationalSpace raises, ResetRotamerLibrary
//   returns false), and a bin whose records hold values out of range when it is read,
//   each naming the file. ResetRotamerLibrary with a null path keeps the library and
//   only sets the interpolation switch; given a path it takes the file the path names at
//   the call (the path text in use, from another working folder or after another file
//   took its place, gives that file; the library is kept only while the text names the
//   very file it reads, unchanged). A library file is read whole for its CRC-32 once in
//   a process while it stays unchanged (the same file, size and times): saving and
//   restoring workspaces that name it do not read it again.
// - IRotamer::GetAtoms gives only the side chain's own atoms (those past CB) until the
//   interaction graph has been computed; afterwards also the backbone atoms, CB and the
//   hydrogens the rotamer builds.
// - BoostAminoAcid takes the residue type's number (0 to 20), not its letter, and a
//   positive finite boost.
// - The C random generator (rand, srand) is the client's: the library draws from a
//   generator of its own and seeds none, so an unseeded client gets the sequence of
//   srand(1) and a seeded one its own sequence, around any call and any plugin loaded.
// - Linking: the installed static library's symbols are hidden, so a shared object (a
//   plugin) that links it keeps its copy private. Several plugins, each linking it, hold
//   copies with state of their own (workspaces, console output, radii) however they are
//   loaded, and either may be unloaded (one loaded with RTLD_GLOBAL goes with the last
//   plugin loaded after it) and loaded again afresh; a workspace is used through the copy
//   that made it. A plugin's own code compiled by GCC into unique symbols (readelf -Ws
//   shows UNIQUE) keeps it loaded: compile that code with -fno-gnu-unique, as the library is.
#pragma once

#include "aaResType.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace TUPEX {

// Object kinds: the result of IObject::ObjectType and the bits of object masks.
enum ObjectKind : int { FRAME_ATOMS = 1, RESIDUE = 2, WATER = 4 };

// An amino-acid type as two bytes: the residue code (0 to 19, -1 or above 19 unknown)
// and its variant (histidine protons 4, 5, 8; 0x10 phosphorylated SER, THR, TYR).
struct ResidueType {
    signed char Code;
    unsigned char Variant;

    ResidueType() = default;
    ResidueType(signed char code, unsigned char variant) : Code(code), Variant(variant) {}
    ResidueType(Chemistry::ResidueType const& type) : Code(type.Code), Variant(type.Variant) {}
    operator Chemistry::ResidueType() const { return Chemistry::ResidueType(Code, Variant); }
};
static_assert(sizeof(ResidueType) == 2 && std::is_trivial_v<ResidueType>);

// One rotamer to create: probability, chi1..chi4 and their spreads (standard
// deviations) in degrees, residue type and the library's rotamer class.
struct ResRotInfo {
    float probability;
    float chi[4];
    float variance[4];
    ResidueType type;
    std::uint32_t rotamerClass;
};

// One entry of the rotamer library as a residue reads it; same layout as ResRotInfo,
// so either converts into the other by copying it whole.
struct RotLibEntry {
    float probability;
    float chi[4];
    float variance[4];
    ResidueType type;
    std::uint32_t rotamerClass;
};

static_assert(offsetof(ResRotInfo, probability) == 0 && offsetof(ResRotInfo, chi) == 4 &&
              offsetof(ResRotInfo, variance) == 20 && offsetof(ResRotInfo, type) == 36 &&
              offsetof(ResRotInfo, rotamerClass) == 40 && sizeof(ResRotInfo) == 44);
static_assert(offsetof(RotLibEntry, probability) == offsetof(ResRotInfo, probability) &&
              offsetof(RotLibEntry, chi) == offsetof(ResRotInfo, chi) &&
              offsetof(RotLibEntry, variance) == offsetof(ResRotInfo, variance) &&
              offsetof(RotLibEntry, type) == offsetof(ResRotInfo, type) &&
              offsetof(RotLibEntry, rotamerClass) == offsetof(ResRotInfo, rotamerClass) &&
              sizeof(RotLibEntry) == sizeof(ResRotInfo));
static_assert(std::is_trivial_v<ResRotInfo> && std::is_trivial_v<RotLibEntry>);

// One atom: coordinates in Angstrom, partial charge, element tag (atomic number) and
// the atom name in PDB column layout, NUL-terminated.
struct AtomInfo {
    double x, y, z;
    float charge;
    unsigned char element;
    char name[7];
};
static_assert(offsetof(AtomInfo, x) == 0 && offsetof(AtomInfo, y) == 8 &&
              offsetof(AtomInfo, z) == 16 && offsetof(AtomInfo, charge) == 24 &&
              offsetof(AtomInfo, element) == 28 && offsetof(AtomInfo, name) == 29);

// The most records the calls of a residue that fill a caller's array write:
// IResidue::ReadRotamerLibrary at most kMostLibraryEntries entries, MakeRotamersInfo at
// most kMostRecordsPerEntry records of one entry, and IResidue::GetStandardRotamers at most
// kMostStandardRotamers records.
inline constexpr unsigned short kMostLibraryEntries = 181;
inline constexpr unsigned short kMostRecordsPerEntry = 6;
inline constexpr unsigned short kMostStandardRotamers = kMostLibraryEntries * kMostRecordsPerEntry;

// The backbone of a residue position.
struct BackboneCoords {
    double N[3];
    double CA[3];
    double C[3];
    double O[3];
};
static_assert(sizeof(BackboneCoords) == 12 * sizeof(double));

// A rigid movement: packed rotation (axis times angle, degrees), then translation.
struct Movement3D {
    double angles[3];
    double translation[3];
};
static_assert(sizeof(Movement3D) == 6 * sizeof(double));

// Constraints a search may be given; no caller sets any.
struct OptConstraints {
    unsigned int reserved = 0;
};

class IRotamer;
class IRotameric;
class IResidue;
class IWater;
class IFrameAtoms;

// Every object held by a workspace.
class IObject {
public:
    virtual int ObjectType() const = 0;
    virtual unsigned int ObjectId() const = 0;
    // Frame atoms only: a residue raises "This feature has not been implemented yet".
    virtual void DeleteObject() = 0;

protected:
    ~IObject() = default;
};

// Anything that can list its atoms; a null array only counts them.
class IAtomsHolder {
public:
    virtual unsigned short GetAtoms(AtomInfo* atoms) const = 0;

protected:
    ~IAtomsHolder() = default;
};

// An object that carries rotamers.
class IRotameric : public virtual IObject {
public:
    virtual unsigned short CountRotamers() const = 0;
    virtual unsigned short CountActiveRotamers() const = 0;
    virtual IRotamer* Rotamer(unsigned short index) = 0;
    virtual IRotamer* SelectedRotamer() = 0;
    virtual IRotamer const* Rotamer(unsigned short index) const = 0;
    virtual IRotamer const* SelectedRotamer() const = 0;
    virtual void EraseAllRotamers() = 0;

protected:
    ~IRotameric() = default;
};

// An amino-acid position.
class IResidue : public virtual IRotameric {
public:
    // Switches capping of the residue's chain end on or off (see Capping above); returns
    // the previous value.
    virtual bool AllowPendentCompletion(bool allow) = 0;
    virtual unsigned short CreateDefaultRotamers(ResidueType type, float cutoff,
                                                 float probabilityBoost) = 0;
    // A null chi gives four undefined angles (an error text for a type with chi angles);
    // a null variance zero spreads.
    virtual IRotamer* CreateRotamer(double probability, ResidueType type, float const* chi,
                                    float const* variance, unsigned int rotamerClass) = 0;
    virtual IRotamer* CreateRotamer(ResRotInfo const& info) = 0;
    virtual void BoostAminoAcid(char code, double boost) = 0;
    virtual unsigned short ReadRotamerLibrary(RotLibEntry* entries, ResidueType type,
                                              float cutoff) const = 0;
    virtual unsigned short GetStandardRotamers(ResRotInfo* records, ResidueType type, float cutoff,
                                               bool flips) const = 0;
    virtual IResidue* Prev(bool byObjectId) = 0;
    virtual IResidue* Next(bool byObjectId) = 0;
    virtual IResidue const* Prev(bool byObjectId) const = 0;
    virtual IResidue const* Next(bool byObjectId) const = 0;
    virtual double GetPhi(bool radians) const = 0;
    virtual double GetPsi(bool radians) const = 0;

protected:
    ~IResidue() = default;
};

// A water molecule whose rotamers are orientations.
class IWater : public virtual IRotameric {
public:
    virtual unsigned short FixHydrogen(double const (&hydrogen)[3]) = 0;
    virtual IRotamer* CreateRotamer(double const (&h1)[3], double const (&h2)[3]) = 0;
    virtual IRotamer* CreateEmptyRotamer() = 0;

protected:
    ~IWater() = default;
};

// One rotamer of a rotamer-bearing object.
class IRotamer : public virtual IAtomsHolder {
public:
    virtual IRotameric* Owner() const = 0;
    virtual ResidueType AcidType() const = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool isEnabled() const = 0;
    virtual std::uint32_t isOptimal() const = 0;
    virtual std::uint32_t Class() const = 0;
    virtual void Select() = 0;
    virtual void Erase() = 0;
    virtual unsigned char GetAngles(float* chi, float* variance) const = 0;
    virtual unsigned short GetExternalBonds(IRotamer** partners) const = 0;

protected:
    ~IRotamer() = default;
};

// A block of fixed frame atoms.
class IFrameAtoms : public virtual IObject, public virtual IAtomsHolder {
public:
    virtual AtomInfo Atom(unsigned short index) const = 0;

protected:
    ~IFrameAtoms() = default;
};

// The workspace.
class IConformationalSpace {
public:
    virtual char const* Name() const = 0;
    virtual unsigned int LoadResidues(char const* path, bool fitRotamers, IResidue** residues) = 0;
    // Not implemented: raises "Water has not been implemented yet!".
    virtual IWater* AddWater(double const (&oxygen)[3], unsigned int id) = 0;
    virtual IResidue* AddResidue(BackboneCoords const& backbone, unsigned int id) = 0;
    virtual IFrameAtoms* AddFrameAtoms(unsigned short count, AtomInfo const* atoms,
                                       unsigned int id) = 0;
    virtual IWater* Water(unsigned int id) = 0;
    virtual IResidue* Residue(unsigned int id) = 0;
    virtual IFrameAtoms* FrameAtoms(unsigned int id) = 0;
    virtual IWater const* Water(unsigned int id) const = 0;
    virtual IResidue const* Residue(unsigned int id) const = 0;
    virtual IFrameAtoms const* FrameAtoms(unsigned int id) const = 0;
    virtual IResidue* TheFirstResidue() = 0;
    virtual IResidue const* TheFirstResidue() const = 0;
    virtual unsigned int CountObjects(unsigned char kinds) const = 0;
    virtual unsigned int GetObjects(IObject** objects, unsigned char kinds) = 0;
    virtual unsigned int GetObjects(IObject const** objects, unsigned char kinds) const = 0;
    // Not implemented: raises "This feature has not been implemented yet".
    virtual unsigned int DeleteObjects(unsigned char kinds) = 0;
    virtual float Log10Combinations() const = 0;
    virtual void ComputeInteractionGraph(char const* graphPath) = 0;
    // The text of the interaction graph and of its rotamer classes (what
    // ComputeInteractionGraph writes to a path and to that path with ".rd"), written into
    // two open streams that the caller owns and checks.
    virtual void WriteGraphFiles(std::FILE* graph, std::FILE* classes) const = 0;
    // Not implemented: raises "This feature has not been implemented yet".
    virtual bool EstimateOptimum(unsigned int* a, unsigned int* b, double* c) const = 0;
    virtual float DeriveOptimum(char const* graphPath, OptConstraints const* constraints) = 0;
    // Not implemented: raises "This feature has not been implemented yet"; errors are
    // the texts the calls throw.
    virtual bool GetLastError(char* text) const = 0;
    virtual bool ExportParameters(char const* path) const = 0;
    // ReconfigureRotamers and ResetRotLibVarianceBoosting take the parameter file's ranges:
    // a log-probability coefficient from 0 to 100 and a temperature from 0.01 to 100 (0 or
    // less keeps the value), chi factors from 0 to 10; any other value, or one that is not
    // a number, raises an error text naming the call, the type and the argument, and
    // nothing changes.
    virtual bool ReconfigureRotamers(char code, double a, double b) = 0;
    virtual bool ResetRotamerLibrary(char const* path, bool interpolation) = 0;
    virtual signed char ResetRotLibVarianceBoosting(char code, double const* factors) = 0;
    virtual bool UseCrystalClosureSymmetry(double const* a, double const* b, char const* group) = 0;
    // Fills the closure list once, before the first energies: a call once the list is
    // filled, once energies were computed, or on a restored workspace whose file locked
    // the crystal settings raises "This feature has not been implemented yet".
    virtual void SetCrystalCellClosure(unsigned short count, Movement3D const* movements) = 0;
    virtual void SetMainCrystalAxes(double const (*axes)[3]) = 0;
    // A workspace that holds frame atoms cannot be saved (not implemented): SaveWorkspace
    // and WriteWorkspace return false after printing, through the print function whatever
    // stream is set, their line ("Failed to save workspace to <path>", "Failed to write
    // workspace "<name>" to the stream") and "This feature has not been implemented yet".
    virtual bool SaveWorkspace(char const* path) const = 0;
    // The workspace file's content, written into an open stream that the caller owns;
    // false when the workspace cannot be saved, the stream is null ("No stream was given:
    // the argument is null") or it takes not all of it (the system's reason), each said
    // through the print function after the line "Failed to write workspace "<name>" to
    // the stream".
    virtual bool WriteWorkspace(std::FILE* file) const = 0;
    virtual unsigned short GetSSBONDs(IRotamer const** first, IRotamer const** second,
                                      char mode) const = 0;

protected:
    ~IConformationalSpace() = default;
};

// Fills a record; a null chi or variance fills its four values with the quiet NaN.
void SetRotInfo(ResRotInfo* info, double probability, ResidueType type, float const* chi,
                float const* variance, unsigned int rotamerClass);

// Expands one library entry into rotamer records (hydroxyl protons enumerated,
// histidine protonation states, amide flips); returns their number, at most 6.
unsigned short MakeRotamersInfo(ResRotInfo* records, RotLibEntry const& entry, bool enumerate,
                                bool flips, bool withHSP);

// Installs the console print function (when not null) and stream (null: messages to
// the stream go to the print function) of the workspace and of the optimizer.
void SetupConsoleOutput(void* printFunction, void* stream);

// Reports unfreed tracked memory (default file "MemoryLeaks_Tupex4.dll_Release.txt").
std::uint32_t DumpUnfreedMemory(char const* path, bool append, bool clear);

// Changes an element's radius (Angstrom, above 0 and below 2.54, the range of the parameter
// file) before the first workspace exists; a parameter file does not replace it. False,
// with a warning through the print function naming the element and why, for an unknown
// element tag, a radius out of range and any call once a workspace exists.
bool ResetAtomRadius(unsigned char element, double radius);

// Creates a workspace from a parameter file and a name; raises what the construction
// raises. A parameter file that cannot be read leaves the built-in parameters, whose
// library "bbDepRotLib.bin" is looked for as any relative library path: in the working
// folder, else beside the path the parameter file was given by (a misspelt
// "<prefix>/bin/Tupex4.inx" reads "<prefix>/bin/bbDepRotLib.bin"): when that fails to
// open too, the error text also says why the parameter file was not read.
IConformationalSpace* CreateConformationalSpace(char const* parameterFile, char const* name);

// Reads a workspace file; null when it cannot be restored. A null or empty path gives null
// after printing so (see Errors); a missing, empty or unreadable file, or one that is not
// a regular file, gives null silently; a file that is not a sound
// image as SaveWorkspace writes it (a value out of its range or not finite, counts or
// identifiers that disagree, bytes after its end, a cut) gives null with the reason,
// printed through the console print function. SaveWorkspace ends the file with a CRC-32
// of its whole content, checked before anything is read: a file it wrote restores to the
// very workspace saved or, with any byte changed, is refused as damaged. Files without the
// checksum (from earlier versions) are read with each record checked on its own.
IConformationalSpace* RestoreWorkspace(char const* path);

// Destroys a workspace made by this library; a pointer that is no live workspace of it
// (null, one already deleted, or a client's own object) is left alone.
void DeleteConformationalSpace(IConformationalSpace* space);

// True until the first workspace is created or restored: element radii may change.
extern unsigned char allow_radii_change;
// Set at the first accepted change of an element radius.
extern unsigned char nonstandard_radii_used;

}  // namespace TUPEX

namespace Chemistry {
class Atom;
}

// The letter of an object kind in identifier texts: 'A', 'R', 'W', else '?'.
char ObjectTypeSymbol(int objectType);

// The record of an atom: coordinates, charge and element of its type, and the name
// cut to six characters.
TUPEX::AtomInfo MakeAtomInfo(Chemistry::Atom const& atom, char const* name);

#include "SubrotamerDerivation.h"
