// Interaction edges: the table of pair energies that two rotamer-bearing objects share,
// one row per rotamer of one end and one column per rotamer of the other. Each end holds
// its own view of the table (EView) in its edge map under the other object; the end
// whose rotamers are the columns holds the transposed view. An object that touches its
// own crystal image holds a single, square, not transposed self edge.
#pragma once

#include "Atoms.h"
#include "InteractionGraph.h"
#include "Serialization.h"
#include "Table2D.h"
#include "rc_ptr.h"

#include <cstddef>
#include <string>

class CResidueRotamer;
class TRotamer;
class TRotameric;

// One cell: four state bytes recording what the energy was computed from (so an
// unchanged pair is not computed again) and the pair energy of the row rotamer with
// the column rotamer.
struct RotRotInteraction {
    unsigned char state[4];
    float E;

    // Cell update rules for the kinds of the row and column objects; true when the cell
    // was computed. r1 is the rotamer of the row object, r2 that of the column object.
    bool Update_ResRes(TRotamer* r1, TRotamer* r2, Chemistry::Atom::PwEnergyCalculator const* calc);
    bool Update_ResWat(TRotamer* r1, TRotamer* r2, Chemistry::Atom::PwEnergyCalculator const* calc);
    bool Update_WatRes(TRotamer* r1, TRotamer* r2, Chemistry::Atom::PwEnergyCalculator const* calc);
    bool Update_WatWat(TRotamer* r1, TRotamer* r2, Chemistry::Atom::PwEnergyCalculator const* calc);
};
static_assert(sizeof(RotRotInteraction) == 8 && offsetof(RotRotInteraction, E) == 4);

// A pair never computed and without interaction; new tables and cleared lines hold it.
constexpr RotRotInteraction default_cell = {{0, 0, 0, 0}, 0.0f};

using InteractionTable = orv::Memory::Table<RotRotInteraction, unsigned short>;

// One end's view of an edge's table.
class EView final : public orv::ISerializable, public orv::IDeserializable {
public:
    orv::rc_ptr<InteractionTable, false> e_tab;
    // The rows are the other end's rotamers; this end's rotamers are the columns.
    bool isTransposed = false;
    // The edge takes part in the optimisation.
    bool active = true;

    EView() = default;
    // Shares the table and copies the flags.
    EView(EView const&) = default;
    EView& operator=(EView const&) = default;

    RotRotInteraction** GetData();
    RotRotInteraction* const* GetData() const;

    // No table, a dimension 0, or no rows.
    bool isEmpty() const;
    // Every energy is 0 (a NaN is not).
    bool AllZeros() const;
    // Zeroes every energy; state bytes are kept.
    void NillEnergies();
    // Resets the line (row, or column when transposed) of rotamer k to default_cell.
    void NillLine(short k);
    // Removes the line of rotamer k; an index outside the table changes nothing.
    void EraseLine(short k);
    // Appends a default line for a new last rotamer of this end; the view must have a table.
    void InsertLine();
    // Adds the other view's energies cell by cell; nothing when either has no table.
    void Add(EView const& other);
    // A new view (owned by the caller) with the same flags and its own copy of the table.
    EView* Clone() const;
    // Gives the shared table new dimensions, keeping the cells of the overlap.
    void Resize(unsigned short rows, unsigned short columns);

    // Recompute (UpdateValues) or add to (Accumulate) the cells of the active rotamer
    // pairs; A is this view's own end, B the other. True when any cell was computed.
    bool UpdateValues(TRotameric* A, TRotameric* B,
                      Chemistry::Atom::PwEnergyCalculator const* calc);
    bool Accumulate(TRotameric* A, TRotameric* B, Chemistry::Atom::PwEnergyCalculator const* calc);

    // The "EDGE" record of the workspace file.
    void Serialize(orv::serialztn_stream& ss) const override;
    void Deserialize(orv::deserlztn_stream& ds) override;
};

// The temperature of a residue pair: the mean of the two rotamers' FRM temperatures.
double Mutural_frmRT(CResidueRotamer const* r1, CResidueRotamer const* r2);

// Pair energies handed to the optimizer: data is the table's row array; the first index
// is the asking object's rotamer.
float E_dispatcher(void const* data, unsigned short i, unsigned short j);
float E_reversed_dispatcher(void const* data, unsigned short i, unsigned short j);

namespace pwEnergies_detail {
// Steps of edge creation that do not depend on the object class: both views share one
// table sized own_count x other_count from the own end's orientation.
EView* LinkEdgeViews(EView& own, EView& other, bool self, unsigned short own_count,
                     unsigned short other_count);
// The dispatcher for a view, storing its rows in data; null for no or an inactive view.
orv::Graphs::PairEnergyFn TableView(EView const* view, void const** data,
                                    std::string (*ids)(void const*, void const*), void const* A,
                                    void const* B);
}  // namespace pwEnergies_detail

// Creates or brings up to date the edge between A and B and returns A's view (for A
// equal to B, the self edge). R has an `edges` map from R* to EView and CountRotamers().
// An edge has both its views or neither: when memory runs out for B's view, the view
// just made for A goes again.
template <class R>
EView* CreateInteractionEdge(R* A, R* B) {
    auto const [own, made] = A->edges.try_emplace(B);
    EView* other = nullptr;
    try {
        other = &B->edges[A];
    } catch (...) {
        if (made) A->edges.erase(own);
        throw;
    }
    return pwEnergies_detail::LinkEdgeViews(own->second, *other, A == B, A->CountRotamers(),
                                            B->CountRotamers());
}

// The optimizer's pair lookup for objects of class R (with `edges` and IdString()):
// null when A and B do not interact, else the dispatcher for A's view and its rows.
template <class R>
orv::Graphs::PairEnergyFn GetInteractionTableView(void const* A, void const* B, void const** data) {
    R const* a = static_cast<R const*>(A);
    auto const found = a->edges.find(const_cast<R*>(static_cast<R const*>(B)));
    EView const* view = found == a->edges.end() ? nullptr : &found->second;
    return pwEnergies_detail::TableView(
        view, data,
        [](void const* x, void const* y) {
            return std::string(static_cast<R const*>(x)->IdString()) + " - " +
                   static_cast<R const*>(y)->IdString();
        },
        A, B);
}
