/*
 * Reads the fields of an atom record from fixed columns and measures distances between positions.
 */
#include "ModelAtoms.h"

#include "Coordinates.h"
#include "TextInput.h"

#include <cmath>

namespace qova {

float distance(const Position& a, const Position& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool is_atom_record(const std::string& line)
{
    return starts_with(line, "ATOM");
}

std::string atom_name(const std::string& line)
{
    // Two columns only, so a longer name is cut: "OG1" in columns 14-16 reads as "OG".
    return columns(line, 14, 15);
}

bool is_alpha_carbon(const std::string& line)
{
    return is_atom_record(line) && atom_name(line) == "CA";
}

int atom_serial(const std::string& line)
{
    return leading_int(columns(line, 5, 11));
}

int atom_residue(const std::string& line)
{
    return leading_int(columns(line, 23, 26));
}

// A field without a usable number raises no error here; model_fault checks the coordinates
// separately where that matters.
Position atom_position(const std::string& line)
{
    return {static_cast<float>(leading_double(columns(line, 31, 38))),
            static_cast<float>(leading_double(columns(line, 39, 46))),
            static_cast<float>(leading_double(columns(line, 47, 54)))};
}

std::string coordinate_fields(const Position& p)
{
    return coordinate_field(rndup(p.x)) + coordinate_field(rndup(p.y)) + coordinate_field(rndup(p.z));
}

}  // namespace qova
