#include "ParameterValue.h"

#include "CmnDef.h"
#include "ConfigFile.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 5> kOnWords = {"ON", "YES", "TRUE", "ENABLE", "+"};
constexpr std::array<std::string_view, 5> kOffWords = {"OFF", "NO", "FALSE", "DISABLE", "-"};
constexpr char kSwitchWords[] = "ON, YES, TRUE, ENABLE or + to switch on, OFF, NO, FALSE, DISABLE or - to switch off";

// The value without an end-of-line comment and the blanks around it.
std::string ValueText(std::string text) {
    std::size_t const comment = text.find_first_of("#;");
    if (comment != std::string::npos) text.erase(comment);
    return orv::trim(text, " \t\r\n");
}

// What the file gives for the key, line by line: every line that gives it, the last one
// (whose value is used) included, or the stored default when no line does.
std::vector<ConfigFile::Place> Given(ConfigFile const& file, std::string const& section, std::string const& key) {
    std::vector<ConfigFile::Place> given = file.Occurrences(section, key);
    if (given.empty()) given.push_back({section, key, 0, false, file.Value(section, key)});
    return given;
}

std::string FileName(ConfigFile const& file) {
    return file.Source().empty() ? std::string("parameter text") : "parameter file \"" + file.Source() + "\"";
}

bool SameWord(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

bool OneOf(std::string_view text, std::array<std::string_view, 5> const& words) {
    for (std::string_view const word : words)
        if (SameWord(text, word)) return true;
    return false;
}

}  // namespace

namespace TUPEX::Parameters {

void Refuse(ConfigFile const& file, std::string const& section, std::string const& key, std::string const& reason,
            std::string const& accepted) {
    RefuseLine(file, file.Line(section, key), section, key, reason, accepted);
}

void RefuseLine(ConfigFile const& file, int line, std::string const& section, std::string const& key,
                std::string const& reason, std::string const& accepted) {
    std::string text = "\n\nError: " + FileName(file);
    if (line > 0) text += ", line " + std::to_string(line);
    text += ", [" + section + "] " + key + ": " + reason;
    if (!accepted.empty()) text += "; " + key + " takes " + accepted;
    orv::RaiseBareError(text + "\n");
}

double Number(ConfigFile& file, std::string const& section, std::string const& key, double fallback,
              orv::Numbers::Range const& range) {
    file.Value(section, key, fallback);
    // A key given more than once has each of its values checked, not only the one used.
    double value = 0;
    for (ConfigFile::Place const& place : Given(file, section, key)) {
        orv::Numbers::Reading<double> const reading = orv::Numbers::ReadReal(ValueText(place.value), range);
        // A value out of range is refused with the range already; any other with it added.
        // A range without bounds reads "any number" on its own.
        std::string const bounds = range.Text();
        bool const in_reason = reading.error.find(bounds) != std::string::npos;
        std::string const accepted = bounds == "any number" ? bounds : "a number " + bounds;
        if (!reading) RefuseLine(file, place.line, section, key, reading.error, in_reason ? std::string() : accepted);
        value = reading.value;
    }
    return value;
}

bool Switch(ConfigFile& file, std::string const& section, std::string const& key, char const* fallback) {
    if (fallback != nullptr) {
        file.Value(section, key, std::string(fallback));
    } else if (file.Line(section, key) == 0) {
        orv::RaiseBareError("\n\nError: " + FileName(file) + " has no key " + key + " in [" + section +
                            "], which must be given: " + key + " takes " + kSwitchWords + "\n");
    }
    bool value = false;
    for (ConfigFile::Place const& place : Given(file, section, key)) {
        std::string const text = ValueText(place.value);
        if (OneOf(text, kOnWords)) {
            value = true;
        } else if (OneOf(text, kOffWords)) {
            value = false;
        } else {
            RefuseLine(file, place.line, section, key, orv::Numbers::Quoted(text) + " is not a switch", kSwitchWords);
        }
    }
    return value;
}

}  // namespace TUPEX::Parameters
