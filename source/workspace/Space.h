// The workspace of one packing problem: the registries of residue positions, waters and
// fixed frame atoms, the parameters and the rotamer library, the crystal settings, the
// energy pipeline that keeps the interaction graph up to date, the optimisation, and the
// workspace file. Outside code reaches it only as `TUPEX::IConformationalSpace`.
#pragma once

#include "ClientOutput.h"
#include "FastMatrix.h"
#include "HierarchyBase.h"
#include "IdentifierRuns.h"
#include "LiveWorkspaces.h"
#include "Protein.h"
#include "ReadFiles.h"
#include "RotLib.h"
#include "Serialization.h"
#include "TupexEx.h"
#include "TupexParams.h"
#include "WorkspaceChecksum.h"
#include "rc_ptr.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>

class CFrameAtoms;
class CResidue;
class CWater;
class TRotameric;

// The unit name that the error texts of the workspace carry.
constexpr char kSpaceUnit[] = "Space";
// The most residues and waters a workspace holds: the optimizer numbers its objects in
// 16 bits.
constexpr std::size_t kMostRotamerics = 65535;

class CConformationalSpace final : public TUPEX::IConformationalSpace, public orv::ISerializable {
public:
    using Hierarchy = orv::kDOPs::HierarchyBase<orv::kDOPs::Geometry::Tetrahedral>;
    // Rigid movements, each taking one crystal image to the next.
    using MovementList = std::deque<orv::Math::SpatialMovement3D>;
    using LatticeSteps = std::deque<orv::Math::Vector3D>;
    using ResidueMap = std::map<std::uint32_t, CResidue*>;
    using WaterMap = std::map<std::uint32_t, CWater*>;
    using FrameMap = std::map<std::uint32_t, CFrameAtoms*>;
    using RotamericList = orv::rc_ptr<TRotameric*, true>;
    using ConstRotamericList = orv::rc_ptr<TRotameric const*, true>;

    // Loads the parameters (a null or empty path keeps the defaults), sets the element
    // radii they give, opens the rotamer library and sets the hydrogen-bond criterion.
    CConformationalSpace(char const* parameterFile, char const* name);
    // Reads a workspace file image; `library`, when the file records it, is the library
    // file the image's library path must lead to.
    explicit CConformationalSpace(orv::deserlztn_stream& ds,
                                  TUPEX::WorkspaceChecksum::LibraryFile const* library = nullptr);
    // The workspace a whole workspace file image holds, or null with the reason printed
    // ("Failed to load workspace from <source>" and the error text) when it cannot be read.
    static CConformationalSpace* Restore(char const* begin, char const* end, char const* source);
    CConformationalSpace(CConformationalSpace const&) = delete;
    CConformationalSpace& operator=(CConformationalSpace const&) = delete;
    // Never lets an error text escape: a failure is reported on the console.
    ~CConformationalSpace();

    // Programming interface.
    char const* Name() const override { return name.c_str(); }
    unsigned int LoadResidues(char const* path, bool fitRotamers, TUPEX::IResidue** residues) override;
    TUPEX::IWater* AddWater(double const (&oxygen)[3], unsigned int id) override;
    TUPEX::IResidue* AddResidue(TUPEX::BackboneCoords const& backbone, unsigned int id) override;
    TUPEX::IFrameAtoms* AddFrameAtoms(unsigned short count, TUPEX::AtomInfo const* atoms, unsigned int id) override;
    TUPEX::IWater* Water(unsigned int id) override;
    TUPEX::IResidue* Residue(unsigned int id) override;
    TUPEX::IFrameAtoms* FrameAtoms(unsigned int id) override;
    TUPEX::IWater const* Water(unsigned int id) const override;
    TUPEX::IResidue const* Residue(unsigned int id) const override;
    TUPEX::IFrameAtoms const* FrameAtoms(unsigned int id) const override;
    TUPEX::IResidue* TheFirstResidue() override;
    TUPEX::IResidue const* TheFirstResidue() const override;
    unsigned int CountObjects(unsigned char kinds) const override;
    unsigned int GetObjects(TUPEX::IObject** objects, unsigned char kinds) override;
    unsigned int GetObjects(TUPEX::IObject const** objects, unsigned char kinds) const override;
    unsigned int DeleteObjects(unsigned char kinds) override;
    float Log10Combinations() const override;
    void ComputeInteractionGraph(char const* graphPath) override;
    void WriteGraphFiles(std::FILE* graph, std::FILE* classes) const override;
    bool EstimateOptimum(unsigned int* a, unsigned int* b, double* c) const override;
    float DeriveOptimum(char const* graphPath, TUPEX::OptConstraints const* constraints) override;
    bool GetLastError(char* text) const override;
    bool ExportParameters(char const* path) const override;
    bool ReconfigureRotamers(char code, double logCoeff, double frmRT) override;
    bool ResetRotamerLibrary(char const* path, bool interpolation) override;
    signed char ResetRotLibVarianceBoosting(char code, double const* boosts) override;
    bool UseCrystalClosureSymmetry(double const* lengths, double const* angles, char const* group) override;
    void SetCrystalCellClosure(unsigned short count, TUPEX::Movement3D const* movements) override;
    void SetMainCrystalAxes(double const (*axes)[3]) override;
    bool SaveWorkspace(char const* path) const override;
    bool WriteWorkspace(std::FILE* file) const override;
    unsigned short GetSSBONDs(TUPEX::IRotamer const** first, TUPEX::IRotamer const** second,
                              char mode) const override;

    // The workspace file image.
    void Serialize(orv::serialztn_stream& ss) const override;

    // Registers an object under the identifier (0: the smallest free one from 1).
    template <typename T>
    void add_new_object(std::map<std::uint32_t, T*>& container, T* object, std::uint32_t identifier);

    // Every residue, then every water (with `withRotamersOnly` only those holding a
    // rotamer), followed by a null entry; returns the number of objects.
    std::uint32_t GetRotamerics(RotamericList& list, bool withRotamersOnly);
    std::uint32_t GetRotamerics(ConstRotamericList& list, bool withRotamersOnly) const;
    // All rotamers of residues and waters; freshCount receives the fresh ones.
    std::uint32_t CountRotamers(unsigned* freshCount) const;
    // Mean of the CA and C atoms of every residue; NaN without residues.
    orv::Math::Vector3D ResiduesCarbonCenter() const;
    bool isPersistent() const { return persistent; }
    bool isAltered() const { return !persistent; }
    void SetPersistency(bool persistentState, bool propagate);
    void InitializeBoundingBoxes();

    // Raises an error text naming the call when the workspace holds no residue.
    void RequireResidues(char const* call) const;

    // Energy pipeline.
    void UpdateInteractionGraph();
    void UpdateSelfEnergies(MovementList const& movements);
    void ConsiderFrame(Hierarchy* frame, signed char mode, bool fresh, CResidue const* leftOut);
    void UpdatePairwiseEnergies(MovementList const& movements);
    void ResolveDisulfideBonds();
    // Crystal closure: the movement list of the lattice steps and closure movements.
    void ComputeSymmetryOperators(MovementList& out) const;

    // Text files of the interaction graph and of the rotamer classes (the path with ".rd").
    // False, after reporting it, when the file cannot be written.
    bool WriteInteractionGraph(char const* path, bool allRotamers) const;
    void WriteRotamersInfo(char const* path, bool allRotamers) const;
    // The same files with their content gathered, to be written out by the caller.
    // `companionFollows`: the companion is written right after the graph, in one stream or
    // onto one device (GraphCompanion.h), so the graph's last line is ended.
    std::unique_ptr<TUPEX::ClientOutput> InteractionGraphFile(std::string const& path, bool allRotamers,
                                                              bool companionFollows) const;
    std::unique_ptr<TUPEX::ClientOutput> RotamersInfoFile(std::string const& path, bool allRotamers) const;
    void WriteInteractionGraph(std::FILE* file, bool allRotamers, bool companionFollows) const;
    void WriteRotamersInfo(std::FILE* file, bool allRotamers) const;
    // The workspace file's bytes; raises an error text when the workspace cannot be saved.
    void Serialized(std::unique_ptr<char[]>& buffer, std::size_t& size) const;

    RotamerLibrary const* RotLib() const { return rotLib; }
    TupexParams const& Params() const { return cfg; }

    // Declared first, so that the workspace counts as alive until its last part is gone.
    TUPEX::LiveWorkspace live{this};
    Chemistry::Protein protein;
    WaterMap wMap;
    ResidueMap rMap;
    FrameMap fMap;
    // The identifiers held in each of the three maps.
    TUPEX::IdentifierRuns waterIds;
    TUPEX::IdentifierRuns residueIds;
    TUPEX::IdentifierRuns frameIds;
    RotamerLibrary* rotLib = nullptr;
    // The library file by its absolute path (as opened: the working folder then may not
    // be the one of a later restore), and for a workspace restored without it the record
    // of the file it was saved with, kept for its next save.
    std::string libraryPath;
    bool savedLibraryKnown = false;
    TUPEX::WorkspaceChecksum::LibraryFile savedLibrary;
    std::string name;
    TupexParams cfg;
    LatticeSteps latticeSteps;
    MovementList closureMovements;
    bool crystalLock = false;
    bool persistent = false;
    // The files the workspace has read, which none of its calls writes over.
    TUPEX::ReadFiles readFiles;
    // Set when a call ran out of memory on the workspace: it is refused from then on.
    mutable bool ranOutOfMemory = false;

private:
    // What the destructor and a failed construction release.
    void Release();
    // Opens the library a restored workspace names, when it is the file `library` records
    // (any file under the path for a file without the record); else says why and leaves
    // the workspace without a library.
    void OpenSavedLibrary(TUPEX::WorkspaceChecksum::LibraryFile const* library);
};

// The optimizer's self-energy callback: 0 past the last rotamer, -1 for an inactive
// rotamer, 1 for an active one (its self energy to `energy` when given).
signed char GetSelfEnergy(void const* object, unsigned short index, float* energy);
