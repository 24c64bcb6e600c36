/*
 * Keeps the pair energies of two objects in one table that both ends' views point to, so a change
 * made through either view shows in the other. LinkEdgeViews makes or resizes that table and fixes
 * which end owns the rows; the line methods then turn a rotamer index into a row or a column by
 * isTransposed. TableView hands the optimizer the raw rows with a dispatcher that undoes the
 * transposition. Adding or erasing a rotamer must therefore be done through one view of an edge,
 * not through both.
 */
#include "pwEnergies.h"

#include "UndefinedNumbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The largest pair energy a stored table may hold: each atom pair's repulsion stops at 10,
// and the development structures' largest pair energy is below 600.
constexpr float kLargestStoredPairEnergy = 1e6f;
}  // namespace

// The array stays owned by the table. EraseLine can replace it, so a pointer fetched earlier must
// not be kept across changes of size.
RotRotInteraction** EView::GetData() {
    return e_tab.p != nullptr ? e_tab.p->rows : nullptr;
}

RotRotInteraction* const* EView::GetData() const {
    return e_tab.p != nullptr ? e_tab.p->rows : nullptr;
}

bool EView::isEmpty() const {
    InteractionTable const* t = e_tab.p;
    return t == nullptr || t->dim1 == 0 || t->dim2 == 0 || t->rows == nullptr;
}

bool EView::AllZeros() const {
    if (isEmpty()) return true;
    InteractionTable const& t = *e_tab.p;
    for (unsigned short i = 0; i < t.dim1; ++i)
        for (unsigned short j = 0; j < t.dim2; ++j)
            if (!(t.rows[i][j].E == 0.0f)) return false;
    return true;
}

void EView::NillEnergies() {
    if (isEmpty()) return;
    InteractionTable& t = *e_tab.p;
    for (unsigned short i = 0; i < t.dim1; ++i)
        for (unsigned short j = 0; j < t.dim2; ++j) t.rows[i][j].E = 0.0f;
}

void EView::NillLine(short k) {
    ORV_ASSERT(e_tab.p != nullptr, "pwEnergies", "Interaction edge has no table");
    InteractionTable& t = *e_tab.p;
    // Both names hold the same index; isTransposed decides which is used. The index counts from
    // the table's origin: with origin2 = 1 and dim2 = 3, k may be 1 to 3 and k = 1 clears column
    // 0.
    int const i = k;
    int const j = k;
    int const dim1 = t.dim1, dim2 = t.dim2, origin1 = t.origin1, origin2 = t.origin2;
    if (isTransposed) {
        ORV_ASSERT_AS(origin2 <= j && j < dim2 + origin2, "origin2 <= j && j < dim2 + origin2",
                      "Table2D", "Index out of range");
        if (t.rows == nullptr) return;
        for (int r = 0; r < dim1; ++r) t.rows[r][j - origin2] = default_cell;
    } else {
        ORV_ASSERT_AS(origin1 <= i && i < dim1 + origin1, "origin1 <= i && i < dim1 + origin1",
                      "Table2D", "Index out of range");
        if (t.rows == nullptr) return;
        std::fill(t.rows[i - origin1], t.rows[i - origin1] + dim2, default_cell);
    }
}

void EView::EraseLine(short k) {
    if (e_tab.p == nullptr) return;
    InteractionTable& t = *e_tab.p;
    if (isTransposed) {
        // The cast below would turn -1 into 65535, so negative indices are dropped first.
        if (k < 0) return;
        t.DeleteColumn(static_cast<unsigned short>(k), false);
        return;
    }
    int const row = k - int{t.origin1};
    if (row < 0 || row >= t.dim1) return;
    if (t.dim1 == 1) {
        t.Resize(0, t.dim2);
        return;
    }
    if (t.rows == nullptr || t.dim2 == 0) {
        --t.dim1;
        return;
    }
    // The shorter pointer array is allocated before anything is freed, so a failed allocation
    // leaves the table intact. Only row pointers move, not cells: erasing row 1 of 4 puts old rows
    // 2 and 3 at 1 and 2.
    auto** rows = new RotRotInteraction*[t.dim1 - 1];
    std::copy(t.rows, t.rows + row, rows);
    std::copy(t.rows + row + 1, t.rows + t.dim1, rows + row);
    delete[] t.rows[row];
    delete[] t.rows;
    t.rows = rows;
    --t.dim1;
}

void EView::InsertLine() {
    ORV_ASSERT(e_tab.p != nullptr, "pwEnergies", "Interaction edge has no table");
    InteractionTable& t = *e_tab.p;
    if (isTransposed)
        t.Resize(t.dim1, static_cast<unsigned short>(t.dim2 + 1));
    else
        t.Resize(static_cast<unsigned short>(t.dim1 + 1), t.dim2);
}

// Sizes are in the table's own order, rows first, even when this view is transposed; the caller
// has to swap them.
void EView::Resize(unsigned short rows, unsigned short columns) {
    ORV_ASSERT(e_tab.p != nullptr, "pwEnergies", "Interaction edge has no table");
    e_tab.p->Resize(rows, columns);
}

// Cells are matched by table position, and isTransposed of either view is not consulted. State
// bytes stay as they were; adding a view of the same table doubles its energies.
void EView::Add(EView const& other) {
    if (e_tab.p == nullptr || other.e_tab.p == nullptr) return;
    InteractionTable& t = *e_tab.p;
    InteractionTable const* ev_t = other.e_tab.p;
    unsigned short const Dim1 = t.dim1, Dim2 = t.dim2;
    ORV_ASSERT(Dim1 == ev_t->Dim1() && Dim2 == ev_t->Dim2(), "pwEnergies", "Dimentions mismatch");
    if (t.rows == nullptr || ev_t->rows == nullptr) return;
    for (unsigned short i = 0; i < Dim1; ++i)
        for (unsigned short j = 0; j < Dim2; ++j) t.rows[i][j].E += ev_t->rows[i][j].E;
}

EView* EView::Clone() const {
    auto* clone = new EView;
    clone->isTransposed = isTransposed;
    clone->active = active;
    if (e_tab.p != nullptr) {
        InteractionTable const& t = *e_tab.p;
        // Copying the view would only share the table, so a fresh one is filled here. Cloning both
        // ends of an edge separately gives two tables, which fails the shared-table check in
        // LinkEdgeViews.
        InteractionTable* copy = clone->e_tab.New();
        copy->origin1 = t.origin1;
        copy->origin2 = t.origin2;
        copy->dim1 = t.dim1;
        copy->dim2 = t.dim2;
        if (t.rows != nullptr) {
            copy->rows = new RotRotInteraction*[t.dim1];
            for (unsigned short i = 0; i < t.dim1; ++i) {
                copy->rows[i] = new RotRotInteraction[t.dim2];
                std::copy(t.rows[i], t.rows[i] + t.dim2, copy->rows[i]);
            }
        }
    }
    return clone;
}

void EView::Serialize(orv::serialztn_stream& ss) const {
    ss << "EDGE";
    ss << static_cast<unsigned char>(isTransposed ? 1 : 0);
    ss << static_cast<unsigned char>(active ? 1 : 0);
    InteractionTable const* t = e_tab.p;
    ss << static_cast<unsigned char>(t != nullptr ? 1 : 0);
    if (t == nullptr) return;
    ss << t->dim1 << t->dim2;
    for (unsigned short i = 0; i < t->dim1; ++i)
        for (unsigned short j = 0; j < t->dim2; ++j) {
            // A table without rows is written as default cells, so the number of cells always
            // matches the dimensions that Deserialize reads.
            RotRotInteraction const cell = t->rows != nullptr ? t->rows[i][j] : default_cell;
            ss.write(cell.state, 4);
            ss << cell.E;
        }
}

void EView::Deserialize(orv::deserlztn_stream& ds) {
    ORV_EXPECT_TAG(ds, "EDGE", "pwEnergies");
    bool const transposed = ds.ReadSwitch("transposition mark of an edge");
    bool const is_active = ds.ReadSwitch("active mark of an edge");
    bool const has_table = ds.ReadSwitch("table mark of an edge");
    unsigned short dim1 = 0, dim2 = 0;
    // Cells are collected here first, so a record rejected while being read leaves the view and
    // the shared table untouched.
    std::vector<RotRotInteraction> cells;
    if (has_table != 0) {
        ds >> dim1 >> dim2;
        // The cells must lie in the image before room is made for them.
        ORV_ASSERT_AS(std::size_t{dim1} * dim2 <= ds.remaining() / 8, "dim1 * dim2 * 8 <= ds.remaining()",
                      "pwEnergies", "Inconsistency in the deserialization stream");
        // Widening dim1 first keeps the product out of int, where 65535 * 65535 would overflow.
        cells.resize(std::size_t{dim1} * dim2);
        for (RotRotInteraction& cell : cells) {
            ds.read(cell.state, 4);
            cell.E = ds.ReadFinite<float>("pair energy");
            if (std::fabs(cell.E) > kLargestStoredPairEnergy)
                orv::deserlztn_stream::RaiseInvalid("pair energy", "lies beyond any the energy function gives");
        }
    }
    isTransposed = transposed;
    active = is_active;
    // A record without a table changes only the flags; a table already held stays.
    if (!has_table) return;
    // An existing table is refilled in place, because the other end's view may share it and a new
    // one would split the edge.
    InteractionTable* t = e_tab.p;
    if (t == nullptr) {
        t = e_tab.New();
        t->Resize(dim1, dim2);
    } else if (t->dim1 != dim1 || t->dim2 != dim2) {
        // Resize keeps overlapping cells, which would be copied for nothing as all are overwritten
        // below.
        t->Resize(0, 0);
        t->Resize(dim1, dim2);
    }
    if (t->rows == nullptr) return;
    for (unsigned short i = 0; i < dim1; ++i)
        std::copy(cells.begin() + std::size_t{i} * dim2,
                  cells.begin() + (std::size_t{i} + 1) * dim2, t->rows[i]);
}

float E_dispatcher(void const* data, unsigned short i, unsigned short j) {
    return static_cast<RotRotInteraction const* const*>(data)[i][j].E;
}

// The asking object's rotamers are the columns here, so i = 2, j = 5 reads row 5, column 2.
float E_reversed_dispatcher(void const* data, unsigned short i, unsigned short j) {
    return static_cast<RotRotInteraction const* const*>(data)[j][i].E;
}

namespace pwEnergies_detail {

EView* LinkEdgeViews(EView& ev, EView& tev, bool virtual_self_clash, unsigned short own_count,
                     unsigned short other_count) {
    ORV_ASSERT_AS(virtual_self_clash || ev.e_tab.p == tev.e_tab.p,
                  "virtual_self_clash || ev.e_tab == tev.e_tab", "Space",
                  "Integrity fault - assymetric edge");
    if (ev.e_tab.p == nullptr) {
        ev.e_tab.New()->Resize(own_count, other_count);
        // On a self edge both references name the same view, so marking tev transposed would flip
        // ev itself.
        if (!virtual_self_clash) {
            tev.e_tab = ev.e_tab;
            tev.isTransposed = true;
        }
    } else if (ev.isTransposed) {
        // With 3 own rotamers and 5 of the other end, a transposed view needs a table of 5 rows
        // and 3 columns.
        if (ev.e_tab.p->dim1 != other_count || ev.e_tab.p->dim2 != own_count)
            ev.Resize(other_count, own_count);
    } else {
        if (ev.e_tab.p->dim1 != own_count || ev.e_tab.p->dim2 != other_count)
            ev.Resize(own_count, other_count);
    }
    ORV_ASSERT_AS(virtual_self_clash || ev.isTransposed != tev.isTransposed,
                  "virtual_self_clash || ev.isTransposed != tev.isTransposed", "Space",
                  "Integrity fault");
    ev.active = true;
    tev.active = true;
    return &ev;
}

orv::Graphs::PairEnergyFn TableView(EView const* view, void const** data,
                                    std::string (*ids)(void const*, void const*), void const* A,
                                    void const* B) {
    // Without an active edge, data is left unset, so the caller must test the returned function
    // before using it.
    if (view == nullptr || !view->active) return nullptr;
    EView const& ev = *view;
    ORV_ASSERT_AS(!ev.isEmpty(), "! ev.isEmpty()", "Space",
                  "Invalid interaction edge " << ids(A, B));
    if (data != nullptr) *data = ev.GetData();
    return ev.isTransposed ? E_reversed_dispatcher : E_dispatcher;
}

}  // namespace pwEnergies_detail
