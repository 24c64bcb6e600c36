// Command lines: the input is a list of NUL-separated words; the first gives the option
// letters, the rest the arguments after the program name. The words are read option by
// option as the program driver does, and once more with the pre-scan of every option,
// whose table is then asked about every letter.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "OptionReader.h"

namespace {

void Usage() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::MuteConsole();
    // Every word in a block of its own size, so that reading past a word's end is caught.
    std::vector<fuzz::Text> words;
    char const* const text = reinterpret_cast<char const*>(data);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && text[i] != '\0') continue;
        words.emplace_back(text + start, i - start);
        start = i + 1;
    }

    char const* const letters = words.front().c_str();
    std::vector<char const*> argv{"Tupex4"};
    for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].c_str());
    int const argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    orv::Utilities::OptionReader reader(argc, argv.data(), letters);
    while (reader.ReadNext()) {
        if (reader.opt_argument == nullptr) continue;
        char buffer[64];
        try {
            reader >> buffer;
        } catch (char const*) {
        }
    }

    try {
        orv::Utilities::OptionReader scanned(argc, argv.data(), letters, Usage);
        for (char const* letter = letters; *letter != '\0'; ++letter) {
            try {
                (void)scanned[*letter];
            } catch (char const*) {
            }
        }
    } catch (char const*) {
    }
    return 0;
}
