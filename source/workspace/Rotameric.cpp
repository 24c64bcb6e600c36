// The bases of rotamer-bearing objects and their rotamers: lists, flags, boxes, edges
// and persistency marks.
#include "Rotameric.h"

#include "CmnDef.h"
#include "InterfaceCall.h"
#include "Space.h"

#include <cstdio>
#include <string>

// Reversed bounds stand for an empty box: the first rotamer that extends it sets both ends of
// every interval.
TRotameric::TRotameric() {
    rBox.active.init_by_reversed_bounds();
    rBox.enabled.init_by_reversed_bounds();
    rBox.all.init_by_reversed_bounds();
}

// The derived object is gone by now, so nothing virtual may run: the rotamers are deleted
// and the edges cut as EraseAllRotamers would, without its integrity checks.
TRotameric::~TRotameric() {
    for (TRotamer* r : rotamers) delete r;
    rotamers.clear();
    // Neighbours key their edge maps by this object's address, so an entry left behind would point
    // to a destroyed object.
    DetachFromNeighbours();
    persistent = false;
    if (space != nullptr) space->SetPersistency(false, false);
}

// The length limit is the size of idText, not of the argument, so a caller's buffer must hold at
// least 30 characters. Identifier 26 of a kind with the letter R gives "Rx1A".
int TRotameric::WriteId(char* buffer) const {
    return std::snprintf(buffer, sizeof idText, "%cx%X", ObjectTypeSymbol(ObjectType()), id);
}

char const* TRotameric::IdString() const {
    // Once written, the text is kept, so the identifier should be set before the first call; a
    // later change does not show unless the text starts with a dot.
    if (idText[0] == 0 || idText[0] == '.') WriteId(idText);
    return idText;
}

// The cast loses nothing while the list grows through AddRotamer, which stops at kMostRotamers.
std::uint16_t TRotameric::CountRotamers() const { return static_cast<std::uint16_t>(rotamers.size()); }

std::uint16_t TRotameric::CountRotamers(unsigned* freshCount) const {
    if (freshCount != nullptr) {
        unsigned count = 0;
        for (TRotamer const* r : rotamers)
            if (r->isFresh()) ++count;
        *freshCount = count;
    }
    return CountRotamers();
}

std::uint16_t TRotameric::CountActiveRotamers() const {
    std::uint16_t count = 0;
    for (TRotamer const* r : rotamers)
        if (r->isEnabled()) ++count;
    return count;
}

bool TRotameric::hasFreshRotamer() const {
    for (TRotamer const* r : rotamers)
        if (r->isFresh()) return true;
    return false;
}

TUPEX::IRotamer* TRotameric::SelectedRotamer() {
    TRotamer* selected = nullptr;
    for (TRotamer* r : rotamers) {
        if (!r->isEnabled()) continue;
        // A second enabled rotamer means that the choice is still open; the answer is then null,
        // just as when none is enabled.
        if (selected != nullptr) return nullptr;
        selected = r;
    }
    return selected;
}

TUPEX::IRotamer const* TRotameric::SelectedRotamer() const {
    return const_cast<TRotameric*>(this)->SelectedRotamer();
}

TUPEX::IRotamer* TRotameric::Rotamer(std::uint16_t index) { return rotamers.at(index); }

TUPEX::IRotamer const* TRotameric::Rotamer(std::uint16_t index) const { return rotamers.at(index); }

void TRotameric::EraseAllRotamers() try {
    TUPEX::InterfaceCall const call(space);
    for (TRotamer* r : rotamers) delete r;
    rotamers.clear();
    EraseAllInteractions();
    // Needed even after EraseAllInteractions, which returns without touching the marks when there
    // are no edges.
    SetPersistency(false, false);
} catch (...) {
    // The handler of a function try block runs after the locals are gone, so `call` has already
    // been destroyed here.
    TUPEX::CallFailed(space);
}

void TRotameric::PrepareForOptimization() {
    for (TRotamer* r : rotamers) r->PrepareForOptimization();
}

// Works in two passes, as the threshold needs the lowest self energy of the enabled rotamers
// first. With energies -5, -3 and 2 and a window of 4 the threshold is -1: the first two become
// active, the third inactive. A disabled rotamer neither lowers the minimum nor stays active.
void TRotameric::ComputeActiveRotamers(double window) {
    double minimum = 1e305;
    for (TRotamer const* r : rotamers) {
        if (!r->isEnabled()) continue;
        double const e = r->GetSelfEnergy();
        if (e < minimum) minimum = e;
    }
    double const threshold = minimum + window;
    for (TRotamer* r : rotamers) {
        // A self energy that is not a number fails the comparison and stays inactive.
        bool const wanted = r->isEnabled() && r->GetSelfEnergy() <= threshold;
        // Activate and Deactivate return early when the flag already has the wanted value, so
        // repeating the call with unchanged energies keeps the persistency marks.
        if (wanted)
            r->Activate();
        else
            r->Deactivate();
    }
}

void TRotameric::ShallowMove(orv::Math::SpatialMovement3D const& m) {
    // The pair energies in the edges belong to the old position, so the edges are cut before the
    // rotamers move; the boxes are rebuilt last, from the moved rotamers.
    EraseAllInteractions();
    for (TRotamer* r : rotamers) r->ShallowMove(m);
    InitializeBoundingBox();
}

void TRotameric::CheckRoomFor(std::size_t more) const {
    // Subtracting from the limit avoids the wrap-around that adding a huge `more` to the size
    // could cause. With 32760 rotamers held, 7 more pass and 8 raise the error.
    ORV_REQUIRE(more <= kMostRotamers - rotamers.size(), kRotamericUnit,
               IdString() << " holds " << rotamers.size() << " rotamers and cannot take " << more
                          << " more: an object holds at most " << kMostRotamers);
}

TRotamer* TRotameric::AddRotamer(TRotamer* rotamer) {
    if (rotamers.size() >= kMostRotamers) {
        // Ownership passes to this method even on failure, so the rotamer is deleted before
        // CheckRoomFor raises the error for the full list.
        delete rotamer;
        CheckRoomFor(1);
    }
    rotamers.push_back(rotamer);
    rotamer->owner = this;
    // Comes after the owner is set, so that clearing the mark also reaches this object and the
    // workspace.
    rotamer->SetPersistency(false);
    return rotamer;
}

// Mode 0 leaves the rotamers as they are.
void TRotameric::ConsiderFrame(Hierarchy& frame, signed char mode, bool fresh) {
    for (TRotamer* r : rotamers) {
        if (r->isFresh() != fresh) continue;
        if (mode < 0)
            r->RemoveFrame(frame);
        else if (mode > 0)
            r->AddFrame(frame);
    }
}

// Each rotamer extends just the box of its own state; the boxes are then merged from the inside
// out, active into enabled and enabled into all, so the order of the two merges matters. Without
// rotamers all three boxes stay empty.
void TRotameric::InitializeBoundingBox() {
    // A persistent object claims to be unchanged, so its rebuilt boxes must match the previous
    // ones within 0.002. The old boxes are copied before the reset; a mismatch means that
    // something moved or changed state without clearing the mark.
    bool const check = persistent;
    Boxes const prev_box = rBox;

    rBox.all.init_by_reversed_bounds();
    rBox.enabled.init_by_reversed_bounds();
    rBox.active.init_by_reversed_bounds();
    bool enabledInactiveSeen = false;
    bool disabledSeen = false;
    for (TRotamer const* r : rotamers) {
        if (r->isActive()) {
            r->ExtendBoundingBox(rBox.active);
        } else if (r->isEnabled()) {
            r->ExtendBoundingBox(rBox.enabled);
            enabledInactiveSeen = true;
        } else {
            r->ExtendBoundingBox(rBox.all);
            disabledSeen = true;
        }
    }
    if (enabledInactiveSeen)
        rBox.enabled << rBox.active;
    else
        rBox.enabled = rBox.active;
    if (disabledSeen)
        rBox.all << rBox.enabled;
    else
        rBox.all = rBox.enabled;

    if (!check) return;
    ORV_ASSERT_AS(rBox.all.isEqual(prev_box.all, 0.002), "rBox.all.isEqual(prev_box.all, 0.002 )", kRotamericUnit,
                  "Persistency violation in " << IdString());
    ORV_ASSERT_AS(rBox.enabled.isEqual(prev_box.enabled, 0.002), "rBox.enabled.isEqual(prev_box.enabled, 0.002 )",
                  kRotamericUnit, "Persistency violation in " << IdString());
    ORV_ASSERT_AS(rBox.active.isEqual(prev_box.active, 0.002), "rBox.active.isEqual(prev_box.active, 0.002 )",
                  kRotamericUnit, "Persistency violation in " << IdString());
}

// Only sets the optimal mark; marks of an earlier solution are cleared by PrepareForOptimization.
// With index 1 of three active rotamers and exclusive set, rotamer 1 becomes optimal and 0 and 2
// are deactivated. An index such as -1 with exclusive set deactivates all the active ones.
void TRotameric::FixSolution(short index, bool exclusive) {
    short counter = 0;
    for (auto r = rotamers.begin(); r != rotamers.end(); ++r, ++counter) {
        if (counter == index) {
            ORV_ASSERT_AS((*r)->isActive(), "(*r)->isActive()", kRotamericUnit,
                          "Inactive rotamer is part of the solution");
            (*r)->optimal = 1;
        } else if (exclusive && (*r)->isActive()) {
            (*r)->Deactivate();
        }
    }
}

// An edge between two objects is stored in both maps, as two views of one shared table, and each
// lookup checks that both entries exist and share that table. A self edge has a single entry and
// thus no counterpart to check.
EView* TRotameric::FindInteractionEdge(TRotameric* other) {
    auto const i = edges.find(other);
    if (other == this) return i != edges.end() ? &i->second : nullptr;
    auto const j = other->edges.find(this);
    if (i == edges.end()) {
        ORV_ASSERT_AS(j == other->edges.end(), "j == rotameric->edges.end()", kRotamericUnit,
                      "Redundant arc from " << other->IdString() << " to " << IdString());
        return nullptr;
    }
    ORV_ASSERT_AS(j != other->edges.end(), "j != rotameric->edges.end()", kRotamericUnit,
                  "Missing arc from " << other->IdString() << " to " << IdString());
    EView const& ev = i->second;
    EView const& tev = j->second;
    ORV_ASSERT_AS(ev.e_tab.get() == tev.e_tab.get(), "ev.e_tab == tev.e_tab", kRotamericUnit,
                  "Edge integrity fault - duplicated interactions data");
    return &i->second;
}

EView const* TRotameric::FindInteractionEdge(TRotameric const* other) const {
    return const_cast<TRotameric*>(this)->FindInteractionEdge(const_cast<TRotameric*>(other));
}

void TRotameric::EraseAllInteractions() {
    if (edges.empty()) return;
    for (auto& [neighbour, view] : edges) {
        // A self edge lies in the very map being walked; erasing it here would invalidate the
        // loop's iterator, so it goes with the clear below.
        if (neighbour == this) continue;
        auto& neighbour_edges = neighbour->edges;
        ORV_ASSERT_AS(0 < neighbour_edges.erase(this), "0 < neighbour_edges.erase(this)", kRotamericUnit,
                      "Data integrity fault: transposed edge not found for " << IdString() << " - "
                                                                             << neighbour->IdString());
    }
    edges.clear();
    // Every rotamer has lost pair energies, so the rotamers' marks are cleared along with the
    // object's.
    SetPersistency(false, true);
}

void TRotameric::InvalidateLines(short i) {
    for (auto& [neighbour, view] : edges) {
        // A table not yet grown to this rotamer holds no line of it to clear; the line
        // is made fresh when the table is resized to the rotamer counts.
        InteractionTable const* const t = view.e_tab.get();
        // In a transposed view this object's rotamers are the columns of the shared table, so the
        // bound is dim2. For a table of 3 rows and 5 columns, index 4 is valid on the transposed
        // side but beyond the table on the other.
        if (t != nullptr && i >= (view.isTransposed ? t->dim2 : t->dim1)) continue;
        view.NillLine(i);
        // In a self edge the rotamer's crystal images are its column.
        if (neighbour == this && !view.isEmpty()) {
            InteractionTable& table = *view.e_tab;
            for (std::uint16_t row = 0; row < table.dim1; ++row)
                table[row][static_cast<std::uint16_t>(i)] = default_cell;
        }
    }
}

void TRotameric::DetachFromNeighbours() noexcept {
    for (auto& entry : edges)
        if (entry.first != this) entry.first->edges.erase(this);
    edges.clear();
}

// Marking persistent goes down to the rotamers and does not tell the workspace; clearing goes up
// to the workspace and reaches the rotamers only on request.
void TRotameric::SetPersistency(bool persistentState, bool propagate) {
    persistent = persistentState;
    if (persistentState) {
        for (TRotamer* r : rotamers) r->persistent = 1;
        return;
    }
    if (space != nullptr) space->SetPersistency(false, false);
    if (propagate)
        for (TRotamer* r : rotamers) r->SetPersistency(false);
}

void TRotameric::SerializeRotamers(orv::serialztn_stream& ss) const {
    ss << static_cast<std::uint32_t>(rotamers.size());
    unsigned index = 0;
    for (TRotamer const* r : rotamers) {
        // Reports which rotamer failed, counted from 0, and rethrows, so the caller still learns
        // of the failure. The inner blocks end the colour scope before the exception leaves.
        try {
            r->Serialize(ss);
        } catch (char const* text) {
            {
                orv::Color::Scope colour(159);
                orv::get_printf_ptr()("\nError accured during serialization: rotamer %u @ %s\n%s\n", index,
                                      IdString(), text);
            }
            throw;
        } catch (...) {
            {
                orv::Color::Scope colour(159);
                orv::get_printf_ptr()("\nError accured during serialization: rotamer %u @ %s\n", index,
                                      IdString());
            }
            throw;
        }
        ++index;
    }
}

// ---------------------------------------------------------------------------------------

void TRotamer::Serialize(orv::serialztn_stream& ss) const {
    // Deserialize reads the fields in this same order; a change here must be made there too.
    ss << optimal << fresh << enabled << active << persistent;
}

void TRotamer::Deserialize(orv::deserlztn_stream& ds) {
    // Read into a local first, so that an invalid value raises the error before it can reach the
    // member.
    std::uint32_t stored_optimal = 0;
    ds >> stored_optimal;
    if (stored_optimal > 1) orv::deserlztn_stream::RaiseInvalid("optimal mark of a rotamer", "is neither 0 nor 1");
    optimal = stored_optimal;
    fresh = ds.ReadSwitch("fresh mark of a rotamer");
    enabled = ds.ReadSwitch("enabled mark of a rotamer");
    active = ds.ReadSwitch("active mark of a rotamer");
    persistent = ds.ReadSwitch("persistency mark of a rotamer");
}

void TRotamer::MarkChanged() { SetPersistency(false); }

// A call that changes nothing returns early and keeps the persistency marks; the other three state
// switches do the same.
void TRotamer::Enable() {
    if (enabled != 0) return;
    enabled = 1;
    MarkChanged();
}

// Leaves the active flag alone. Until the rotamer is deactivated, as ComputeActiveRotamers does
// for disabled ones, InitializeBoundingBox still counts it in the active box.
void TRotamer::Disable() {
    if (enabled == 0) return;
    enabled = 0;
    MarkChanged();
}

void TRotamer::Activate() {
    if (active != 0) return;
    active = 1;
    MarkChanged();
}

void TRotamer::Deactivate() {
    if (active == 0) return;
    active = 0;
    MarkChanged();
}

void TRotamer::SetPersistency(bool persistentState) {
    persistent = persistentState ? 1 : 0;
    // Passed up without propagation, so the other rotamers of the owner keep their marks.
    if (!persistentState && owner != nullptr) owner->SetPersistency(false, false);
}

std::uint32_t TRotamer::Class() const { ORV_NOT_IMPLEMENTED(kRotamericUnit); }

// Leaves this rotamer as the only enabled one of its owner, which is what SelectedRotamer looks
// for. Without an owner it is merely enabled.
void TRotamer::Select() {
    if (owner != nullptr) {
        for (int n = owner->CountRotamers() - 1; n >= 0; --n) {
            TRotamer* const r = owner->rotamers[static_cast<std::size_t>(n)];
            if (r != nullptr && r != this) r->Disable();
        }
    }
    Enable();
}

// FixSolution sets the mark but does not clear it on other rotamers, so a new run has to start
// from 0.
void TRotamer::PrepareForOptimization() { optimal = 0; }

std::uint16_t TRotamer::GetExternalBonds(TUPEX::IRotamer**) const { return 0; }

TUPEX::IRotameric* TRotamer::Owner() const { return owner; }

void TRotamer::FixSolution(bool exclusive) {
    ORV_ASSERT(isActive(), kRotamericUnit, "Inactive rotamer is part of the solution");
    optimal = 1;
    if (!exclusive || owner == nullptr) return;
    for (TRotamer* r : owner->rotamers)
        if (r != this && r->isActive()) r->Deactivate();
}

// Searches the owner's list, so the cost grows with its length and the result holds only until the
// list changes. A rotamer without an owner, or missing from its list, fails the assertion.
short TRotamer::index() const {
    short self_index = -1;
    if (owner != nullptr) {
        short i = 0;
        for (TRotamer const* r : owner->rotamers) {
            if (r == this) {
                self_index = i;
                break;
            }
            ++i;
        }
    }
    ORV_ASSERT(self_index >= 0, kRotamericUnit, "Integrity fault: Rotamer not found");
    return self_index;
}

// Removes the rotamer from the list and its line from each table at the same position, so that
// list indices and table lines keep matching: when rotamer 1 of three goes, the former rotamer 2
// becomes 1 in both. The rotamer must have been created with new, and no pointer to it may be used
// afterwards.
void TRotamer::Erase() {
    TUPEX::InterfaceCall const call(owner != nullptr ? owner->space : nullptr);
    short i = -1;
    if (owner != nullptr) {
        short k = 0;
        for (auto r = owner->rotamers.begin(); r != owner->rotamers.end(); ++r, ++k) {
            if (*r == this) {
                owner->rotamers.erase(r);
                i = k;
                break;
            }
        }
        // A rotamer missing from the list has no line in the tables. In the square table
        // of a self edge the rotamer is a row and, as its own crystal image, a column.
        if (i >= 0)
            for (auto& [neighbour, view] : owner->edges) {
                view.EraseLine(i);
                if (neighbour == owner && view.e_tab.get() != nullptr)
                    view.e_tab->DeleteColumn(static_cast<std::uint16_t>(i), false);
            }
    }
    persistent = 0;
    // Kept in a local because no member may be read after `delete this`.
    TRotameric* const from = owner;
    if (from != nullptr) from->SetPersistency(false, false);
    delete this;
    // An object without rotamers takes part in no pair: its edges, whose tables have no
    // line of it left, go, as they go with EraseAllRotamers (the energy update, which
    // visits only objects with rotamers, would never remove them).
    if (from != nullptr && from->rotamers.empty()) from->EraseAllInteractions();
}

void TRotamer::InvalidateAllInteractions() {
    // Needs an owner whose list holds this rotamer, as index() gives the line to clear.
    owner->InvalidateLines(index());
    SetPersistency(false);
}

// Gives 0 whenever there is no usable value: no owner, no edge, an empty or inactive edge, or a
// table too small for either rotamer.
double TRotamer::GetPairwiseEnergy(TRotamer const* other) const {
    if (owner == nullptr || other->owner == nullptr) return 0.0;
    EView const* const ev = owner->FindInteractionEdge(static_cast<TRotameric const*>(other->owner));
    if (ev == nullptr || ev->isEmpty() || !ev->active) return 0.0;
    // A rotamer added after the table was last sized has no cells yet: no energy.
    unsigned short const row = static_cast<unsigned short>(ev->isTransposed ? other->index() : index());
    unsigned short const column = static_cast<unsigned short>(ev->isTransposed ? index() : other->index());
    InteractionTable const& table = *ev->e_tab;
    if (row >= table.dim1 || column >= table.dim2) return 0.0;
    return table.rows[row][column].E;
}
