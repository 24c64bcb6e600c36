// qova's alignment: the input is the PIR alignment of a run whose input folder holds
// two small template structures; the template stage checks, rewrites and cuts them,
// and the division reads the rewritten alignment and fills the domain tables.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "DomainDivision.h"
#include "FuzzInput.h"
#include "Tables.h"
#include "TemplatePreparation.h"

namespace {

std::string Backbone(int residues)
{
    std::string text;
    char line[100];
    for (int r = 1; r <= residues; ++r) {
        std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA  %4d    %8.3f%8.3f%8.3f  1.00  0.00\n", r, r,
                      3.8 * r, 0.5 * (r % 2), 0.0);
        text += line;
    }
    return text;
}

// The input folder with the templates "tmpl1" and "tmpl2", written once.
std::string InputFolder()
{
    static const std::string folder = [] {
        const std::string path = fuzz::ScratchFolder::Instance().File("input") + "/";
        std::filesystem::create_directories(path);
        std::ofstream(path + "tmpl1.atm") << Backbone(12);
        std::ofstream(path + "tmpl2.atm") << Backbone(20);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::cout.setstate(std::ios::badbit);
    const std::string input = InputFolder();
    std::ofstream(input + "a.pir", std::ios::binary).write(reinterpret_cast<char const*>(data),
                                                           static_cast<std::streamsize>(size));
    const std::string output = fuzz::ScratchFolder::Instance().File("output") + "/";
    std::error_code ignored;
    std::filesystem::remove_all(output, ignored);
    std::filesystem::create_directories(output);
    qova::tables() = {};
    if (qova::handle_templates().handle_temp(input, "a.pir", "T1", output, "") != 0)
        qova::divide_domains().divide(output, "T1", output + "T1_temp1/", output + "T1_align.pir");
    qova::tables() = {};
    return 0;
}
