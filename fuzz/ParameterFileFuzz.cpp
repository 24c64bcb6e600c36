// Parameter files: the input is read as a parameter file with every value checked, as the
// program reads it before loading anything. A file is refused with an error text or gives
// a parameter set; a set that loads must save as text that loads again, and the reloaded
// set must save as the same text (saving rounds to six digits once, never again).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ConfigFile.h"
#include "FuzzInput.h"
#include "TupexParams.h"

namespace {

// The set saved as INI text.
std::string Saved(TupexParams const& params) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr) std::abort();
    if (!params.Save(stream)) std::abort();
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::MuteConsole();
    ConfigFile cfg(fuzz::InputFile("Tupex4.ini", data, size));
    (void)TupexParams::UnknownNames(cfg);
    (void)TupexParams::RepeatedKeys(cfg);
    TupexParams params;
    try {
        params.Load(cfg);
        (void)TupexParams::ChangedAtomRadii(cfg);
    } catch (char const*) {
        return 0;
    }
    std::string const first = Saved(params);
    std::istringstream text(first);
    TupexParams reloaded;
    try {
        reloaded.Load(text);
    } catch (char const*) {
        std::abort();  // a saved set is always a valid file
    }
    if (Saved(reloaded) != first) std::abort();
    return 0;
}
