// Dynamic programming over a tree decomposition: preparing the nodes, filling one
// node's tables, deciding the root and passing the choice down the tree.
#include "pwiOptimizer.h"

#include "CmnDef.h"
#include "StopWatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orv::Graphs {

namespace {

using Optimizer = PairwiseInteractionsOptimizer;
using TreeNode = Optimizer::TreeNode;
using Vertex = InteractionGraph::Vertex;
using Arc = InteractionGraph::Arc;

constexpr std::uint32_t kMaxListLength = 100;
constexpr double kNoEnergy = 1e300;
// Exclusion searches from this many combinations per key are pruned by lower bounds.
constexpr double kBoundedSearch = 1e4;
// The pruning margin per unit of the largest magnitude a node energy's terms can sum to:
// far above the rounding of sums of at most a few hundred terms.
constexpr double kBoundMargin = 1e-9;

// Splits a linear index into digits, taking the place of largest stride first.
void Decode(std::int64_t index, std::uint16_t* digits, std::uint16_t const* radices, std::uint32_t count) {
    std::vector<std::int64_t> strides(count + 1, 1);
    for (std::uint32_t k = 0; k < count; ++k) strides[k + 1] = strides[k] * radices[k];
    for (std::uint32_t k = count; k-- > 0;) {
        digits[k] = static_cast<std::uint16_t>(index / strides[k]);
        index -= digits[k] * strides[k];
    }
}

// The energy of one node for the selected isomers of its exclusion (digits 0..ne-1)
// and intersection (digits ne..), and the keys its children's tables are read at.
class NodeEvaluator {
public:
    explicit NodeEvaluator(TreeNode const* node)
        : exclusionCount_(static_cast<std::uint32_t>(node->exclusion.size())),
          digits_(exclusionCount_ + node->intersection.size(), 0),
          radices_(digits_.size(), 1) {
        std::vector<Vertex*> members(node->exclusion.begin(), node->exclusion.end());
        members.insert(members.end(), node->intersection.begin(), node->intersection.end());
        for (std::size_t d = 0; d < members.size(); ++d) {
            vertices_.push_back(members[d]);
            radices_[d] = static_cast<std::uint16_t>(members[d]->iSet.size());
        }
        for (std::uint32_t k = 0; k < exclusionCount_; ++k) {
            Vertex const* const v = members[k];
            for (std::uint32_t other = 0; other < members.size(); ++other) {
                if (other == k) continue;
                if (other > k && other < exclusionCount_) continue;  // counted at the later vertex
                if (Arc const* arc = v->ArcTo(members[other])) terms_.push_back({arc, k, other});
            }
            termEnd_.push_back(terms_.size());
        }
        termBegin_.assign(exclusionCount_, 0);
        for (std::uint32_t k = 1; k < exclusionCount_; ++k) termBegin_[k] = termEnd_[k - 1];
        exclusionStrides_.assign(exclusionCount_, 1);
        for (std::uint32_t k = 1; k < exclusionCount_; ++k)
            exclusionStrides_[k] = exclusionStrides_[k - 1] * radices_[k - 1];
        partial_.assign(exclusionCount_ + 1, 0.0);
        prefixIndex_.assign(exclusionCount_ + 1, 0);
        for (std::size_t c = node->inVertex.size(); c-- > 0;) {
            TreeNode const* const child = node->inVertex[c];
            ChildTerm term{child, {}, {}, {}};
            std::int64_t stride = 1;
            for (Vertex const* v : child->intersection) {
                auto const place = static_cast<std::uint32_t>(std::find(members.begin(), members.end(), v) - members.begin());
                term.places.push_back({place, stride});
                (place < exclusionCount_ ? term.exclusionPlaces : term.keyPlaces).push_back({place, stride});
                stride *= static_cast<std::int64_t>(v->iSet.size());
            }
            children_.push_back(std::move(term));
        }
        childStrides_.assign(std::size_t{exclusionCount_} * children_.size(), 0);
        childPrefix_.assign((std::size_t{exclusionCount_} + 1) * children_.size(), 0);
        for (std::size_t c = 0; c < children_.size(); ++c)
            for (auto const& [place, stride] : children_[c].exclusionPlaces)
                childStrides_[place * children_.size() + c] = stride;
        keyStrides_.assign(std::size_t{KeyCount()} * children_.size(), 0);
        for (std::size_t c = 0; c < children_.size(); ++c)
            for (auto const& [place, stride] : children_[c].keyPlaces)
                keyStrides_[(place - exclusionCount_) * children_.size() + c] = stride;
    }

    std::uint16_t* ExclusionDigits() { return digits_.data(); }
    std::uint16_t* KeyDigits() { return digits_.data() + exclusionCount_; }
    std::uint16_t const* ExclusionRadices() const { return radices_.data(); }
    std::uint16_t const* KeyRadices() const { return radices_.data() + exclusionCount_; }
    std::uint32_t ExclusionCount() const { return exclusionCount_; }
    std::uint32_t KeyCount() const { return static_cast<std::uint32_t>(digits_.size()) - exclusionCount_; }
    std::size_t ChildCount() const { return children_.size(); }
    // Children from the last entry of the node's child list to the first.
    TreeNode* Child(std::size_t c) const { return const_cast<TreeNode*>(children_[c].node); }

    IsomerInfo const& Selected(std::uint32_t d) const { return vertices_[d]->iSet[digits_[d]]; }

    // The key of child c for the current digits.
    std::int64_t ChildKey(std::size_t c) const {
        std::int64_t key = 0;
        for (auto const& [place, stride] : children_[c].places) key += digits_[place] * stride;
        return key;
    }

    // Copies the isomer energies and the pair energies of every term into flat tables,
    // so that the enumeration reads them by digit instead of calling the arcs.
    void PrepareTables() {
        std::vector<std::size_t> selfStart(exclusionCount_ + 1, 0);
        for (std::uint32_t k = 0; k < exclusionCount_; ++k) selfStart[k + 1] = selfStart[k] + radices_[k];
        std::vector<std::size_t> pairStart(terms_.size() + 1, 0);
        for (std::size_t t = 0; t < terms_.size(); ++t)
            pairStart[t + 1] = pairStart[t] + std::size_t{radices_[terms_[t].vertex]} * radices_[terms_[t].other];
        selfTable_.resize(selfStart.back());
        pairTable_.resize(pairStart.back());
        for (std::uint32_t k = 0; k < exclusionCount_; ++k) {
            TrackedList<IsomerInfo> const& isomers = vertices_[k]->iSet;
            for (std::uint16_t i = 0; i < radices_[k]; ++i) selfTable_[selfStart[k] + i] = isomers[i].energy;
        }
        for (std::size_t t = 0; t < terms_.size(); ++t) {
            PairTerm& term = terms_[t];
            TrackedList<IsomerInfo> const& own = vertices_[term.vertex]->iSet;
            TrackedList<IsomerInfo> const& other = vertices_[term.other]->iSet;
            std::uint16_t const columns = radices_[term.other];
            double* const cells = pairTable_.data() + pairStart[t];
            for (std::uint16_t i = 0; i < radices_[term.vertex]; ++i)
                for (std::uint16_t j = 0; j < columns; ++j)
                    cells[std::size_t{i} * columns + j] = term.arc->PairwiseEnergy(own[i].index, other[j].index);
            term.cells = cells;
            term.columns = columns;
        }
        selfRows_.resize(exclusionCount_);
        for (std::uint32_t k = 0; k < exclusionCount_; ++k) selfRows_[k] = selfTable_.data() + selfStart[k];
        for (ChildTerm& child : children_) child.table = child.node->minTable->data;
        if (exclusionCount_ > 0) {
            // The last exclusion vertex's pair terms again, one column of its isomers per
            // isomer of the other vertex.
            std::uint32_t const last = exclusionCount_ - 1;
            std::size_t const count = radices_[last];
            lastCells_.resize(pairStart[termEnd_[last]] - pairStart[termBegin_[last]]);
            lastColumns_.resize(termEnd_[last] - termBegin_[last]);
            for (std::size_t t = termBegin_[last]; t < termEnd_[last]; ++t) {
                PairTerm const& term = terms_[t];
                double* const columns = lastCells_.data() + (pairStart[t] - pairStart[termBegin_[last]]);
                for (std::size_t i = 0; i < count; ++i)
                    for (std::size_t j = 0; j < term.columns; ++j) columns[j * count + i] = term.cells[i * term.columns + j];
                lastColumns_[t - termBegin_[last]] = columns;
            }
            energies_.resize(count);
        }
        PrepareBounds();
    }

    // Steps the key digits (first digit fastest) and the children's keys with them;
    // false once the digits wrap to all zeros.
    bool NextKey() {
        std::uint16_t* const key = KeyDigits();
        std::uint16_t const* const radices = KeyRadices();
        std::size_t const childCount = children_.size();
        for (std::uint32_t j = 0; j < KeyCount(); ++j) {
            std::int64_t const* const strides = keyStrides_.data() + j * childCount;
            if (++key[j] < radices[j]) {
                for (std::size_t c = 0; c < childCount; ++c) children_[c].keyPart += strides[c];
                return true;
            }
            key[j] = 0;
            for (std::size_t c = 0; c < childCount; ++c) children_[c].keyPart -= (radices[j] - 1) * strides[c];
        }
        return false;
    }

    // Enumerates the exclusion combinations for the current key; returns the lowest
    // energy and the linear index (first digit fastest) of the first combination
    // reaching it (-1 for none below 1e300). Needs PrepareTables.
    //
    // The combinations are walked depth first, the first exclusion vertex outermost, so
    // that the running sum up to a vertex is computed once for all combinations that
    // share the digits before it. Every combination's energy is still summed in the same
    // order (per exclusion vertex its energy and its pair terms, then the children's
    // minima), so it is the same number; of equal lowest energies the one of the lowest
    // linear index wins, as in an enumeration in index order.
    std::pair<double, std::int64_t> BestCombination() {
        std::fill_n(ExclusionDigits(), exclusionCount_, 0);
        std::size_t const childCount = children_.size();
        for (std::size_t c = 0; c < childCount; ++c) childPrefix_[c] = children_[c].keyPart;
        Best best;
        if (exclusionCount_ == 0) {
            best.Offer(AddChildren(0), 0);
            return {best.energy, best.index};
        }
        std::uint16_t* const digits = digits_.data();
        std::uint32_t const last = exclusionCount_ - 1;
        if (bounded_) StartBounds();
        std::uint32_t k = 0;
        for (;;) {
            // Running sums, linear indices and children's keys down to the vertex before
            // the last one; a prefix whose energy bound lies above the best energy found
            // is left at once.
            bool pruned = false;
            for (; k < last; ++k) {
                partial_[k + 1] = AddVertex(partial_[k], k);
                prefixIndex_[k + 1] = prefixIndex_[k] + digits[k] * exclusionStrides_[k];
                std::int64_t const* const strides = childStrides_.data() + k * childCount;
                std::int64_t const* const from = childPrefix_.data() + k * childCount;
                std::int64_t* const to = childPrefix_.data() + (k + 1) * childCount;
                for (std::size_t c = 0; c < childCount; ++c) to[c] = from[c] + digits[k] * strides[c];
                if (bounded_ && partial_[k + 1] + DescendBounds(k) > best.energy + margin_) {
                    pruned = true;
                    ++k;
                    break;
                }
            }
            if (!pruned) OfferLastVertex(best, partial_[last], prefixIndex_[last]);
            // Steps the outer digits, the deepest first.
            while (k > 0) {
                --k;
                if (++digits[k] < radices_[k]) break;
                digits[k] = 0;
                if (k == 0) return {best.energy, best.index};
            }
            if (last == 0) return {best.energy, best.index};
        }
    }

    // Fixes every exclusion vertex to its selected isomer.
    void FixExclusion() const {
        for (std::uint32_t k = 0; k < exclusionCount_; ++k) vertices_[k]->FixSolution(Selected(k));
    }

private:
    // The lowest energy offered and the lowest linear index that reaches it.
    struct Best {
        double energy = kNoEnergy;
        std::int64_t index = -1;
        void Offer(double candidate, std::int64_t at) {
            if (candidate < energy || (candidate == energy && index >= 0 && at < index)) {
                energy = candidate;
                index = at;
            }
        }
    };

    // Offers every isomer of the last exclusion vertex, the outer digits fixed. The
    // energies of all its isomers are summed side by side, each in the order of
    // AddVertex and then AddChildren, reading its pair terms column by column; the first
    // isomer of the lowest energy is offered, as offering them one by one would choose.
    void OfferLastVertex(Best& best, double base, std::int64_t baseIndex) {
        std::uint32_t const last = exclusionCount_ - 1;
        std::uint16_t const* const digits = digits_.data();
        std::size_t const count = radices_[last];
        double* const energies = energies_.data();
        double const* const self = selfRows_[last];
        for (std::size_t d = 0; d < count; ++d) energies[d] = base + self[d];
        // Two terms per pass, added one after the other.
        auto const column = [&](std::size_t t) {
            return lastColumns_[t - termBegin_[last]] + std::size_t{digits[terms_[t].other]} * count;
        };
        std::size_t t = termBegin_[last];
        for (; t + 1 < termEnd_[last]; t += 2) {
            double const* const first = column(t);
            double const* const second = column(t + 1);
            for (std::size_t d = 0; d < count; ++d) energies[d] = energies[d] + first[d] + second[d];
        }
        if (t < termEnd_[last]) {
            double const* const first = column(t);
            for (std::size_t d = 0; d < count; ++d) energies[d] += first[d];
        }
        std::size_t const childCount = children_.size();
        for (std::size_t c = 0; c < childCount; ++c) {
            double const* const table = children_[c].table + childPrefix_[last * childCount + c];
            std::int64_t const step = childStrides_[last * childCount + c];
            for (std::size_t d = 0; d < count; ++d) energies[d] += table[static_cast<std::int64_t>(d) * step];
        }
        // The first lowest energy, searched over the even and the odd isomers apart.
        std::size_t chosen = count;
        std::size_t chosenOdd = count;
        double lowest = kNoEnergy;
        double lowestOdd = kNoEnergy;
        std::size_t d = 0;
        for (; d + 1 < count; d += 2) {
            if (energies[d] < lowest) {
                lowest = energies[d];
                chosen = d;
            }
            if (energies[d + 1] < lowestOdd) {
                lowestOdd = energies[d + 1];
                chosenOdd = d + 1;
            }
        }
        if (d < count && energies[d] < lowest) {
            lowest = energies[d];
            chosen = d;
        }
        if (chosenOdd < count && (lowestOdd < lowest || (lowestOdd == lowest && chosenOdd < chosen))) {
            lowest = lowestOdd;
            chosen = chosenOdd;
        }
        if (chosen < count) best.Offer(lowest, baseIndex + static_cast<std::int64_t>(chosen) * exclusionStrides_[last]);
    }

    // Pruning of the exclusion search by lower bounds. For a prefix of fixed exclusion
    // digits, every later exclusion vertex adds at least the least, over its isomers, of
    // its energy, its pair terms with the key and the fixed vertices, and the row minima
    // of its pair terms with the free ones; every child adds at least its table's least
    // entry. A prefix is left only when its running sum plus these bounds exceeds the
    // best energy by a margin far above the rounding of any of the sums, so every
    // combination skipped has a computed energy above the best one: the result, ties
    // included, is that of the full enumeration.
    void PrepareBounds() {
        bounded_ = false;
        std::uint32_t const count = exclusionCount_;
        if (count < 2) return;
        double search = 1;
        for (std::uint32_t k = 0; k < count; ++k) search *= radices_[k];
        if (search < kBoundedSearch) return;
        double magnitude = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            double largest = 0;
            for (std::uint16_t d = 0; d < radices_[k]; ++d) largest = std::max(largest, std::fabs(selfRows_[k][d]));
            magnitude += largest;
        }
        for (PairTerm const& term : terms_) {
            double largest = 0;
            std::size_t const cells = std::size_t{radices_[term.vertex]} * term.columns;
            for (std::size_t c = 0; c < cells; ++c) largest = std::max(largest, std::fabs(term.cells[c]));
            magnitude += largest;
        }
        childLeast_ = 0;
        for (ChildTerm const& child : children_) {
            auto const* const table = child.node->minTable.p;
            std::int64_t const entries = Optimizer::MinTable::ElementCount(table->index);
            double least = std::numeric_limits<double>::infinity();
            double largest = 0;
            for (std::int64_t e = 0; e < entries; ++e) {
                least = std::min(least, table->data[e]);
                largest = std::max(largest, std::fabs(table->data[e]));
            }
            childLeast_ += least;
            magnitude += largest;
        }
        if (!std::isfinite(magnitude) || !std::isfinite(childLeast_)) return;
        margin_ = kBoundMargin * magnitude;
        termTo_.assign(std::size_t{count} * count, -1);
        rowMinStart_.assign(terms_.size(), 0);
        rowMin_.clear();
        for (std::size_t t = 0; t < terms_.size(); ++t) {
            PairTerm const& term = terms_[t];
            if (term.other >= count) continue;
            termTo_[std::size_t{term.vertex} * count + term.other] = static_cast<std::ptrdiff_t>(t);
            rowMinStart_[t] = rowMin_.size();
            for (std::uint16_t i = 0; i < radices_[term.vertex]; ++i) {
                double const* const row = term.cells + std::size_t{i} * term.columns;
                rowMin_.push_back(*std::min_element(row, row + term.columns));
            }
        }
        boundStart_.assign(std::size_t{count} + 1, 0);
        for (std::uint32_t k = 0; k < count; ++k) boundStart_[k + 1] = boundStart_[k] + radices_[k];
        boundStore_.resize(std::size_t{count} * boundStart_[count]);
        boundRows_.assign(std::size_t{count} * count, nullptr);
        boundLeast_.assign(std::size_t{count} * count, 0.0);
        bounded_ = true;
    }

    // The bound rows of every exclusion vertex with no exclusion digit fixed, for the
    // current key.
    void StartBounds() {
        std::uint16_t const* const digits = digits_.data();
        for (std::uint32_t j = 0; j < exclusionCount_; ++j) {
            double* const row = boundStore_.data() + boundStart_[j];
            for (std::uint16_t d = 0; d < radices_[j]; ++d) {
                double value = selfRows_[j][d];
                for (std::size_t t = termBegin_[j]; t < termEnd_[j]; ++t) {
                    PairTerm const& term = terms_[t];
                    value += term.other < exclusionCount_ ? rowMin_[rowMinStart_[t] + d]
                                                          : term.cells[std::size_t{d} * term.columns + digits[term.other]];
                }
                row[d] = value;
            }
            boundRows_[j] = row;
            boundLeast_[j] = *std::min_element(row, row + radices_[j]);
        }
    }

    // Fixes exclusion digit k in the bound rows of the later vertices and returns the
    // lower bound of everything the combinations sharing digits 0..k add after them.
    double DescendBounds(std::uint32_t k) {
        std::uint32_t const count = exclusionCount_;
        std::uint16_t const fixed = digits_[k];
        std::size_t const from = std::size_t{k} * count;
        std::size_t const to = from + count;
        double bound = childLeast_;
        for (std::uint32_t j = k + 1; j < count; ++j) {
            std::ptrdiff_t const t = termTo_[std::size_t{j} * count + k];
            if (t < 0) {
                boundRows_[to + j] = boundRows_[from + j];
                boundLeast_[to + j] = boundLeast_[from + j];
            } else {
                PairTerm const& term = terms_[static_cast<std::size_t>(t)];
                double const* const source = boundRows_[from + j];
                double const* const rowMin = rowMin_.data() + rowMinStart_[static_cast<std::size_t>(t)];
                double* const row = boundStore_.data() + (k + 1) * boundStart_[count] + boundStart_[j];
                double least = std::numeric_limits<double>::infinity();
                for (std::uint16_t d = 0; d < radices_[j]; ++d) {
                    row[d] = source[d] + (term.cells[std::size_t{d} * term.columns + fixed] - rowMin[d]);
                    least = std::min(least, row[d]);
                }
                boundRows_[to + j] = row;
                boundLeast_[to + j] = least;
            }
            bound += boundLeast_[to + j];
        }
        return bound;
    }

    // Adds the energy of exclusion vertex k and its pair terms for the current digits.
    double AddVertex(double energy, std::uint32_t k) const {
        std::uint16_t const* const digits = digits_.data();
        energy += selfRows_[k][digits[k]];
        std::size_t const row = digits[k];
        for (std::size_t t = termBegin_[k]; t < termEnd_[k]; ++t) {
            PairTerm const& term = terms_[t];
            energy += term.cells[row * term.columns + digits[term.other]];
        }
        return energy;
    }

    // Adds the children's minima at their keys for the current digits.
    double AddChildren(double energy) const {
        std::uint16_t const* const digits = digits_.data();
        for (ChildTerm const& child : children_) {
            std::int64_t key = child.keyPart;
            for (auto const& [place, stride] : child.exclusionPlaces) key += digits[place] * stride;
            energy += child.table[key];
        }
        return energy;
    }

    struct PairTerm {
        Arc const* arc;
        std::uint32_t vertex;
        std::uint32_t other;
        double const* cells = nullptr;  // row per isomer of `vertex`
        std::size_t columns = 0;
    };
    using Places = std::vector<std::pair<std::uint32_t, std::int64_t>>;
    struct ChildTerm {
        TreeNode const* node;
        Places places;           // digit and stride of every vertex of the child's key
        Places keyPlaces;        // those among this node's key digits
        Places exclusionPlaces;  // those among this node's exclusion digits
        std::int64_t keyPart = 0;  // the key's part from this node's key digits
        double const* table = nullptr;
    };

    std::uint32_t exclusionCount_;
    std::vector<std::uint16_t> digits_;
    std::vector<std::uint16_t> radices_;
    std::vector<Vertex*> vertices_;
    std::vector<PairTerm> terms_;
    std::vector<std::size_t> termBegin_;
    std::vector<std::size_t> termEnd_;
    std::vector<std::int64_t> exclusionStrides_;
    std::vector<double> partial_;
    std::vector<std::int64_t> prefixIndex_;
    // The pair terms of the last exclusion vertex with its isomers running fastest, the
    // start of each term's table, and the energies of its isomers being summed.
    std::vector<double const*> lastColumns_;
    std::vector<double> lastCells_;
    std::vector<double> energies_;
    // Per exclusion vertex and child the vertex's stride in the child's key (0 when not
    // in it), and per depth the children's keys from the key digits and the exclusion
    // digits before that depth.
    std::vector<std::int64_t> childStrides_;
    // Per key digit and child the digit's stride in the child's key (0 when not in it).
    std::vector<std::int64_t> keyStrides_;
    std::vector<std::int64_t> childPrefix_;
    std::vector<ChildTerm> children_;
    std::vector<double> selfTable_;
    std::vector<double> pairTable_;
    std::vector<double const*> selfRows_;
    // Pruning: whether it is used, its margin and the sum of the children's least
    // entries; the pair term of every exclusion vertex with each earlier one (-1 for
    // none) and its row minima; per depth and exclusion vertex the bound row (starting
    // at boundStart_ within a depth) and its least entry.
    bool bounded_ = false;
    double margin_ = 0;
    double childLeast_ = 0;
    std::vector<std::ptrdiff_t> termTo_;
    std::vector<std::size_t> rowMinStart_;
    std::vector<double> rowMin_;
    std::vector<std::size_t> boundStart_;
    std::vector<double> boundStore_;
    std::vector<double const*> boundRows_;
    std::vector<double> boundLeast_;
};

// Searches with non-finite energies find no combination below 1e300.
void RequireCombination(std::int64_t index) {
    ORV_ASSERT(index >= 0, "pwiOptimizer", "No combination with a finite energy was found");
}

// A counter over the given radices, first place fastest.
template <typename Index>
Index CounterOver(std::uint16_t const* radices, std::uint32_t count) {
    std::vector<unsigned> const sizes(radices, radices + count);
    return Index(static_cast<std::uint8_t>(count), sizes.data());
}

}  // namespace

double PairwiseInteractionsOptimizer::PrepareTree(TreeDec& tree) {
    std::uint32_t largestBag = 0;
    for (std::uint32_t p = 0; p < tree.VertexCount(); ++p)
        largestBag = std::max(largestBag, tree.VertexAt(p)->vSet.size());
    std::vector<Vertex*> scratch;
    scratch.reserve(largestBag);
    long double total = 0;
    for (std::uint32_t p = 0; p < tree.VertexCount(); ++p) {
        TreeNode* const node = tree.VertexAt(p);
        node->pendingChildren = node->InDegree();
        scratch.assign(node->intersection.begin(), node->intersection.end());
        std::sort(scratch.begin(), scratch.end(), rotNumCmp);
        node->intersection.clear();
        for (Vertex* v : scratch) node->intersection.add(v);
        ORV_ASSERT_AS(scratch.size() == node->intersection.size(), "i_bag.size() == V->intersection.size()",
                      "pwiOptimizer", "Failed to copy from LinearContainer");
        std::sort(node->exclusion.begin(), node->exclusion.end(), rotNumCmp);
        if (node->exclusion.size() > kMaxListLength) {
            Color::Scope colour(163);
            get_printf_ptr()("\nWarning! Insuficient rank for search ( line %i at %s )", 921, "source/pwiOptimizer");
            return -100;
        }
        if (node->intersection.size() > kMaxListLength) {
            Color::Scope colour(163);
            get_printf_ptr()("\nWarning! Insuficient rank for storing values( line %i at %s )", 927,
                             "source/pwiOptimizer");
            return -100;
        }
        long double search = 1;
        for (Vertex const* v : node->exclusion) search *= static_cast<long double>(v->iSet.size());
        long double keys = 1;
        for (Vertex const* v : node->intersection) keys *= static_cast<long double>(v->iSet.size());
        node->search = static_cast<double>(search);
        node->keys = static_cast<double>(keys);
        total += keys * search;
    }
    return static_cast<double>(std::log10(total));
}

void PairwiseInteractionsOptimizer::ProcessJobItem(TreeNode* node) {
    NodeEvaluator evaluator(node);
    evaluator.PrepareTables();
    Optimizer::KeyIndex const keys = CounterOver<Optimizer::KeyIndex>(evaluator.KeyRadices(), evaluator.KeyCount());
    double combinations = 1;
    for (std::uint32_t k = 0; k < evaluator.ExclusionCount(); ++k) combinations *= evaluator.ExclusionRadices()[k];
    ArgminTable* const argmin = node->argminTable.New();
    argmin->Reshape(MinTable::ElementCount(keys), combinations);
    MinTable* const minimum = node->minTable.New();
    AddMemoryTrack(minimum, sizeof(MinTable), "source/pwiOptimizer", __LINE__);
    minimum->Reshape(keys);
    std::int64_t index = 0;
    do {
        auto const [best, bestIndex] = evaluator.BestCombination();
        argmin->Set(index, bestIndex);
        minimum->data[index] = best;
        ++index;
    } while (evaluator.NextKey());
}

double PairwiseInteractionsOptimizer::ProcessTree(TreeDec& tree) {
    if (tree.VertexCount() > 1) {
        Utilities::StopWatchC watch;
        BottomToTop(tree);
        Utilities::PrintStopWatch(watch, "Bottom_To_Top");
    }
    auto const print = get_printf_ptr();
    {
        Color::Scope colour(34);
        print("\n<Trace tag = \"Deciding_on_the_root_node\" >\n");
    }
    Utilities::StopWatchC watch;
    TreeNode* const root = tree.Root();
    NodeEvaluator evaluator(root);
    double combinations = 0;
    for (std::uint32_t k = 0; k < evaluator.ExclusionCount(); ++k)
        combinations += std::log10(static_cast<double>(evaluator.ExclusionRadices()[k]));
    print("\nNumber of combinations = ");
    lgPrint(combinations, "%g");
    evaluator.PrepareTables();
    auto const [best, bestIndex] = evaluator.BestCombination();
    // The root's decision was the last reader of its children's minima.
    for (std::size_t c = 0; c < evaluator.ChildCount(); ++c) evaluator.Child(c)->minTable.release(true);
    RequireCombination(bestIndex);
    Decode(bestIndex, evaluator.ExclusionDigits(), evaluator.ExclusionRadices(), evaluator.ExclusionCount());
    Utilities::PrintStopWatch(watch, "Deciding_on_the_root_node");
    {
        Color::Scope colour(30);
        print("</Trace>");
    }
    {
        Color::Scope colour(34);
        print("\n<Trace tag = \"Top_To_Bottom\" >\n");
    }
    watch.Restart();
    evaluator.FixExclusion();
    for (std::size_t c = 0; c < evaluator.ChildCount(); ++c) TopToBottom(evaluator.Child(c), evaluator.ChildKey(c));
    Utilities::PrintStopWatch(watch, "Top_To_Bottom");
    Color::Scope colour(30);
    print("</Trace>");
    return best;
}

void PairwiseInteractionsOptimizer::TopToBottom(TreeNode* node, std::int64_t key) {
    NodeEvaluator evaluator(node);
    std::int64_t const combination = (*node->argminTable)[key];
    node->argminTable.release(true);  // each node is passed down once
    RequireCombination(combination);
    Decode(key, evaluator.KeyDigits(), evaluator.KeyRadices(), evaluator.KeyCount());
    Decode(combination, evaluator.ExclusionDigits(), evaluator.ExclusionRadices(), evaluator.ExclusionCount());
    evaluator.FixExclusion();
    for (std::size_t c = 0; c < evaluator.ChildCount(); ++c) TopToBottom(evaluator.Child(c), evaluator.ChildKey(c));
}

}  // namespace orv::Graphs
