// Element radii are process-wide: every workspace of a process computes with one radius
// per element. This unit holds the one check of a radius value (for ResetAtomRadius and
// the parameter file alike), remembers who set the radius in force of each element, and
// decides what a parameter file's radii may do. A radius is set at most by
// ResetAtomRadius or by the parameter file of the first workspace, before any workspace
// exists; a parameter file that asks another radius than the one in force where it can
// no longer change is refused, naming the element, the value asked, the value in force
// and who set it, so that no workspace computes with other radii than its file says.
#pragma once

#include "NumberText.h"

#include <string>
#include <vector>

class ConfigFile;

namespace TUPEX::AtomRadii {

// The parameter file's section of atom radii, a key per element name.
inline constexpr char kSection[] = "Tupex3AtomRadius";

// The radii an atom type takes: above 0 and below 2.54 Angstrom.
orv::Numbers::Range const& Accepted();

// ResetAtomRadius: sets the radius of an element while no workspace exists. False, with a
// warning naming the call, the element and why, for an unknown element, a radius out of
// range and any change once a workspace exists.
bool SetByCall(unsigned char element, double radius);

// The first element whose radius in force is not its built-in one, as "<element>'s
// radius is <r> (built-in <b>), set by <who>"; empty when every radius is built-in.
std::string FirstChanged();

// The radii a parameter file gives in its atom-radius section (only the keys it holds)
// that differ from the radii in force. Reading them raises the refusal of the file when
// one of them cannot take effect: a workspace exists already, or ResetAtomRadius set
// that radius.
class FileRadii {
public:
    // A file that asks no radius.
    FileRadii() = default;
    explicit FileRadii(ConfigFile& file);

    bool Empty() const { return changes_.empty(); }
    // Puts the radii in force; called once the workspace that reads the file exists.
    void Apply() const;

private:
    struct Change {
        unsigned char element;
        double radius;
        std::string origin;
    };
    std::vector<Change> changes_;
};

}  // namespace TUPEX::AtomRadii
