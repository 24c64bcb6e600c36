// Loads two plugins that each link the static library, packs a structure through each,
// unloads the first and packs through the second again: every energy must be the one the
// first call gave, and nothing may crash or abort. The first plugin is loaded with the
// flag given (local or global), the second always local; they must be two files, as one
// file loaded twice is one object. Unloaded, a plugin must be gone from the process (the
// first at once when loaded locally; loaded globally, it lends the second its standard
// library code and goes with it), and loaded again it starts afresh: its library has made
// no workspace yet, and it packs to the same energy. The host's own random sequence
// (srand, rand) goes on as it would without the plugins: loading them, packing and
// unloading draw nothing from it and seed it anew nowhere.
// Usage: plugin_host <local|global> <plugin> <other plugin> <parameter file> <structure>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Pack = double (*)(char const*, char const*);
using Fresh = int (*)();

struct Plugin {
    void* handle = nullptr;
    Pack pack = nullptr;
    Fresh madeNoWorkspace = nullptr;
};

bool Load(char const* path, int flag, Plugin& plugin) {
    plugin.handle = dlopen(path, RTLD_NOW | flag);
    if (plugin.handle == nullptr) {
        std::fprintf(stderr, "plugin host: %s\n", dlerror());
        return false;
    }
    plugin.pack = reinterpret_cast<Pack>(dlsym(plugin.handle, "PackStructure"));
    plugin.madeNoWorkspace = reinterpret_cast<Fresh>(dlsym(plugin.handle, "MadeNoWorkspace"));
    return plugin.pack != nullptr && plugin.madeNoWorkspace != nullptr;
}

// Whether the loader still holds the file (a handle it gives is given back).
bool Loaded(char const* path) {
    void* const handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

int Failed(char const* flag, char const* what) {
    std::fprintf(stderr, "plugin host (%s): %s\n", flag, what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: plugin_host <local|global> <plugin> <other plugin> <parameter file> <structure>\n");
        return 2;
    }
    char const* const flag = argv[1];
    char const* const firstPath = argv[2];
    char const* const secondPath = argv[3];
    // The sequence the host's seed gives, and the seed again: what the host draws after the
    // plugins must go on from there.
    std::srand(42);
    int expected[4];
    for (int& value : expected) value = std::rand();
    std::srand(42);
    bool const global = std::strcmp(flag, "global") == 0;
    Plugin first, second;
    if (!Load(firstPath, global ? RTLD_GLOBAL : RTLD_LOCAL, first) || !Load(secondPath, RTLD_LOCAL, second))
        return 1;
    double const energies[] = {first.pack(argv[4], argv[5]), second.pack(argv[4], argv[5]),
                               (dlclose(first.handle), second.pack(argv[4], argv[5]))};
    bool same = true;
    for (double const energy : energies) {
        std::printf("Energy %.4f\n", energy);
        same = same && energy == energies[0];
    }
    if (std::isnan(energies[0]) || !same) return Failed(flag, "the plugins gave different energies or none");
    if (!global && Loaded(firstPath)) return Failed(flag, "the first plugin stayed loaded after dlclose");

    dlclose(second.handle);
    if (Loaded(firstPath) || Loaded(secondPath)) return Failed(flag, "a plugin stayed loaded after dlclose");
    Plugin again;
    if (!Load(secondPath, RTLD_LOCAL, again)) return 1;
    if (again.madeNoWorkspace() != 1) return Failed(flag, "the plugin loaded again kept its earlier state");
    double const energyAgain = again.pack(argv[4], argv[5]);
    std::printf("Energy loaded again %.4f\n", energyAgain);
    if (energyAgain != energies[0]) return Failed(flag, "the plugin loaded again gave another energy");
    dlclose(again.handle);
    if (Loaded(secondPath)) return Failed(flag, "the plugin loaded again stayed loaded after dlclose");

    for (int const value : expected)
        if (std::rand() != value) return Failed(flag, "the plugins changed the host's rand() sequence");
    return 0;
}
