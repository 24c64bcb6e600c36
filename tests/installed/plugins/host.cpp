// Loads two plugins that each link the static library, packs a structure through each,
// unloads the first and packs through the second again: every energy must be the one the
// first call gave, and nothing may crash or abort. The first plugin is loaded with the
// flag given (local or global), the second always local; they must be two files, as one
// file loaded twice is one object. The host's own random sequence (srand, rand) goes on
// as it would without the plugins: loading them, packing and unloading draw nothing from it
// and seed it anew nowhere.
// Usage: plugin_host <local|global> <plugin> <other plugin> <parameter file> <structure>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Pack = double (*)(char const*, char const*);

Pack Load(char const* path, int flag, void*& handle) {
    handle = dlopen(path, RTLD_NOW | flag);
    if (handle == nullptr) {
        std::fprintf(stderr, "plugin host: %s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<Pack>(dlsym(handle, "PackStructure"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: plugin_host <local|global> <plugin> <other plugin> <parameter file> <structure>\n");
        return 2;
    }
    // The sequence the host's seed gives, and the seed again: what the host draws after the
    // plugins must go on from there.
    std::srand(42);
    int expected[4];
    for (int& value : expected) value = std::rand();
    std::srand(42);
    int const first_flag = std::strcmp(argv[1], "global") == 0 ? RTLD_GLOBAL : RTLD_LOCAL;
    void* first_handle = nullptr;
    void* second_handle = nullptr;
    Pack const first = Load(argv[2], first_flag, first_handle);
    Pack const second = Load(argv[3], RTLD_LOCAL, second_handle);
    if (first == nullptr || second == nullptr) return 1;
    double const energies[] = {first(argv[4], argv[5]), second(argv[4], argv[5]),
                               (dlclose(first_handle), second(argv[4], argv[5]))};
    bool same = true;
    for (double const energy : energies) {
        std::printf("Energy %.4f\n", energy);
        same = same && energy == energies[0];
    }
    dlclose(second_handle);
    for (int const value : expected)
        if (std::rand() != value) {
            std::fprintf(stderr, "plugin host (%s): the plugins changed the host's rand() sequence\n", argv[1]);
            return 1;
        }
    if (std::isnan(energies[0]) || !same) {
        std::fprintf(stderr, "plugin host (%s): the plugins gave different energies or none\n", argv[1]);
        return 1;
    }
    return 0;
}
