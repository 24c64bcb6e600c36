// The INI reader: every value of a parameter file, stored as text under
// "<section>/<key>". No line is ever rejected; lookups may supply a default,
// which is stored so that an incomplete file still yields a complete parameter set.
#pragma once

#include "Chameleon.h"

#include <istream>
#include <map>
#include <string>

class ConfigFile {
public:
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

private:
    void Init(std::istream& stream);
    Chameleon const& ValueOrStore(std::string const& section, std::string const& key,
                                  Chameleon default_value);

    std::map<std::string, Chameleon> content_;
};

namespace orv {

// The text without its leading and trailing characters that belong to `characters`.
std::string trim(std::string const& text, std::string const& characters);

}  // namespace orv
