#include "ConfigFile.h"

#include "CmnDef.h"
#include "TextEncoding.h"
#include "TextLines.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace {

constexpr char kBlanks[] = " \t\r\n";

// Keys that stand before the first section head have an empty section and are stored as "/key".
std::string StoredKey(std::string const& section, std::string const& key) {
    return section + "/" + key;
}

}  // namespace

std::string orv::trim(std::string const& text, std::string const& characters) {
    std::size_t const first = text.find_first_not_of(characters);
    if (first == std::string::npos) return {};
    std::size_t const last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

ConfigFile::ConfigFile(std::istream& stream) { Init(stream); }

ConfigFile::ConfigFile(std::string const& path) : source_(path) {
    std::ifstream file(path);
    if (file) Init(file);
}

void ConfigFile::Init(std::istream& stream) {
    std::string section;
    std::string line;
    int number = 0;
    orv::SkipByteOrderMark(stream);
    constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
    for (orv::LineRead read; orv::ReadTextLine(stream, line, kWhole, read);) {
        // Counted before the skips below, so that comments and empty lines keep the numbers in
        // step with the file.
        ++number;
        // No text holds a NUL byte: the reading ends there, and nothing after it is taken
        // for a key or a value.
        if (read.nul_column != 0) break;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            std::size_t const close = line.find(']');
            // The name starts at index 1, so its length is one less than the bracket's index:
            // "[run]" has the bracket at 4 and gives 3 characters. With no closing bracket the
            // rest of the line is the name.
            std::size_t const count = close == std::string::npos ? std::string::npos : close - 1;
            section = orv::trim(line.substr(1, count), kBlanks);
            places_.push_back({section, {}, number, true, {}});
            continue;
        }
        std::size_t const equals = line.find('=');
        std::string const name = orv::trim(line.substr(0, equals), kBlanks);
        // A line without an equals sign is its own value: "verbose" stores "verbose" under that
        // key.
        std::string value =
            equals == std::string::npos ? name : orv::trim(line.substr(equals + 1), kBlanks);
        content_.insert_or_assign(StoredKey(section, name), Chameleon(value));
        lines_.insert_or_assign(StoredKey(section, name), number);
        // The value is moved here, so this must stay after its use for the value map.
        places_.push_back({section, name, number, false, std::move(value)});
    }
}

Chameleon const& ConfigFile::Value(std::string const& section, std::string const& key) const {
    auto const found = content_.find(StoredKey(section, key));
    if (found == content_.end()) orv::RaiseBareError(StoredKey(section, key) + " does not exist");
    return found->second;
}

std::vector<ConfigFile::Place> ConfigFile::Occurrences(std::string const& section, std::string const& key) const {
    std::vector<Place> found;
    for (Place const& place : places_)
        if (!place.head && place.section == section && place.key == key) found.push_back(place);
    return found;
}

int ConfigFile::Line(std::string const& section, std::string const& key) const {
    auto const found = lines_.find(StoredKey(section, key));
    return found == lines_.end() ? 0 : found->second;
}

Chameleon const& ConfigFile::Value(std::string const& section, std::string const& key,
                                   std::string const& default_text) {
    return ValueOrStore(section, key, Chameleon(default_text));
}

Chameleon const& ConfigFile::Value(std::string const& section, std::string const& key,
                                   double default_value) {
    return ValueOrStore(section, key, Chameleon(default_value));
}

Chameleon const& ConfigFile::ValueOrStore(std::string const& section, std::string const& key,
                                          Chameleon default_value) {
    // An existing entry is left untouched by try_emplace, so the first default stored for a key
    // wins over later ones. The returned reference survives further insertions, as std::map does
    // not move its elements.
    return content_.try_emplace(StoredKey(section, key), std::move(default_value)).first->second;
}
