// qova's structure readers: the input (after two bytes that choose the domain's
// first and last positions) is read as a template structure by the template stage,
// and as a domain model by the model repair and the gap filling (without R, so that
// inner gaps take their bounded fall-back).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "FuzzInput.h"
#include "GapFilling.h"
#include "ModelAtoms.h"
#include "ModelRepair.h"
#include "Tables.h"
#include "TemplatePreparation.h"
#include "TextInput.h"

namespace {

const std::string kSequence = "ACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWY";

// Gap filling places one atom per missing residue: models whose residue numbers lie
// far outside the domain would only measure the number of draws.
bool WithinDomain(const std::string& model, int s, int e)
{
    const auto lines = qova::read_lines(model);
    if (!lines)
        return false;
    for (const auto& line : *lines)
        if (qova::is_atom_record(line)) {
            const int residue = qova::atom_residue(line);
            if (residue < s - 10 || residue > e + 10)
                return false;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size < 2) return 0;
    std::cout.setstate(std::ios::badbit);
    const int s = data[0] % 8;
    const int e = s + data[1] % 30;
    const std::string folder = fuzz::ScratchFolder::Instance().File("run") + "/";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder + "input");
    std::filesystem::create_directories(folder + "out/1");
    const std::string structure = folder + "input/tmpl1.atm";
    std::ofstream(structure, std::ios::binary).write(reinterpret_cast<char const*>(data + 2),
                                                     static_cast<std::streamsize>(size - 2));
    std::ofstream(folder + "input/a.pir") << "C;query_length:0\n>P1;tmpl1\nstructureX:tmpl1:1: :40: :x::-1.00:-1.00\n"
                                          << kSequence << "*\n\nC;target\n>P1;T1\nsequence:T1:1: :40: :x::-1.00:-1.00\n"
                                          << kSequence << "*\n\n";
    qova::tables() = {};
    qova::handle_templates().handle_temp(folder + "input/", "a.pir", "T1", folder + "out/", "");
    qova::tables() = {};

    std::filesystem::copy_file(structure, folder + "out/1/d1.pdb", ignored);
    qova::check_domain().check_domains(folder + "out/1", "d1.pdb");
    if (WithinDomain(folder + "out/1/d1.pdb", s + 1, e + 1))
        qova::gen_gap().gen_gaps(folder + "out/1", "d1.pdb", kSequence, s, e, "", folder + "no_r/");
    return 0;
}
