// Atom records of the C-alpha models as the model stages read them: atom name,
// serial, residue number and coordinates by column, numbers read leniently.
#pragma once

#include <string>

namespace qova {

struct Position {
    float x = 0, y = 0, z = 0;
};

float distance(const Position& a, const Position& b);

bool is_atom_record(const std::string& line);          // at least 4 characters, begins with "ATOM"
std::string atom_name(const std::string& line);        // columns 14-15
bool is_alpha_carbon(const std::string& line);        // an atom record named "CA" in columns 14-15
int atom_serial(const std::string& line);              // columns 5-11
int atom_residue(const std::string& line);             // columns 23-26
Position atom_position(const std::string& line);       // columns 31-38, 39-46, 47-54

// The three coordinate fields, each rounded to three decimals first.
std::string coordinate_fields(const Position& p);

}  // namespace qova
