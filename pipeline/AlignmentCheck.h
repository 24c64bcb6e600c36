// What a qova run checks of its PIR alignment and template structures before it
// writes anything, so that a wrong input is refused instead of modelled: records of
// five lines with the target's record last and complete, one-line aligned rows of
// one length in residue codes, and each template's residues, along the range its
// structure line names, the residues of its aligned row, at coordinates that can be
// a structure.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qova {

// The alignment's lines up to the end of its last record: blank lines after it
// form no record and are left out.
std::vector<std::string> alignment_records(const std::vector<std::string>& lines);

// The first fault that makes the alignment unusable for the target, as the message
// that names it (among them a record without its comment line, a template named like
// the target, a structure line without a start residue, an e-value that is no number of
// at least 0, a target longer than the 9999 residues a model can number, and no template
// residue paired with a target residue); nothing when the alignment can be used.
std::optional<std::string> alignment_fault(const std::vector<std::string>& lines, const std::string& targetID);

// Whether a residue of this name in a structure file can be the residue of this
// one-letter code: the twenty standard names and their common variants and modified
// forms by their parent residue; a name the table does not know (UNK among them)
// fits any code.
bool residue_fits_letter(const std::string& name, char letter);

// What the comparison of the template structures with the alignment found.
struct TemplateFindings {
    std::optional<std::string> refusal;  // a template the model needs cannot be used
    std::vector<std::string> warnings;   // what is used anyway, or left out
};

// Compares every template record of an alignment without fault with its structure
// file, input_dir + (first five characters of the identifier) + ".atm", read with the
// template reader the template stage uses: from the start residue of the structure line
// on, its residues placed along the aligned row. A template whose file has a record that
// cannot be read is refused, naming the line; one with no usable residue, whose residues
// differ from its row, whose residues paired with the target have no C-alpha, or two of
// whose paired C-alphas coincide, is refused when the alignment pairs any of its residues
// with the target; a refusal of differing residues names the jumps in the file's
// numbering, whose missing residues the row must hold too. Up to three differences that
// lie apart are point mutations and only warned about, as are aligned residues the file
// lacks, paired residues without a C-alpha, a second chain the reading stopped at, and
// consecutive C-alphas far from bonding distance.
TemplateFindings compare_templates(const std::vector<std::string>& lines, const std::string& input_dir);

}  // namespace qova
