// Pair energies of the whole workspace: every pair of objects is examined once, from its
// later object, directly and through the crystal images of the later object. Cells are
// recomputed only where their rotamers changed; between persistent objects any change
// found is an error.
#include "Space.h"

#include "FlexibleSC.h"
#include "OrderedPairJobs.h"
#include "OverlappingBoxes.h"
#include "Residue.h"
#include "SymmetryClashes.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using Box = orv::kDOPs::Box;
using Calculator = Chemistry::Atom::PwEnergyCalculator;

bool BoxesDisjoint(Box const& a, Box const& b) { return !orv::kDOPs::Overlap(a, b); }

// A and B touch neither directly nor through an image: an edge left from an earlier
// update is removed when its table is empty and made inactive otherwise.
void DropUnusedEdge(TRotameric* A, TRotameric* B) {
    auto const ab = A->edges.find(B);
    if (ab == A->edges.end()) {
        ORV_ASSERT(B->edges.find(A) == B->edges.end(), kSpaceUnit,
                   "Integrity fault - redundant complimentary edge found");
        return;
    }
    auto const ba = B->edges.find(A);
    ORV_ASSERT(ba != B->edges.end(), kSpaceUnit, "Integrity fault - missing complimentary edge");
    ORV_ASSERT_AS(ab->second.e_tab.p == ba->second.e_tab.p, "ab->second.e_tab == ba->second.e_tab", kSpaceUnit,
                  "Integrity fault");
    if (ab->second.isEmpty()) {
        A->edges.erase(ab);
        if (A != B) B->edges.erase(A);
    } else {
        ab->second.active = false;
        ba->second.active = false;
    }
}

// Recomputes the edge of A and B in place; a change is an error unless one end changed.
bool UpdateEdge(EView* edge, TRotameric* A, TRotameric* B) {
    bool const changed = edge->UpdateValues(A, B, Calculator::Default);
    ORV_ASSERT_AS(changed ? A->isAltered() || B->isAltered() : true,
                  "changes_found ? A->isAltered() || B->isAltered() : true", kSpaceUnit,
                  "Edge ( " << A->IdString() << ", " << B->IdString()
                            << ") has been modified while it's ends are persistent");
    return changed;
}

// The bookkeeping of one object pair during one update: the edge, whether it changed,
// and the energies the images of A collect until they are added to the edge.
class Updater {
public:
    Updater() = default;
    Updater(Updater const&) = delete;
    Updater& operator=(Updater const&) = delete;
    ~Updater() { delete unmodified; }

    void Initialize(TRotameric* a, TRotameric* b, bool accumulate) {
        ORV_ASSERT_AS(real_edge == nullptr, "real_edge == NULL", kSpaceUnit, "Duplicated initialization");
        A = a;
        B = b;
        delete unmodified;
        unmodified = nullptr;
        real_edge = nullptr;
        changes_found = false;
        if (A == B) return;
        if (BoxesDisjoint(A->rBox.active, B->rBox.active)) return;
        real_edge = CreateInteractionEdge(A, B);
        if (accumulate) {
            unmodified = real_edge->Clone();
            unmodified->NillEnergies();
        }
        changes_found = UpdateEdge(real_edge, A, B);
    }

    void Accumulate(TRotameric* spClone) {
        ORV_ASSERT(spClone != B, kSpaceUnit, "Invalid arguments for accumulation");
        if (real_edge != nullptr && !changes_found) return;
        if (BoxesDisjoint(spClone->rBox.active, B->rBox.active)) return;
        if (real_edge != nullptr) {
            ORV_ASSERT_AS(unmodified != nullptr, "unmodified != NULL", kSpaceUnit, "Energy accumulation was not enabled");
            ORV_ASSERT_AS(unmodified->Accumulate(spClone, B, Calculator::Default) == changes_found,
                          "unmodified->Accumulate(spClone,B,Chemistry::Atom::PwEnergyCalculator::Default) == changes_found",
                          kSpaceUnit, "Data integrity fault");
            return;
        }
        ORV_ASSERT_AS(unmodified == nullptr, "unmodified == NULL", kSpaceUnit, "Logical error");
        if (!A->isAltered() && !B->isAltered()) {
            ORV_ASSERT_AS((real_edge = A->FindInteractionEdge(B)) != nullptr, "real_edge = A->FindInteractionEdge(B)",
                          kSpaceUnit, "Persistency violation for ( " << A->IdString() << ", " << B->IdString() << ")");
        } else {
            real_edge = CreateInteractionEdge(A, B);
        }
        unmodified = real_edge->Clone();
        unmodified->NillEnergies();
        changes_found = real_edge->UpdateValues(spClone, B, Calculator::Default);
        ORV_ASSERT_AS(changes_found ? A->isAltered() || B->isAltered() : true,
                      "changes_found ? A->isAltered() || B->isAltered() : true", kSpaceUnit,
                      "Persistency violation for ( " << A->IdString() << ", " << B->IdString() << ")");
    }

    // Whether this update created, found or collected anything for the pair; when not,
    // finalizing only has to deal with an edge the pair had before.
    bool Touched() const { return real_edge != nullptr || unmodified != nullptr; }

    void Finalize() {
        if (unmodified != nullptr) {
            ORV_ASSERT_AS(real_edge != nullptr, "real_edge != NULL", kSpaceUnit, "Data integrity fault");
            real_edge->Add(*unmodified);
        } else if (real_edge == nullptr && A != nullptr) {
            DropUnusedEdge(A, B);
        }
        delete unmodified;
        unmodified = nullptr;
        real_edge = nullptr;
        changes_found = false;
        A = B = nullptr;
    }

private:
    TRotameric* A = nullptr;
    TRotameric* B = nullptr;
    EView* unmodified = nullptr;
    EView* real_edge = nullptr;
    bool changes_found = false;
};

// How far the clone's active box sticks out of the flying box.
double Jut(Box const& flying, Box const& clone) { return workspace_detail::BoxJut(flying, clone); }

// For every object the earlier objects (itself included) that shared an edge with it, in
// either direction, when the update began. A pair is changed only in the step of its
// later object, so this stays exact for the pairs of each step.
std::vector<std::vector<std::uint32_t>> EarlierPartners(TRotameric* const* objects, std::uint32_t n) {
    std::unordered_map<TRotameric const*, std::uint32_t> index;
    index.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) index.emplace(objects[k], k);
    std::vector<std::vector<std::uint32_t>> partners(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        partners[k].push_back(k);
        for (auto const& [partner, view] : objects[k]->edges) {
            auto const found = index.find(partner);
            if (found == index.end() || found->second == k) continue;
            std::uint32_t const other = found->second;
            if (other < k)
                partners[k].push_back(other);
            else
                partners[other].push_back(k);
        }
    }
    return partners;
}

// Without crystal images pairs touch only directly. The edges are made and their energies
// computed on the worker threads in rounds in which each object has at most one pair (each
// object's pairs in a fixed order, whatever the number of threads), and the edges of pairs
// that no longer touch are dropped.
void UpdateDirectPairs(TRotameric* const* objects, std::uint32_t n,
                       std::vector<std::vector<std::uint32_t>> const& partners) {
    std::vector<Box const*> boxes(n);
    for (std::uint32_t i = 0; i < n; ++i) boxes[i] = &objects[i]->rBox.active;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> const touching = orv::kDOPs::OverlappingPairs(boxes);

    struct DirectPair {
        TRotameric* A;
        TRotameric* B;
        EView* edge;
    };
    std::vector<DirectPair> pairs;
    pairs.reserve(touching.size());
    OrderedPairJobs jobs(n);
    for (std::uint32_t const k : OrderedPairJobs::RoundOrder(touching, n)) {
        auto const [i, j] = touching[k];
        pairs.push_back({objects[i], objects[j], CreateInteractionEdge(objects[i], objects[j])});
        jobs.Add(i, j);
    }
    // Between persistent objects nothing is computed, only checked: not worth the threads.
    bool const anyAltered = std::any_of(objects, objects + n, [](TRotameric const* o) { return o->isAltered(); });
    jobs.Run(anyAltered ? OrderedPairJobs::Threads() : 1u, [&pairs](std::size_t k) {
        DirectPair const& pair = pairs[k];
        Chemistry::FlexibleSideChain::InteractionTally const tally;
        UpdateEdge(pair.edge, pair.A, pair.B);
    });
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t const j : partners[i])
            if (j == i || BoxesDisjoint(objects[i]->rBox.active, objects[j]->rBox.active))
                DropUnusedEdge(objects[i], objects[j]);
}

}  // namespace

void CConformationalSpace::UpdatePairwiseEnergies(MovementList const& movements) {
    RotamericList objects;
    std::uint32_t const n = GetRotamerics(objects, true);
    orv::rc_ptr<Updater, true> updaters;
    updaters.New(n);
    virtual_clashes_iterator<unsigned int> search(movements, n);
    std::uint32_t const interactions_before = Chemistry::FlexibleSideChain::subrotamer_ineractions_count;
    std::vector<std::vector<std::uint32_t>> const partners = EarlierPartners(objects.get(), n);
    std::vector<char> hadEdge(n, 0);

    if (movements.empty()) {
        UpdateDirectPairs(objects.get(), n, partners);
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            TRotameric* const A = objects[i];
            for (std::uint32_t j = 0; j <= i; ++j) updaters[j].Initialize(A, objects[j], !movements.empty());
            if (!movements.empty()) {
                search.box = A->rBox.active;
                search.reset();
                search.add_pinned_box_and_restart(A->rBox.active, i);
                std::unique_ptr<TRotameric> spClone;
                Box tightBox;
                Box const* tightening = nullptr;
                while (search.find_next_virtual(tightening) != nullptr) {
                    unsigned int const j = search.payload();
                    ORV_ASSERT(j <= i, kSpaceUnit, "Current object must not interect with clones of the forthcoming objectes");
                    tightening = nullptr;
                    if (search.moved) {
                        if (spClone == nullptr)
                            spClone.reset(A->CreateSpatialClone(search.forthcoming_move));
                        else
                            spClone->ShallowMove(search.forthcoming_move);
                        double const rBox_jut = Jut(search.box, spClone->rBox.active);
                        ORV_ASSERT(rBox_jut < 0.001, kSpaceUnit,
                                   "rBox of the clone juts out of the bounding box: rBox_jut = " << rBox_jut);
                        tightBox = spClone->rBox.active;
                        tightening = &tightBox;
                    }
                    ORV_ASSERT_AS(spClone != nullptr, "spClone != NULL", kSpaceUnit, "Spatial clone was not created in time");
                    updaters[j].Accumulate(spClone.get());
                }
            }
            // Pairs that neither had an edge nor touch now are left as they are.
            for (std::uint32_t j : partners[i]) hadEdge[j] = 1;
            for (std::uint32_t j = 0; j <= i; ++j)
                if (hadEdge[j] || updaters[j].Touched()) updaters[j].Finalize();
            for (std::uint32_t j : partners[i]) hadEdge[j] = 0;
        }
    }

    orv::Color::Scope colour(158);
    orv::get_printf_ptr()("\n\nTotal number of subrotamer interactions = %u\n",
                          Chemistry::FlexibleSideChain::subrotamer_ineractions_count - interactions_before);
}
