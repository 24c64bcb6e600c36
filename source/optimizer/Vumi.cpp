#include "Vumi.h"

#include "CmnDef.h"
#include "MemoryTracker.h"
#include "pwiOptimizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using orv::Graphs::InteractionGraph;
using orv::Graphs::TrackedList;

constexpr std::size_t kMaxObjects = 0xFFFF;
constexpr std::uint32_t kRotamerIndices = 0x10000;

// An object with exactly one active rotamer.
struct Singlet {
    void* object;
    std::uint16_t index;
};

// An object with two or more active rotamers.
struct Multiplet {
    void* object;
    std::uint16_t count;
    std::uint32_t position;
};

// A multiplet that the lookup answered for, with what it answered.
struct Partner {
    std::uint16_t index;  // in the multiplet list
    Vumi::PairEnergyFn pair;
    void const* data;
};
using PartnerLists = std::vector<std::vector<Partner>>;

float CheckedEnergy(float energy) {
    ORV_ASSERT(std::isfinite(energy), "Vumi", "Energy is not a finite number");
    return energy;
}

// Calls the lookup with a fresh null data pointer.
Vumi::PairEnergyFn Lookup(Vumi::PairLookupFn lookup, void const* a, void const* b, void const** data) {
    *data = nullptr;
    return lookup(a, b, data);
}


// The multiplets split into parts that no interaction joins (in either direction), each
// part in multiplet order, the parts in the order of their first multiplets. Multiplets
// that interact with nothing are independent of each other and form one part together.
std::vector<std::vector<std::uint16_t>> ConnectedParts(PartnerLists const& partners) {
    std::size_t const m = partners.size();
    std::vector<std::uint32_t> root(m);
    for (std::size_t i = 0; i < m; ++i) root[i] = static_cast<std::uint32_t>(i);
    auto const find = [&root](std::uint32_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    std::vector<std::uint8_t> alone(m, 1);
    for (std::size_t i = 0; i < m; ++i)
        for (Partner const& partner : partners[i]) {
            if (partner.index == i) continue;
            alone[i] = alone[partner.index] = 0;
            std::uint32_t const a = find(static_cast<std::uint32_t>(i));
            std::uint32_t const b = find(partner.index);
            if (a != b) root[std::max(a, b)] = std::min(a, b);
        }
    constexpr std::uint32_t kNoPart = 0xFFFFFFFF;
    std::vector<std::uint32_t> partOf(m, kNoPart);  // by root, then for the lone ones
    std::uint32_t loneMultiplets = kNoPart;
    std::vector<std::vector<std::uint16_t>> parts;
    for (std::size_t i = 0; i < m; ++i) {
        std::uint32_t& part = alone[i] ? loneMultiplets : partOf[find(static_cast<std::uint32_t>(i))];
        if (part == kNoPart) {
            part = static_cast<std::uint32_t>(parts.size());
            parts.emplace_back();
        }
        parts[part].push_back(static_cast<std::uint16_t>(i));
    }
    return parts;
}

struct PartResult {
    double energy;              // the part's minimum, without the singlets' constant
    double decompositionError;  // what its removal of nearly additive edges may have cost
};

// Builds the interaction graph of one part (its multiplets numbered from 1 in order,
// interactions with themselves and with the singlets folded into their energies) and
// solves it. `ids` has a slot per multiplet; the part's slots receive their vertex ids.
PartResult SolvePart(std::vector<std::uint16_t> const& part, TrackedList<Multiplet> const& multiplets,
                     TrackedList<Singlet> const& singlets, PartnerLists& partners, std::vector<std::uint16_t>& ids,
                     Vumi::SelfEnergyFn selfEnergy, Vumi::PairLookupFn pairLookup, unsigned short* solution,
                     char const* tag, int& clusters) {
    auto const k = static_cast<std::uint16_t>(part.size());
    for (std::uint16_t v = 0; v < k; ++v) ids[part[v]] = static_cast<std::uint16_t>(v + 1);
    InteractionGraph graph(k);
    for (std::uint16_t v = 0; v < k; ++v) {
        std::uint16_t const i = part[v];
        Multiplet const& a = multiplets[i];
        std::uint32_t neighbours = 0;
        for (Partner const& partner : partners[i])
            if (partner.index != i) ++neighbours;
        InteractionGraph::Vertex* const vertex = graph.AddVertex(neighbours, neighbours);
        ORV_ASSERT_AS(graph.VertexById(static_cast<std::uint16_t>(v + 1)) == vertex, "iGraph[i] == v", "Vumi",
                      "Vertex indexing fault");
        vertex->iSet.reset_capacity(a.count, nullptr);
        for (std::uint32_t r = 0; r < kRotamerIndices; ++r) {
            float energy = 0;
            signed char const status = selfEnergy(a.object, static_cast<std::uint16_t>(r), &energy);
            if (status == 0) break;
            if (status > 0) vertex->iSet.push_back({static_cast<std::uint16_t>(r), CheckedEnergy(energy)});
        }
        vertex->outputSlot = &solution[a.position];
    }

    // Arcs between multiplets; interactions with themselves and with singlets are
    // folded into the isomer energies.
    for (std::uint16_t v = 0; v < k; ++v) {
        std::uint16_t const i = part[v];
        InteractionGraph::Vertex* const va = graph.VertexById(static_cast<std::uint16_t>(v + 1));
        for (Partner const& partner : partners[i]) {
            if (partner.index != i) {
                auto& arc = va->CreateArcTo(graph.VertexById(ids[partner.index]), orv::Graphs::ArcMode::kNew);
                arc.data = partner.data;
                arc.function = partner.pair;
            } else {
                for (auto& x : va->iSet) x.energy += CheckedEnergy(partner.pair(partner.data, x.index, x.index));
            }
        }
        partners[i].clear();
        partners[i].shrink_to_fit();
        for (Singlet const& s : singlets) {
            void const* data = nullptr;
            Vumi::PairEnergyFn const pair = Lookup(pairLookup, multiplets[i].object, s.object, &data);
            if (pair == nullptr) continue;
            for (auto& x : va->iSet) x.energy += CheckedEnergy(pair(data, x.index, s.index));
        }
    }
    for (std::uint16_t id = k; id >= 1; --id)
        ORV_ASSERT_AS(graph.VertexById(id)->iSet.isNotEmpty(), "iGraph[i]->iSet.isNotEmpty()", "Vumi",
                      "Logical error");

    orv::Graphs::PairwiseInteractionsOptimizer optimizer(&graph, tag);
    InteractionGraph::VertexSet all(k, k);
    for (std::uint16_t id = 1; id <= k; ++id) all.add(graph.VertexById(id));
    optimizer.ProcessSubgraph(all, clusters, 0.02);
    return {optimizer.accumulatedEnergy, optimizer.decompositionError};
}

}  // namespace

double ComputeCollision(void* const* objects, Vumi::SelfEnergyFn selfEnergy, Vumi::PairLookupFn pairLookup,
                        unsigned short const* solution) {
    double total = 0;
    if (objects == nullptr) return total;
    for (std::size_t i = 0; objects[i] != nullptr; ++i) {
        float energy = 0;
        signed char const opt_index_status = selfEnergy(objects[i], solution[i], &energy);
        ORV_ASSERT_AS(0 < opt_index_status, "0 < opt_index_status", "Vumi",
                      "Inactive rotamer is the part of the solution");
        total += energy;
        for (std::size_t j = 0; j <= i; ++j) {
            void const* data = nullptr;
            if (Vumi::PairEnergyFn const pair = Lookup(pairLookup, objects[i], objects[j], &data))
                total += pair(data, solution[i], solution[j]);
        }
    }
    return total;
}

namespace Vumi {

std::uint32_t DumpUnfreedMemory(char const* path, bool append, bool clear) {
    return orv::DumpUnfreedMemory(path, append, clear);
}

float ReduceCollisions(void* const* objects, SelfEnergyFn selfEnergy, PairLookupFn pairLookup,
                       unsigned short* solution, char const* tag) {
    if (objects == nullptr || objects[0] == nullptr) return 0;
    std::size_t count = 0;
    while (objects[count] != nullptr) ++count;
    ORV_ASSERT(count <= kMaxObjects, "Vumi", "Too many objects for the optimizer: " << count);

    // Classification: objects with one active rotamer are fixed at once, objects with
    // several are searched, objects with none take no part.
    TrackedList<Singlet> singlets(static_cast<std::uint32_t>(count), 0);
    TrackedList<Multiplet> multiplets(static_cast<std::uint32_t>(count), 0);
    std::vector<std::uint8_t> takesPart(count, 0);
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t active = 0;
        std::uint16_t last = 0;
        for (std::uint32_t i = 0; i < kRotamerIndices; ++i) {
            signed char const status = selfEnergy(objects[k], static_cast<std::uint16_t>(i), nullptr);
            if (status == 0) break;
            if (status > 0) {
                ++active;
                last = static_cast<std::uint16_t>(i);
            }
        }
        if (active == 0) continue;
        takesPart[k] = 1;
        if (active == 1) {
            singlets.push_back({objects[k], last});
            solution[k] = last;
        } else {
            multiplets.push_back({objects[k], static_cast<std::uint16_t>(std::min<std::uint32_t>(active, 0xFFFF)),
                                  static_cast<std::uint32_t>(k)});
        }
    }

    // Every multiplet is asked once about every multiplet, itself included; the answers
    // size the vertices' arc lists and then become the arcs.
    auto const m = static_cast<std::uint16_t>(multiplets.size());
    std::vector<std::vector<Partner>> partners(m);
    for (std::uint16_t i = 0; i < m; ++i)
        for (std::uint16_t j = 0; j < m; ++j) {
            void const* data = nullptr;
            if (PairEnergyFn const pair = Lookup(pairLookup, multiplets[i].object, multiplets[j].object, &data))
                partners[i].push_back({j, pair, data});
        }

    // The constant energy of the singlets among themselves.
    float constant = 0;
    for (std::size_t i = 0; i < singlets.size(); ++i) {
        float energy = 0;
        ORV_ASSERT_AS(selfEnergy(singlets[i].object, singlets[i].index, &energy) > 0,
                      "(*init_func)( singlet[i].object, singlet[i].index, &eSelf ) > 0", "Vumi",
                      "Status of the rotamer has been changed");
        constant += CheckedEnergy(energy);
        for (std::size_t j = 0; j <= i; ++j) {
            void const* data = nullptr;
            if (PairEnergyFn const pair = Lookup(pairLookup, singlets[i].object, singlets[j].object, &data))
                constant += CheckedEnergy(pair(data, singlets[i].index, singlets[j].index));
        }
    }

    // Multiplets that no chain of interactions joins are solved apart, each part on a
    // graph of its own numbered in multiplet order, so that what the search meets in one
    // part (its order of vertices, its rounds of elimination, its ties) is what it would
    // meet if that part were the whole problem: several molecules in one input are each
    // packed as they are packed alone.
    double accumulatedEnergy = 0;
    double decompositionError = 0;
    int clusters = 1;
    std::vector<std::uint16_t> ids(m, 0);
    for (std::vector<std::uint16_t> const& part : ConnectedParts(partners)) {
        PartResult const solved = SolvePart(part, multiplets, singlets, partners, ids, selfEnergy, pairLookup,
                                            solution, tag, clusters);
        accumulatedEnergy += solved.energy;
        decompositionError += solved.decompositionError;
    }
    singlets.reset_capacity(0, nullptr);
    multiplets.reset_capacity(0, nullptr);
    {
        orv::Color::Scope colour(161);
        orv::get_printf_ptr()("\n\nTotal minimal energy of the graph = %g\n", accumulatedEnergy);
    }

    // Verification over the objects that take part: the others contribute nothing.
    std::vector<void*> participants;
    std::vector<unsigned short> chosen;
    for (std::size_t k = 0; k < count; ++k) {
        if (!takesPart[k]) continue;
        participants.push_back(objects[k]);
        chosen.push_back(solution[k]);
    }
    participants.push_back(nullptr);
    double const eTotal = accumulatedEnergy + static_cast<double>(constant);
    double const verified = ComputeCollision(participants.data(), selfEnergy, pairLookup, chosen.data());
    double const e_delta = eTotal - verified;
    double const max_delta =
        std::max(std::max(decompositionError, 0.01) * 1.02, std::fabs(verified) * 0.00001);
    ORV_ASSERT_AS(std::fabs(e_delta) <= max_delta, "fabs(e_delta) <= max_delta", "Vumi",
                  "Verification of a global energy failed: eTotal = "
                      << eTotal << ", explicitly_verified_eTotal = " << verified << ",\n e_delta = " << e_delta
                      << ", max_delta = " << max_delta << "\n");
    if (std::fabs(e_delta) > 0.02) {
        orv::Color::Scope colour(orv::kWarningColor);
        orv::get_printf_ptr()(
            "\nWarning: Cumulative energy mismatch (perhaps due to edge decompositions) = %.4f\n", e_delta);
    }
    return static_cast<float>(verified);
}

}  // namespace Vumi
