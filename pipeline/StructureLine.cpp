/*
 * Cuts the start residue out of a structure line, checks that it is an integer in the residue
 * number range, then looks for the chain. A failure returns early with the error set, the start
 * still 0 and the chain empty, so a caller has to test the error before it uses the start.
 */
#include "StructureLine.h"

#include "NumberText.h"
#include "TemplateStructure.h"

#include <vector>

namespace qova {

namespace {

// Empty fields are kept, so a field's index is its place in the line: "a::b" gives "a", "" and
// "b".
std::vector<std::string> colon_fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t colon = line.find(':'); colon != std::string::npos; colon = line.find(':', from)) {
        fields.push_back(line.substr(from, colon - from));
        from = colon + 1;
    }
    fields.push_back(line.substr(from));
    return fields;
}

std::string without_outer_blanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

StructureLine read_structure_line(const std::string& line)
{
    StructureLine read;
    const std::size_t code = line.find(':');
    // Without this test a missing first colon would make code + 1 wrap to 0 and search the line
    // from its beginning.
    const std::size_t start = code == std::string::npos ? code : line.find(':', code + 1);
    if (start == std::string::npos) {
        read.error = "it has no third colon-separated field, the start residue";
        return read;
    }
    const std::size_t end = line.find(':', start + 1);
    const std::string field = line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    const auto number = orv::Numbers::ReadInteger(field, kLowestResidueNumber, kHighestResidueNumber);
    if (!number) {
        read.error = "its start residue, the third colon-separated field, is not a residue number: " + number.error;
        return read;
    }
    read.start = number.value;
    const auto fields = colon_fields(line);
    // Indexes count from 0, so 3 and 5 are the fourth and sixth fields: "structureX:1abc:5:
    // :120:B" gives "B".
    for (const std::size_t chain_field : {std::size_t{3}, std::size_t{5}})
        if (read.chain.empty() && chain_field < fields.size())
            read.chain = without_outer_blanks(fields[chain_field]);
    return read;
}

}  // namespace qova
