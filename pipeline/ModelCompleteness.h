// Whether a structure an outside program wrote (PULCHRA's backbone, Tupex4's side
// chains, TMscore's superposition) is a model of the residues it was given: every
// residue with the atoms the stage needs, at coordinates that are numbers, and no
// residue besides, nor one a second time. A program that ends with status 0 may still have written an empty
// model, or one cut short.
#pragma once

#include <string>
#include <vector>

namespace qova {

// The residue numbers (columns 23-26) of the C-alpha atoms of the ATOM records, in file order.
std::vector<int> alpha_residues(const std::vector<std::string>& lines);

// What the ATOM records of `model` lack or hold beyond the residues `given`, each with
// every atom of `atoms` (names as in columns 13-16 without blanks), or a residue
// (columns 23-27) that comes again after another, as a text that follows "its model
// ..." ("holds no atom", "lacks residues 7 to 28", ...); empty when the model is whole.
std::string model_fault(const std::vector<std::string>& model, const std::vector<int>& given,
                        const std::vector<std::string>& atoms);

}  // namespace qova
