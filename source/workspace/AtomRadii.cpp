/*
 * Keeps, beside the radii in the process-wide element table, a record per element of who changed
 * the radius and what it was before. A call changes a radius at once through SetByCall, while a
 * parameter file goes in two stages: FileRadii's constructor compares the radii asked with those
 * in force and collects the differences, and Apply writes them. Both routes end in Set, which
 * keeps table and record in step. An empty origin marks an element whose radius nobody has
 * changed, and the checks and messages rest on that.
 */
#include "AtomRadii.h"

#include "CmnDef.h"
#include "ConfigFile.h"
#include "Elements.h"
#include "ParameterValue.h"
#include "TupexParams.h"
#include "TupexEx.h"

#include <array>
#include <cmath>

namespace TUPEX::AtomRadii {

namespace {

constexpr char kCall[] = "ResetAtomRadius";

// Who set an element's radius in force (empty: nobody, it is the built-in one) and the
// built-in radius it replaced.
struct Setting {
    std::string origin;
    double builtIn = 0;
};

std::array<Setting, Chemistry::ElementInfo::kTagCount>& Settings() {
    static std::array<Setting, Chemistry::ElementInfo::kTagCount> settings;
    return settings;
}

double InForce(unsigned char element) { return Chemistry::ElementInfo::FromTag(element)->defaultRadius; }

void Set(unsigned char element, double radius, std::string const& origin) {
    Setting& setting = Settings()[element];
    // Saves the built-in radius on the first change only, and before the table is overwritten:
    // after 1.7 is set to 1.8 and then to 1.9, builtIn is still 1.7.
    if (setting.origin.empty()) setting.builtIn = InForce(element);
    setting.origin = origin;
    Chemistry::ElementInfo::ResetDefaultRadius(element, radius);
    nonstandard_radii_used = 1;
}

// "the built-in one" or "set by <who>".
std::string SetBy(unsigned char element) {
    std::string const& origin = Settings()[element].origin;
    return origin.empty() ? std::string("the built-in one") : "set by " + origin;
}

void Warn(std::string const& text) {
    orv::Color::Scope const colour(163);
    orv::get_printf_ptr()("\nWarning! %s\n", text.c_str());
}

}  // namespace

orv::Numbers::Range const& Accepted() {
    static orv::Numbers::Range const range = {0, 2.54, false, false};
    return range;
}

bool SetByCall(unsigned char element, double radius) {
    // Comes first because the tag indexes the element table and the record array below.
    if (element >= Chemistry::ElementInfo::kTagCount) {
        Warn(std::string(kCall) + ": there is no element of tag " + std::to_string(element) + " (tags 0 to " +
             std::to_string(Chemistry::ElementInfo::kTagCount - 1) + "); no radius is changed.");
        return false;
    }
    char const* const name = Chemistry::ElementInfo::FromTag(element)->name;
    double const current = InForce(element);
    std::string const kept = "; " + std::string(name) + " keeps the radius " + orv::Numbers::General(current) + ", " +
                             SetBy(element) + ".";
    // Tested before the radius is compared with the current one, so once changes are closed even a
    // call asking the radius in force returns false.
    if (!allow_radii_change) {
        Warn(std::string(kCall) + ": the radius " + orv::Numbers::General(radius) + " of " + name +
             " cannot take effect, as atom radii are process-wide and cannot change once a workspace exists" + kept);
        return false;
    }
    if (!Accepted().Holds(radius)) {
        Warn(std::string(kCall) + ": the radius " + orv::Numbers::General(radius) + " of " + name +
             " is refused, as an atom radius takes a number " + Accepted().Text() + kept);
        return false;
    }
    // Asking the radius in force succeeds but records no origin, so a parameter file may still
    // replace a built-in radius that a call merely repeated.
    if (radius != current) Set(element, radius, kCall);
    return true;
}

std::string FirstChanged() {
    for (unsigned tag = 0; tag < Chemistry::ElementInfo::kTagCount; ++tag) {
        auto const element = static_cast<unsigned char>(tag);
        Setting const& setting = Settings()[element];
        // An element set away from its built-in radius and later set back still has an origin; the
        // comparison keeps it out of the report.
        if (setting.origin.empty() || InForce(element) == setting.builtIn) continue;
        return std::string(Chemistry::ElementInfo::FromTag(element)->name) + "'s radius is " +
               orv::Numbers::General(InForce(element)) + " (built-in " + orv::Numbers::General(setting.builtIn) +
               "), set by " + setting.origin;
    }
    return {};
}

FileRadii::FileRadii(ConfigFile& file) {
    std::string const source =
        file.Source().empty() ? std::string("the parameter text") : "the parameter file \"" + file.Source() + "\"";
    for (unsigned tag = 0; tag < Chemistry::ElementInfo::kTagCount; ++tag) {
        auto const element = static_cast<unsigned char>(tag);
        char const* const name = Chemistry::ElementInfo::FromTag(element)->name;
        int const line = file.Line(kSection, name);
        if (line == 0) continue;
        double const current = InForce(element);
        double const asked = TupexParams::AtomRadius(file, element);
        // An equal radius passes even when a workspace exists or a call set it, so a later file
        // may repeat the values in force.
        if (asked == current) continue;
        bool const call_set = Settings()[element].origin == kCall;
        if (!allow_radii_change || call_set) {
            Parameters::RefuseLine(file, line, kSection, name,
                                   orv::Numbers::General(asked) + " cannot take effect: the radius in force is " +
                                       orv::Numbers::General(current) + ", " + SetBy(element) +
                                       (call_set ? ", which a parameter file does not replace"
                                                 : ", and atom radii are process-wide and cannot change once a "
                                                   "workspace exists"),
                                   "");
        }
        // Only collected here, so that a refusal at a later element leaves the radii of the
        // earlier ones untouched.
        changes_.push_back({element, asked, source + ", line " + std::to_string(line)});
    }
}

// Does not test allow_radii_change again: the constructor did so for each change.
void FileRadii::Apply() const {
    for (Change const& change : changes_) Set(change.element, change.radius, change.origin);
}

}  // namespace TUPEX::AtomRadii
