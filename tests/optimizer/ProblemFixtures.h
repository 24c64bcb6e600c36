// Optimizer problems given through the call protocol: objects with states (active or
// not) and self energies, pair tables looked up by object pair, and a brute-force
// reference for small problems.
#pragma once

#include "Vumi.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace optimizer_test {

struct Problem;

struct ProblemObject {
    Problem* problem;
    int position;
    std::vector<float> self;    // one per state
    std::vector<bool> active;  // one per state
};

// Energies of the pair (a, b): table[x][y] for state x of a and y of b.
struct PairTable {
    std::vector<std::vector<float>> table;
    Problem const* problem;
};

struct Problem {
    std::vector<std::unique_ptr<ProblemObject>> objects;
    std::map<std::pair<int, int>, PairTable> pairs;  // both directions stored
    // Called on every self-energy request; may change the answer (protocol tests).
    std::function<signed char(ProblemObject const&, unsigned short, signed char)> selfHook;
    // Called on every pair-energy request before the table is read.
    std::function<void()> pairHook;

    ProblemObject& Add(std::vector<float> self, std::vector<bool> active = {}) {
        if (active.empty()) active.assign(self.size(), true);
        objects.push_back(std::make_unique<ProblemObject>(
            ProblemObject{this, static_cast<int>(objects.size()), std::move(self), std::move(active)}));
        return *objects.back();
    }
    // Sets the table of (a, b) and its mirror for (b, a).
    void Pair(int a, int b, std::vector<std::vector<float>> table) {
        std::vector<std::vector<float>> mirror(table.empty() ? 0 : table[0].size(),
                                               std::vector<float>(table.size()));
        for (std::size_t x = 0; x < table.size(); ++x)
            for (std::size_t y = 0; y < table[x].size(); ++y) mirror[y][x] = table[x][y];
        pairs[{a, b}] = {table, this};
        if (a != b) pairs[{b, a}] = {mirror, this};
    }

    std::vector<void*> List() const {
        std::vector<void*> list;
        for (auto const& object : objects) list.push_back(object.get());
        list.push_back(nullptr);
        return list;
    }

    static signed char SelfEnergy(void const* object, unsigned short index, float* energy) {
        auto const& o = *static_cast<ProblemObject const*>(object);
        signed char status = 0;
        if (index < o.self.size()) status = o.active[index] ? 1 : -1;
        if (o.problem->selfHook) status = o.problem->selfHook(o, index, status);
        if (status > 0 && energy != nullptr) *energy = o.self[index];
        return status;
    }
    static float PairEnergy(void const* data, unsigned short a, unsigned short b) {
        auto const& table = *static_cast<PairTable const*>(data);
        if (table.problem->pairHook) table.problem->pairHook();
        return table.table[a][b];
    }
    static Vumi::PairEnergyFn Lookup(void const* a, void const* b, void const** data) {
        auto const& oa = *static_cast<ProblemObject const*>(a);
        auto const& ob = *static_cast<ProblemObject const*>(b);
        auto const found = oa.problem->pairs.find({oa.position, ob.position});
        if (found == oa.problem->pairs.end()) return nullptr;
        *data = &found->second;
        return &PairEnergy;
    }

    // Total energy by the protocol's definition (objects without active states skipped).
    double Energy(std::vector<unsigned short> const& s) const {
        double total = 0;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (!HasActive(i)) continue;
            total += objects[i]->self[s[i]];
            for (std::size_t j = 0; j <= i; ++j) {
                if (!HasActive(j)) continue;
                auto const found = pairs.find({static_cast<int>(i), static_cast<int>(j)});
                if (found != pairs.end()) total += found->second.table[s[i]][s[j]];
            }
        }
        return total;
    }
    bool HasActive(std::size_t i) const {
        for (bool a : objects[i]->active)
            if (a) return true;
        return false;
    }

    // The lowest total energy over all combinations of active states.
    double BruteForceMinimum() const {
        std::vector<unsigned short> s(objects.size(), 0);
        std::vector<std::vector<unsigned short>> choices(objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            for (unsigned short x = 0; x < objects[i]->active.size(); ++x)
                if (objects[i]->active[x]) choices[i].push_back(x);
            if (choices[i].empty()) choices[i].push_back(0);
        }
        std::vector<std::size_t> digit(objects.size(), 0);
        double best = std::numeric_limits<double>::infinity();
        for (;;) {
            for (std::size_t i = 0; i < objects.size(); ++i) s[i] = choices[i][digit[i]];
            best = std::min(best, Energy(s));
            std::size_t k = 0;
            while (k < objects.size() && ++digit[k] == choices[k].size()) digit[k++] = 0;
            if (k == objects.size()) return best;
        }
    }
};

}  // namespace optimizer_test
