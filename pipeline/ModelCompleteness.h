// Whether a structure an outside program wrote (PULCHRA's backbone, Tupex4's side
// chains, TMscore's superposition) is a model of the residues it was given: every
// residue with the atoms the stage needs, at coordinates that are numbers, and no
// residue besides, nor one a second time. A program that ends with status 0 may still have written an empty
// model, or one cut short. And whether the C-alpha model the stages built holds the
// whole target, which the later models are checked against in turn.
#pragma once

#include <string>
#include <vector>

namespace qova {

// The residue numbers (columns 23-26) of the C-alpha atoms (is_alpha_carbon), in file order.
std::vector<int> alpha_residues(const std::vector<std::string>& lines);

// What the ATOM records of `model` lack or hold beyond the residues `given`, each with
// every atom of `atoms` (names as in columns 13-16 without blanks), or a residue
// (columns 23-27) that comes again after another, as a text that follows "its model
// ..." ("holds no atom", "lacks residues 7 to 28", ...); empty when the model is whole.
std::string model_fault(const std::vector<std::string>& model, const std::vector<int>& given,
                        const std::vector<std::string>& atoms);

// What keeps the ATOM records of a model from being the target's residues in order:
// residue i of the gap-free target sequence as residue number i (from 1, no insertion
// code) under its three-letter name, each with a C-alpha atom, once and in turn, and no
// residue besides; as a text that follows "it ..." ("lacks residue 50 of the 99 of the
// target", ...), empty when the model holds the whole target.
std::string target_fault(const std::vector<std::string>& model, const std::string& target);

}  // namespace qova
