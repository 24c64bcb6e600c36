// The INI reader: every value of a parameter file, stored as text under
// "<section>/<key>". No line is ever rejected; lookups may supply a default,
// which is stored so that an incomplete file still yields a complete parameter set.
// The reader remembers where each value and section stood, every occurrence of a key
// given more than once included, so that a reader of the values can name the file and
// the line of one it refuses, does not know or finds repeated. A UTF-8 byte-order mark
// that an editor put before the first line is not part of that line; a NUL byte ends the
// reading (a file that holds one is no text: the parameter file's check refuses it).
#pragma once

#include "Chameleon.h"

#include <istream>
#include <map>
#include <string>
#include <vector>

class ConfigFile {
public:
    // A section head or a key line of the file: its section, its key (empty for a
    // section head), its line number, counted from 1, and the key's value as written.
    struct Place {
        std::string section;
        std::string key;
        int line = 0;
        bool head = false;
        std::string value;
    };

    // Parses the stream to its end.
    explicit ConfigFile(std::istream& stream);
    // Parses the file; a file that cannot be opened gives an empty map.
    explicit ConfigFile(std::string const& path);

    // The stored value; a missing key raises the bare text "<section>/<key> does not exist".
    Chameleon const& Value(std::string const& section, std::string const& key) const;
    // The stored value; when missing, the default is stored under the key and returned.
    Chameleon const& Value(std::string const& section, std::string const& key,
                           std::string const& default_text);
    Chameleon const& Value(std::string const& section, std::string const& key,
                           double default_value);

    // The path the file was read from; empty when it was parsed from a stream.
    std::string const& Source() const { return source_; }
    // The line that set the stored value; 0 when no line of the file did (a default).
    int Line(std::string const& section, std::string const& key) const;
    // Every section head and key line of the file, in the file's order.
    std::vector<Place> const& Places() const { return places_; }
    // Every line of the file that gives the key in the section, in the file's order: the
    // last one set the stored value.
    std::vector<Place> Occurrences(std::string const& section, std::string const& key) const;

private:
    void Init(std::istream& stream);
    Chameleon const& ValueOrStore(std::string const& section, std::string const& key,
                                  Chameleon default_value);

    std::map<std::string, Chameleon> content_;
    std::map<std::string, int> lines_;
    std::vector<Place> places_;
    std::string source_;
};

namespace orv {

// The text without its leading and trailing characters that belong to `characters`.
std::string trim(std::string const& text, std::string const& characters);

}  // namespace orv
