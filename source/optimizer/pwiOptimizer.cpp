/*
 * Reduces a pairwise energy problem until it splits into small clusters, then has each solved
 * exactly over a tree decomposition. ProcessSubgraph drives it: DEE shrinks the vertex set, the
 * rest is split into clusters, and SolveCluster either solves one or refuses it, in which case
 * that cluster alone goes round again with a doubled threshold. Energy moves but is not lost:
 * folding and edge removal push pair energies into isomer self energies, and fixing a vertex moves
 * its self energy into accumulatedEnergy. The per-vertex flags, list versions and kept edges are
 * shared between DEE and RemoveRedundantEdges and are filled only while DEE runs.
 */
#include "pwiOptimizer.h"

#include "AvailableMemory.h"
#include "Clusters.h"
#include "CmnDef.h"
#include "StopWatch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::Graphs {

namespace {

// Product of the isomer counts of the set's vertices (1 for an empty set).
template <typename Set>
double KeyCount(Set const& set) {
    // The product is kept as a double because it can exceed the range of an integer; callers need
    // only its size, not its exact value.
    double keys = 1;
    for (InteractionGraph::Vertex const* v : set) keys *= static_cast<double>(v->iSet.size());
    return keys;
}

// Start value for minima and, negated, for maxima. An energy that is not below it is never picked
// as a best one.
constexpr double kNoEnergy = 1e300;

// A table of pair energies that are not finite would make every later sum meaningless.
double CheckedPairEnergy(InteractionGraph::Arc const& arc, std::uint16_t a, std::uint16_t b) {
    double const energy = arc.PairwiseEnergy(a, b);
    ORV_ASSERT(std::isfinite(energy), "pwiOptimizer", "Pair energy is not a finite number");
    return energy;
}

}  // namespace

void PairwiseInteractionsOptimizer::lgPrint(double x, char const* format) {
    // Rounding down, also for negative x, keeps the mantissa at 1 or more and below 10. For x =
    // 3.5 the exponent is 3 and the mantissa 10^0.5, so "%g" gives 3.16228e+3; for x = -1.3 the
    // exponent is -2 and the mantissa about 5.01.
    int const exponent = static_cast<int>(std::floor(x));
    auto const print = get_printf_ptr();
    print(format, std::pow(10.0, x - exponent));
    if (exponent > 0) print("e+%i", exponent);
    if (exponent < 0) print("e-%i", -exponent);
}

// Weighs each candidate by the product of the isomer counts of the vertices it shares with the
// child, which is the number of keys the child's tables would need under it. Sharing vertices with
// 3 and 4 isomers weighs 12, so a candidate sharing a single vertex with 5 wins. Sharing nothing
// weighs 1, and on a tie the earlier candidate stays.
unsigned PairwiseInteractionsOptimizer::TreeDecTraits::Select(node_base const* child,
                                                              node_base const* const* possible_parents) {
    unsigned chosen = 0;
    double best = 1e100;
    for (unsigned i = 0; possible_parents[i] != nullptr; ++i) {
        double weight = 1;
        for (InteractionGraph::Vertex const* v : child->vSet)
            if (possible_parents[i]->vSet.contains(v)) weight *= static_cast<double>(v->iSet.size());
        if (weight < best) {
            best = weight;
            chosen = i;
        }
    }
    if (chosen != 0) get_printf_ptr()("\nKey was reduced\n");
    return chosen;
}

bool PairwiseInteractionsOptimizer::TreeDecTraits::TablesOverflow(double keys, double availableMemory) {
    // The fixed cap is 1500 MiB, which at 16 bytes per key allows 98,304,000 keys however much
    // memory is available.
    double const limit = std::min(0.95 * availableMemory, 1572864000.0);
    return 16 * keys > limit;
}

bool PairwiseInteractionsOptimizer::TreeDecTraits::IntersectionIsOverflowed(node_base const* node) {
    auto const* const tree_node = static_cast<TreeNode const*>(node);
    // The children's keys are added to the node's own because their finished tables must exist
    // while this node's tables are being filled.
    double keys = KeyCount(tree_node->intersection);
    for (std::size_t i = tree_node->inVertex.size(); i-- > 0;) keys += KeyCount(tree_node->inVertex[i]->intersection);
    return TablesOverflow(keys, static_cast<double>(Utilities::GetAvailableMemory()));
}

}  // namespace orv::Graphs

namespace orv::Graphs {

std::uint32_t PairwiseInteractionsOptimizer::RemoveIsolated(VertexSet& set, std::uint32_t* fixed) {
    std::uint32_t removed = 0;
    // Counting down keeps the index below the set's size while members leave it.
    for (std::uint32_t i = set.size(); i-- > 0;) {
        Vertex* const v = set[i];
        if (v->OutDegree() != 0) continue;
        IsomerInfo const* chosen = nullptr;
        double best = kNoEnergy;
        for (std::size_t k = v->iSet.size(); k-- > 0;) {
            // The strict comparison over a falling index means that, among equal energies, the
            // isomer with the highest index is chosen.
            if (v->iSet[k].energy < best) {
                best = v->iSet[k].energy;
                chosen = &v->iSet[k];
            }
        }
        ORV_ASSERT(chosen != nullptr, "pwiOptimizer", "No isomer with a finite energy was found");
        // This must precede RemoveVertex, since `chosen` points into the vertex's own isomer list.
        accumulatedEnergy += v->FixSolution(*chosen);
        // Counts the whole list, the chosen isomer included, so fixing a vertex always gives DEE a
        // non-zero change and therefore another round.
        if (fixed != nullptr) *fixed += static_cast<std::uint32_t>(v->iSet.size());
        set.remove(v);
        graph->RemoveVertex(v);
        ++removed;
    }
    return removed;
}

// Removes every isomer r of v for which some other isomer t is better whatever the
// neighbours choose: E(t) - E(r) + sum over arcs of max_q [e(t, q) - e(r, q)] < 0.
// Whether r is eliminated does not depend on the order in which the competitors are
// tried, so the likeliest ones, of low energy, come first.
void PairwiseInteractionsOptimizer::Goldstein(Vertex* v) {
    auto& isomers = v->iSet;
    if (isomers.size() < 2) return;
    // The pair energies of every isomer of v with every isomer of each neighbour, read
    // once instead of once per pair of compared isomers; `row` follows the isomers as
    // eliminated ones are replaced by the last.
    std::uint32_t const arcs = v->OutDegree();
    // Prefix sums giving each arc its own block in one flat array. With 3 isomers in v and
    // neighbours of 4 and 2 isomers the starts are 0, 12 and 18. Inside a block, the cell of
    // isomer i and neighbour isomer q lies at i * columns + q.
    std::vector<std::size_t> arcStart(arcs + 1, 0);
    for (std::uint32_t k = 0; k < arcs; ++k)
        arcStart[k + 1] = arcStart[k] + isomers.size() * v->OutArc(k).target->iSet.size();
    std::vector<double> energies(arcStart[arcs]);
    // Per isomer and arc the least and the largest pair energy: max_q [e(t, q) - e(r, q)]
    // is at least the larger of least(t) - least(r) and largest(t) - largest(r).
    std::vector<double> least(isomers.size() * arcs);
    std::vector<double> largest(isomers.size() * arcs);
    double magnitude = 0;
    for (IsomerInfo const& own : isomers) magnitude = std::max(magnitude, std::fabs(own.energy));
    // Doubled because a difference of two energies can be twice as large as the larger of them;
    // the arcs' share is doubled below for the same reason.
    magnitude *= 2;
    for (std::uint32_t k = 0; k < arcs; ++k) {
        InteractionGraph::Arc const& arc = v->OutArc(k);
        double* cell = energies.data() + arcStart[k];
        double arcMagnitude = 0;
        for (std::size_t i = 0; i < isomers.size(); ++i) {
            double low = kNoEnergy;
            double high = -kNoEnergy;
            for (IsomerInfo const& q : arc.target->iSet) {
                double const energy = arc.PairwiseEnergy(isomers[i].index, q.index);
                *cell++ = energy;
                low = std::min(low, energy);
                high = std::max(high, energy);
                arcMagnitude = std::max(arcMagnitude, std::fabs(energy));
            }
            least[i * arcs + k] = low;
            largest[i * arcs + k] = high;
        }
        magnitude += 2 * arcMagnitude;
    }
    // A competitor whose bound is this far above 0 cannot give a negative difference,
    // whatever the rounding of either sum; without a finite magnitude every competitor
    // is tried in full.
    double const margin = std::isfinite(magnitude) ? 1e-9 * magnitude : kNoEnergy;
    std::vector<std::size_t> row(isomers.size());
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = i;

    std::size_t r = 0;
    while (r < isomers.size()) {
        bool dead = false;
        double const* const rLeast = least.data() + row[r] * arcs;
        double const* const rLargest = largest.data() + row[r] * arcs;
        for (std::size_t t = 0; t < isomers.size() && !dead; ++t) {
            if (t == r) continue;
            double const* const tLeast = least.data() + row[t] * arcs;
            double const* const tLargest = largest.data() + row[t] * arcs;
            // A cheap lower bound on the full sum, built from two numbers per arc. If t's energies
            // on an arc span 1 to 5 and r's span 0 to 3, the arc adds max(1, 2) = 2; with a self
            // energy difference of -1 the bound is 1, so t cannot eliminate r and the loop over q
            // is skipped.
            double bound = isomers[t].energy - isomers[r].energy;
            for (std::uint32_t k = 0; k < arcs; ++k)
                bound += std::max(tLeast[k] - rLeast[k], tLargest[k] - rLargest[k]);
            if (bound >= margin) continue;
            double d = isomers[t].energy - isomers[r].energy;
            for (std::uint32_t k = 0; k < arcs; ++k) {
                std::size_t const columns = v->OutArc(k).target->iSet.size();
                double const* const tRow = energies.data() + arcStart[k] + row[t] * columns;
                double const* const rRow = energies.data() + arcStart[k] + row[r] * columns;
                // The neighbour is assumed to pick the isomer that suits t least compared with r.
                // Each arc is maximised on its own, so a negative total holds for every joint
                // choice of the neighbours.
                double worst = -kNoEnergy;
                for (std::size_t q = 0; q < columns; ++q) {
                    double const gain = tRow[q] - rRow[q];
                    if (gain > worst) worst = gain;
                }
                d += worst;
            }
            // Strictly below zero, so two isomers with identical energies do not eliminate each
            // other and both stay.
            dead = d < 0;
        }
        if (dead) {
            // The last isomer takes the free place and r does not advance, so the newcomer is
            // tested next. `row` has to make the same move or its energies would be read from the
            // wrong cells. At least one isomer survives, as a sole remaining one has no
            // competitor. The energy order may be disturbed, which affects only how soon a good
            // competitor is met.
            isomers[r] = isomers[isomers.size() - 1];
            isomers.resize(isomers.size() - 1);
            row[r] = row.back();
            row.pop_back();
        } else {
            ++r;
        }
    }
}

// A vertex left with one isomer passes its pair energies to its neighbours' isomers
// and loses its arcs.
void PairwiseInteractionsOptimizer::Fold(Vertex* v) {
    // The isomer's own self energy is not handed on here; it is counted once, when RemoveIsolated
    // later fixes the now arc-less vertex.
    IsomerInfo const& single = v->iSet[0];
    for (std::uint32_t k = 0; k < v->OutDegree(); ++k) {
        InteractionGraph::Arc const& arc = v->OutArc(k);
        for (IsomerInfo& q : arc.target->iSet) q.energy += arc.PairwiseEnergy(single.index, q.index);
    }
    v->DeleteAllArcs();
}

void PairwiseInteractionsOptimizer::MarkNeighbours(Vertex const* v) {
    for (std::uint32_t k = 0; k < v->OutDegree(); ++k) changedVertices[v->OutArc(k).target->id] = 1;
}

void PairwiseInteractionsOptimizer::DEE(VertexSet& set, double threshold) {
    auto const print = get_printf_ptr();
    print("\n\nRunning Goldstein's DEE (version G)");
    print("\n:::::::::::::::::::::::::::::::::::\n");
    print("\nInitial number of residues - %i", static_cast<int>(set.size()));
    double const initialEnergy = accumulatedEnergy;
    std::uint32_t rotamers = 0;
    for (Vertex* v : set) {
        std::sort(v->iSet.begin(), v->iSet.end(), iiCmp);
        rotamers += static_cast<std::uint32_t>(v->iSet.size());
    }
    print("\nInitial number of rotamers - %i\n", static_cast<int>(rotamers));
    // Every flag starts set, so the first round examines each vertex of the set.
    changedVertices.assign(std::size_t{graph->IdRange()} + 1, 1);
    isomerListVersions.assign(std::size_t{graph->IdRange()} + 1, 0);
    keptEdges.clear();
    RemoveRedundantEdges(set, threshold);
    print("\n\tIsolated residues removed - %i ", static_cast<int>(RemoveIsolated(set, nullptr)));
    std::uint32_t changed = 0;
    int round = 1;
    do {
        print("\n\nround %i:", round++);
        std::uint32_t eliminated = 0;
        for (std::uint32_t i = 0; i < set.size(); ++i) {
            Vertex* const v = set[i];
            std::size_t const before = v->iSet.size();
            if (changedVertices[v->id] != 0) {
                // Cleared before the pass, so that a mark set later, by a neighbour or by an edge
                // removal, brings the vertex back in the next visit.
                changedVertices[v->id] = 0;
                Goldstein(v);
                if (v->iSet.size() != before) {
                    MarkNeighbours(v);
                    // Only a shorter list raises the version. Changed self energies need not,
                    // because the test for redundant edges reads pair energies alone.
                    ++isomerListVersions[v->id];
                }
            }
            eliminated += static_cast<std::uint32_t>(before - v->iSet.size());
            if (v->iSet.size() == 1) {
                // Must come before Fold, which deletes the arcs this walks. The neighbours need a
                // new pass because Fold changes their self energies.
                MarkNeighbours(v);
                Fold(v);
            }
        }
        RemoveRedundantEdges(set, threshold);
        std::uint32_t fixed = 0;
        print("\n\tIsolated residues removed - %i ", static_cast<int>(RemoveIsolated(set, &fixed)));
        // Removed edges are not counted by themselves. Each further round requires that isomers or
        // vertices disappeared, so the loop ends.
        changed = eliminated + fixed;
        print("\n\tRotamers eliminated  -  %i", static_cast<int>(changed));
    } while (changed != 0);
    // Empty containers switch the tracking off. Kept edges must not outlive the call in any case,
    // since they were judged against this call's threshold and a later call may use a larger one.
    changedVertices.clear();
    isomerListVersions.clear();
    keptEdges.clear();
    for (Vertex const* v : set) {
        ORV_ASSERT_AS(v->OutDegree() == v->InDegree() && v->OutDegree(),
                      "v->OutDegree() == v->InDegree() && v->OutDegree()", "pwiOptimizer", "invalid DEE");
        ORV_ASSERT_AS(v->iSet.size() > 1, "v->iSet.size() > 1", "pwiOptimizer", "incomplete DEE");
    }
    print("\nEnergy accumulated during DEE = %g", accumulatedEnergy - initialEnergy);
}

void PairwiseInteractionsOptimizer::RemoveRedundantEdges(VertexSet& set, double threshold) {
    std::uint32_t removed = 0;
    // The pairs (a, b) with an arc a -> b, a before b in the set, in the order of the
    // set's pairs: per a, its arcs' targets that stand after it, by their place. Only
    // the pair itself deletes its arcs, so every listed arc still exists when its turn comes.
    std::vector<std::uint32_t> later;
    for (std::uint32_t ai = 0; ai < set.size(); ++ai) {
        Vertex* const a = set[ai];
        later.clear();
        for (std::uint32_t k = 0; k < a->OutDegree(); ++k) {
            // Arcs leaving the set are ignored, and of the two directions of an edge only the one
            // from the earlier member is taken, so each pair is handled once.
            std::uint16_t const place = set.PositionOf(a->OutArc(k).target);
            if (place != VertexSet::kAbsent && place > ai) later.push_back(place);
        }
        std::sort(later.begin(), later.end());
        for (std::uint32_t const bi : later) {
            Vertex* const b = set[bi];
            InteractionGraph::Arc const* const arc = a->ArcTo(b);
            ORV_ASSERT_AS(b->HasArcTo(a), "vu != NULL", "pwiOptimizer", "Assymetric edge detected");
            bool const tracked = !isomerListVersions.empty();
            // Packs both ids into one key: source 2 and target 5 give 2 * 65536 + 5 = 131077.
            std::uint32_t const edge = (std::uint32_t{a->id} << 16) | b->id;
            std::pair<std::uint32_t, std::uint32_t> versions{0, 0};
            if (tracked) {
                versions = {isomerListVersions[a->id], isomerListVersions[b->id]};
                auto const kept = keptEdges.find(edge);
                if (kept != keptEdges.end() && kept->second == versions) continue;
            }
            auto const m = static_cast<std::uint32_t>(a->iSet.size());
            auto const n = static_cast<std::uint32_t>(b->iSet.size());
            TrackedInlineList<double, 120> rows(m, m);
            TrackedInlineList<double, 120> columns(n, n);
            std::fill(rows.begin(), rows.end(), 0.0);
            std::fill(columns.begin(), columns.end(), 0.0);
            for (std::uint32_t i = 0; i < m; ++i)
                for (std::uint32_t j = 0; j < n; ++j) {
                    double const e = CheckedPairEnergy(*arc, a->iSet[i].index, b->iSet[j].index);
                    rows[i] += e;
                    columns[j] += e;
                }
            // Turns the sums into means: rows[i] averages over b's isomers, columns[j] over a's.
            for (double& r : rows) r *= 1.0 / n;
            for (double& c : columns) c *= 1.0 / m;
            double highest = -kNoEnergy;
            double lowest = kNoEnergy;
            for (std::uint32_t i = 0; i < m; ++i)
                for (std::uint32_t j = 0; j < n; ++j) {
                    // For a table that is exactly a row term plus a column term, this residual is
                    // the same in every cell. The table 1 2 / 3 4 has row means 1.5 and 3.5 and
                    // column means 2 and 3, so each residual is -2.5 and the range is 0.
                    double const residual =
                        arc->PairwiseEnergy(a->iSet[i].index, b->iSet[j].index) - rows[i] - columns[j];
                    highest = std::max(highest, residual);
                    lowest = std::min(lowest, residual);
                }
            double const range = highest - lowest;
            // An edge goes only when its range is strictly below the threshold, so a threshold of
            // 0 keeps even exactly additive edges.
            if (threshold <= range) {
                if (tracked) keptEdges[edge] = versions;
                continue;
            }
            // The row means and the column means both average to the mean of the whole table, so
            // the shorter list is enough.
            double sum = 0;
            if (m < n) {
                for (double r : rows) sum += r;
            } else {
                for (double c : columns) sum += c;
            }
            // Row mean plus column mean counts the table's mean once too often, so each end gives
            // back half of it. For 1 2 / 3 4 the half is 1.25: a's isomers gain 0.25 and 2.25, b's
            // gain 0.75 and 1.75, and their sums restore 1, 2, 3 and 4.
            double const half = 0.5 * (1.0 / std::min(m, n)) * sum;
            for (std::uint32_t i = 0; i < m; ++i) a->iSet[i].energy += rows[i] - half;
            for (std::uint32_t j = 0; j < n; ++j) b->iSet[j].energy += columns[j] - half;
            // Both ends have new self energies and one arc less, so an elimination that failed
            // before may now succeed.
            if (!changedVertices.empty()) changedVertices[a->id] = changedVertices[b->id] = 1;
            a->delete_arc_to(b, b->id);
            b->delete_arc_to(a, a->id);
            ++removed;
            // Apart from rounding, no cell is misstated by more than its table's range, so this
            // sum bounds how far the removed edges can shift the energy of any solution.
            decompositionError += range;
        }
    }
    get_printf_ptr()("\n\t%i redundant edges eliminated\n", static_cast<int>(removed));
    ORV_ASSERT_AS(graph->isSymmetric(), "iGraph.isSymmetric()", "pwiOptimizer",
                  "Asymmetricity found in the interaction graph");
}

bool PairwiseInteractionsOptimizer::SolveCluster(VertexSet& cluster, int& counter) {
    auto const print = get_printf_ptr();
    // Declared before the tree, which is given a pointer to it, so it is destroyed after the tree.
    TreeDecTraits traits;
    TreeDec tree(cluster, &traits);
    std::uint32_t largestBag = 0;
    double bagSum = 0;
    std::uint32_t maxDegree = 0;
    for (std::uint32_t p = 0; p < tree.VertexCount(); ++p) {
        TreeNode const* const node = tree.VertexAt(p);
        largestBag = std::max(largestBag, node->vSet.size());
        bagSum += node->vSet.size();
        maxDegree = std::max(maxDegree, node->InDegree() + node->OutDegree());
    }
    auto const width = static_cast<std::uint16_t>(largestBag - 1);
    print("\nTree-decomposition has been built. Width+1 = %u\n", static_cast<unsigned>(width));
    // Above 40 the tree is not prepared at all. DEE leaves at least two isomers per vertex, so
    // 2^width combinations, with 0.30103 as log10(2), is a low estimate; at 41 it is already about
    // 12.3 and the cluster is refused.
    double const estimate = width <= 40 ? PrepareTree(tree) : width * 0.30103;
    // Accepts fewer than 10^8 combinations. The negated form also turns away NaN and the -100 that
    // PrepareTree returns for a list that is too long. Nothing has been fixed or added to the
    // energy yet, so the caller can reduce the cluster and try again.
    if (!(estimate >= 0 && estimate < 8)) return false;
    print("\nTotal combinations to search = ");
    {
        Color::Scope colour(165);
        lgPrint(estimate, "%g");
    }
    {
        Color::Scope colour(35);
        for (std::uint32_t p = tree.VertexCount(); p-- > 0;) {
            TreeNode const* const node = tree.VertexAt(p);
            print("\n%4i", static_cast<int>(node->position));
            if (TreeNode const* const parent = TreeDec::Parent(node))
                print("( %3i )", static_cast<int>(parent->position));
            else
                print("       ");
            print(" : ");
            for (Vertex const* v : node->intersection) print(" %3i", static_cast<int>(v->id));
            print("  -> ");
            for (Vertex const* v : node->exclusion) print(" %3i", static_cast<int>(v->id));
        }
    }
    double const averageBag = tree.VertexCount() == 0 ? 0 : bagSum / tree.VertexCount();
    print("\n\nArtPts = %2i\tMaxDegree = %2i\tMaxBag = %2i\tAvgBag = %g\n",
          static_cast<int>(tree.ArticulationCount()), static_cast<int>(maxDegree), static_cast<int>(width),
          averageBag);
    // Relies on PrepareTree having run, which holds because the larger widths were refused above.
    double const energy = ProcessTree(tree);
    ++counter;
    print("\nEnergy of this cluster = ");
    {
        Color::Scope colour(165);
        print("%g\n", energy);
    }
    accumulatedEnergy += energy;
    return true;
}

void PairwiseInteractionsOptimizer::ProcessSubgraph(VertexSet& set, int& counter, double threshold) {
    auto const print = get_printf_ptr();
    {
        Utilities::StopWatchC watch;
        // Has to finish before the split, because removed edges and vertices are what break the
        // set into separate clusters.
        DEE(set, threshold);
        Utilities::PrintStopWatch(watch, "DEE");
    }
    ClustersList clusters(set);
    for (std::uint32_t c = 0; c < clusters.size(); ++c) {
        VertexSet& cluster = clusters[c];
        {
            Color::Scope colour(161);
            print("\n\nProcessing cluster of %i vertices\n", static_cast<int>(cluster.size()));
        }
        if (SolveCluster(cluster, counter)) continue;
        // A larger threshold lets DEE remove more edges, at the price of a larger
        // decompositionError. Starting from 0.5, a stubborn cluster is tried with 1, then 2. The
        // threshold must be positive for doubling to raise it.
        double const doubled = 2 * threshold;
        ORV_ASSERT(std::isfinite(doubled), "pwiOptimizer", "Edge decomposition threshold is no longer finite");
        {
            Color::Scope colour(163);
            print("\nWarning! Edge decomposition thresold has been increased to %g\n"
                  "in order to make the task solvable",
                  doubled);
        }
        // Only this cluster gets the larger threshold; its siblings keep the current one. The
        // smaller set may split again, and each part solved adds to the same counter.
        ProcessSubgraph(cluster, counter, doubled);
    }
}

}  // namespace orv::Graphs
