#include "StructureLine.h"

#include "NumberText.h"
#include "TemplateStructure.h"

namespace qova {

StructureLine read_structure_line(const std::string& line)
{
    StructureLine read;
    const std::size_t code = line.find(':');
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
    return read;
}

}  // namespace qova
