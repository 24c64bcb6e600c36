// qova's readers of structure files, reached directly and in memory. After three bytes
// that choose the template's PIR start residue and the domain's first and last
// positions, the input is a template structure file: every line is also read as a PIR
// structure line; the file is read with the template reader, cut at the start residue and
// written in target numbering as the template stage does, and the numbered template and
// the input itself are read as the model repair and the gap filling read models: their
// atom records, the repair's test and one repair pass, the rewrite with rounded
// coordinates, the gaps, and the renumbering rewrite. No outside program is started and
// no draw is made, so every input costs only its reading.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "GapFilling.h"
#include "ModelRepair.h"
#include "RunStopped.h"
#include "StructureLine.h"
#include "TemplatePreparation.h"

namespace {

// The aligned rows of the template and the target: a gap in each, so that the
// numbering skips residues of both.
const std::string kTemplateRow = "ACDEFGHIK-LMNPQRSTVWYACDEFGHIKLMNPQRSTVWY*";
const std::string kTargetRow = "ACDEFGHIKLMNPQ-RSTVWYACDEFGHIKLMNPQRSTVWY*";

std::vector<std::string> Lines(std::uint8_t const* data, std::size_t size) {
    std::vector<std::string> lines;
    std::istringstream text(std::string(reinterpret_cast<char const*>(data), size));
    for (std::string line; std::getline(text, line);)
        if (!text.eof()) lines.push_back(line);  // a last line without a line break is not read
    return lines;
}

void ReadAsModel(const std::vector<std::string>& lines, int s, int e) {
    qova::RepairAtoms read = qova::read_repair_atoms(lines);
    (void)qova::model_passes(read.atoms);
    qova::repair_pass(read.atoms, read.names);
    (void)qova::rewritten_model(lines, read.atoms);

    std::vector<int> residues;
    for (const auto& atom : read.atoms)
        if (residues.empty() || residues.back() != atom.res) residues.push_back(atom.res);
    (void)qova::find_gaps(residues, s, e);
    (void)qova::renumbered_model(lines);
}

// A model whose coordinates cannot be written into their columns stops the run, as
// intended; any other way out is a finding.
void ReadAll(std::uint8_t const* data, std::size_t size) {
    if (size < 3) return;
    std::cout.setstate(std::ios::badbit);
    const int start = data[0] % 8 - 2;
    const int s = data[1] % 8;
    const int e = s + data[2] % 30;
    const std::vector<std::string> lines = Lines(data + 3, size - 3);

    for (const auto& line : lines)
        (void)qova::read_structure_line(line);
    const qova::TemplateStructure structure = qova::read_template_structure(lines);
    (void)qova::residues_from(structure, start);
    const std::vector<std::string> cut = qova::cut_template_lines(structure, start);
    const qova::NumberedTemplate numbered = qova::number_template(cut, kTemplateRow, kTargetRow);
    ReadAsModel(numbered.numbered, s, e);
    ReadAsModel(lines, s, e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    try {
        ReadAll(data, size);
    } catch (const qova::RunStopped&) {
    }
    return 0;
}
