// The residue positions a structure gives a workspace, taken the same way by the Tupex4
// program and by LoadResidues: one residue object per residue whose first alternate
// location has N, CA, C and O at usable, bonded positions, registered under its packed PDB
// position, with the chain ends the structure shows capped on request.
#pragma once

#include "Protein.h"
#include "TupexEx.h"

#include <vector>

namespace residue_backbones {

// Coordinates a PDB file can hold; anything else (NaN, infinities, numbers the fixed
// columns cannot carry) makes an atom unusable.
bool UsablePosition(double x, double y, double z);

// The alternate location a model takes of a residue: its first (by location character),
// null when the residue has none.
Chemistry::ResidueRotamer const* ModelledLocation(Chemistry::Residue const& residue);

// The type a model takes of a residue: that of its modelled location.
Chemistry::ResidueType ModelledType(Chemistry::Residue const& residue);

// Whether a residue can be added: its modelled location may lack a backbone atom, or have
// one away from its bonding distance.
enum class Backbone { Complete, Incomplete, NotBonded };
Backbone BackboneOf(Chemistry::Residue const& residue);
// Why a residue is left out, for messages: "its backbone is incomplete", ...
char const* LeftOutBecause(Backbone backbone);

// One residue position as a workspace takes it: its packed PDB position, its backbone,
// and whether the structure shows it as a chain end.
struct Position {
    Chemistry::pdbData::ResidueID id;
    TUPEX::BackboneCoords backbone;
    bool cTerminal;
    bool nTerminal;
};

// Every residue of the protein in the protein's order, except those whose modelled
// location lacks a backbone atom or has one away from its bonding distance (each named in
// a printed warning; waters and nucleotides written as ATOM records are not kept by the
// PDB reader, which names them). Chain ends: an OXT atom, or H2
// or 2H or residue 1 at a chain start; with `capping` each is named in a note, as capping
// will be switched on there. The warnings name the file `path` the residues were read
// from (when given) and the atom missing or the bond out of its length.
std::vector<Position> UsablePositions(Chemistry::Protein const& protein, bool capping, char const* path = nullptr);

// Adds the positions in their order; with `capping`, switches capping on at the chain
// ends. Returns the residues added, in that order.
std::vector<TUPEX::IResidue*> AddPositions(std::vector<Position> const& positions,
                                           TUPEX::IConformationalSpace* space, bool capping);

// Adds the usable positions of the protein; returns their number.
unsigned AddResidueBackbones(Chemistry::Protein const& protein, TUPEX::IConformationalSpace* space, bool capping,
                             char const* path = nullptr);

}  // namespace residue_backbones
