// Filling the interaction tables: the walkers over the active rotamer pairs of two objects
// and the cell rules, which recompute a cell only when the state it was computed from
// (remainder backbone sets and side-chain energy profiles) has changed.
#include "pwEnergies.h"

#include "CmnDef.h"
#include "FlexibleSCEnergy.h"
#include "Residue.h"
#include "Water.h"

#include <utility>
#include <vector>

namespace {

constexpr char kUnit[] = "pwEnergies";

using Calculator = Chemistry::Atom::PwEnergyCalculator;
using Hierarchy = orv::kDOPs::HierarchyBase<orv::kDOPs::Geometry::Tetrahedral>;
using CellRule = bool (RotRotInteraction::*)(TRotamer*, TRotamer*, Calculator const*);

// The summed atom-pair energy of the pairs a clash search between two hierarchies reports.
double AtomPairEnergy(Hierarchy& a, Hierarchy& b, std::uint16_t depth, Calculator const* calc) {
    auto* const root_a = a.GetBVHRoot();
    auto* const root_b = b.GetBVHRoot();
    if (root_a == nullptr || root_b == nullptr) return 0.0;
    Chemistry::PairwiseEnergy handler(calc);
    root_a->FindClashes(root_b, &handler, depth);
    return handler.sum;
}

// Keeps a side chain's conformation self energies while another rotamer's remainder atoms
// stand in its static environment, and puts them back on every path.
class SelfEnergiesBackup {
public:
    SelfEnergiesBackup() = default;
    SelfEnergiesBackup(SelfEnergiesBackup const&) = delete;
    SelfEnergiesBackup& operator=(SelfEnergiesBackup const&) = delete;
    ~SelfEnergiesBackup() { Restore(); }

    // Saves the side chain's energies, then adds the environment to it.
    void SaveAndAdd(Chemistry::FlexibleSideChain* sideChain, Hierarchy* environment, Calculator const* calc) {
        auto const n = static_cast<std::uint32_t>(sideChain->GetNumberOfConformations());
        if (n > saved_.max_size()) saved_.reset_capacity(n, nullptr);
        saved_.resize(n);
        sideChain->SaveSelfEnergies(saved_.begin());
        sideChain_ = sideChain;
        sideChain->AddStaticEnvironment(environment, calc, Chemistry::FlexibleSideChain::FromAtomDOP);
    }

    void Restore() {
        if (sideChain_ == nullptr) return;
        sideChain_->LoadSelfEnergies(saved_.begin());
        sideChain_ = nullptr;
    }

private:
    Chemistry::FlexibleSideChain* sideChain_ = nullptr;
    orv::Memory::SmartContainer<orv::Memory::Allocator<double, false, false>, 82> saved_{82, 0};
};

// Walks the active rotamer pairs of two objects over their table with the rule for the
// kinds of the two objects.
class pwe_CustomProcessor {
public:
    bool Process(void* table, TRotameric* X, TRotameric* Y, Calculator const* calc) {
        auto* const interactions = static_cast<InteractionTable*>(table);
        ORV_ASSERT_AS(interactions != nullptr, "interactions != NULL", kUnit, "Can't initialize energies");
        InteractionTable* const e_tab = interactions;
        unsigned short const Dim1 = X->CountRotamers();
        unsigned short const Dim2 = Y->CountRotamers();
        ORV_ASSERT(Dim1 == e_tab->Dim1(), kUnit, "Dimension of energy table doesn't match the number of rotamers");
        ORV_ASSERT(Dim2 == e_tab->Dim2(), kUnit, "Dimension of energy table doesn't match the number of rotamers");

        CellRule rri_proc = nullptr;
        if (X->AsResidue() != nullptr && Y->AsResidue() != nullptr) rri_proc = &RotRotInteraction::Update_ResRes;
        if (X->AsResidue() != nullptr && Y->AsWater() != nullptr) rri_proc = &RotRotInteraction::Update_ResWat;
        if (X->AsWater() != nullptr && Y->AsResidue() != nullptr) rri_proc = &RotRotInteraction::Update_WatRes;
        if (X->AsWater() != nullptr && Y->AsWater() != nullptr) rri_proc = &RotRotInteraction::Update_WatWat;
        ORV_ASSERT_AS(rri_proc != nullptr, "rri_proc != NULL", kUnit, "Objects' combination was not recognized");

        calculator = calc;
        rule = rri_proc;
        // The active column rotamers are found once, not once per row.
        std::vector<std::pair<unsigned short, TRotamer*>> columns;
        columns.reserve(Dim2);
        for (unsigned short j = 0; j < Dim2; ++j)
            if (Y->rotamers[j]->isActive()) columns.emplace_back(j, Y->rotamers[j]);
        bool computed = false;
        for (unsigned short i = 0; i < Dim1; ++i) {
            TRotamer* const r1 = X->rotamers[i];
            if (!r1->isActive()) continue;
            RotRotInteraction* const row = e_tab->rows[i];
            for (auto const& [j, r2] : columns)
                if (process(row[j], r1, r2)) computed = true;
        }
        return computed;
    }

protected:
    pwe_CustomProcessor() = default;
    ~pwe_CustomProcessor() = default;

    virtual bool process(RotRotInteraction& cell, TRotamer* r1, TRotamer* r2) const = 0;

    Calculator const* calculator = nullptr;
    CellRule rule = nullptr;
};

// Applies the rule to the cell in place.
class pwe_Updater final : public pwe_CustomProcessor {
    bool process(RotRotInteraction& cell, TRotamer* r1, TRotamer* r2) const override {
        return (cell.*rule)(r1, r2, calculator);
    }
};

// Applies the rule to a copy of the cell's state with energy 0 and adds the energy found
// to the cell; the cell's state bytes stay as they are.
class pwe_Accumulator final : public pwe_CustomProcessor {
    bool process(RotRotInteraction& cell, TRotamer* r1, TRotamer* r2) const override {
        RotRotInteraction temporary = cell;
        temporary.E = 0.0f;
        bool const computed = (temporary.*rule)(r1, r2, calculator);
        cell.E = cell.E + temporary.E;
        return computed;
    }
};

}  // namespace

double Mutural_frmRT(CResidueRotamer const* r1, CResidueRotamer const* r2) {
    return (r1->GetParams().cfrmRT + r2->GetParams().cfrmRT) * 0.5;
}

bool EView::UpdateValues(TRotameric* A, TRotameric* B, Calculator const* calc) {
    if (isTransposed) std::swap(A, B);
    pwe_Updater updater;
    return updater.Process(e_tab.p, A, B, calc);
}

bool EView::Accumulate(TRotameric* A, TRotameric* B, Calculator const* calc) {
    if (isTransposed) std::swap(A, B);
    pwe_Accumulator accumulator;
    return accumulator.Process(e_tab.p, A, B, calc);
}

bool RotRotInteraction::Update_ResRes(TRotamer* rotamer1, TRotamer* rotamer2, Calculator const* calc) {
    CResidueRotamer* const r1 = rotamer1->AsResidue();
    CResidueRotamer* const r2 = rotamer2->AsResidue();
    std::uint8_t const s1 = r1->fixed.Hash();
    std::uint8_t const s2 = r2->fixed.Hash();
    std::uint8_t const h1 = r1->GetFscHash();
    std::uint8_t const h2 = r2->GetFscHash();
    if (state[0] == s1 && state[1] == h1 && state[2] == s2 && state[3] == h2) return false;

    // Each side chain feels the other rotamer's remainder atoms while the pair is scored.
    SelfEnergiesBackup second_saved;
    SelfEnergiesBackup first_saved;
    state[0] = s1;
    if (s1 != 0) second_saved.SaveAndAdd(r2->fsc, r1->fixed.pCurrent, calc);
    state[2] = s2;
    if (s2 != 0) first_saved.SaveAndAdd(r1->fsc, r2->fixed.pCurrent, calc);

    double const RT = Mutural_frmRT(r1, r2);
    E = static_cast<float>(r1->fsc->GetPairwiseEnergy(r2->fsc, calc, RT));
    ORV_ASSERT_AS(E == 0.0f || r1->isAltered() || r2->isAltered(), "E == 0.0f || r1->isAltered() || r2->isAltered()",
                  kUnit,
                  "Persistency violation: " << r1->owner->IdString() << "' " << r1->index() << "  vs.  "
                                            << r2->owner->IdString() << "' " << r2->index());

    second_saved.Restore();
    first_saved.Restore();
    if (s1 != 0 && s2 != 0) {
        float const backbone = static_cast<float>(AtomPairEnergy(*r1->fixed.pCurrent, *r2->fixed.pCurrent, 1, calc));
        E = E + backbone;
    }
    state[1] = h1;
    state[3] = h2;
    return true;
}

bool RotRotInteraction::Update_ResWat(TRotamer* residueRotamer, TRotamer* waterRotamer, Calculator const* calc) {
    CResidueRotamer* const r = residueRotamer->AsResidue();
    CWaterRotamer* const w = waterRotamer->AsWater();
    std::uint8_t const remainder = r->fixed.Hash();
    std::uint8_t const hash = r->GetFscHash();
    if (state[2] != 0 && state[1] == hash) {
        if (state[0] == remainder) return false;
        // Only the remainder set changed: add its new atoms and take its old ones out.
        float const added = static_cast<float>(AtomPairEnergy(r->fixed.Added, w->shapes, 65535, calc));
        float const removed = static_cast<float>(AtomPairEnergy(r->fixed.Removed, w->shapes, 65535, calc));
        E = E + added - removed;
        state[0] = remainder;
        return true;
    }
    double side_chain = 0.0;
    if (w->shapes.isNotEmpty()) side_chain = r->fsc->GetPairwiseEnergy(&w->shapes, calc, r->GetParams().cfrmRT);
    E = static_cast<float>(side_chain + AtomPairEnergy(*r->fixed.pCurrent, w->shapes, 65535, calc));
    state[0] = remainder;
    state[1] = hash;
    state[2] = 1;
    return true;
}

bool RotRotInteraction::Update_WatRes(TRotamer* waterRotamer, TRotamer* residueRotamer, Calculator const* calc) {
    return Update_ResWat(residueRotamer, waterRotamer, calc);
}

bool RotRotInteraction::Update_WatWat(TRotamer* water1, TRotamer* water2, Calculator const* calc) {
    if (state[0] != 0 && state[2] != 0) return false;
    E = static_cast<float>(AtomPairEnergy(water1->AsWater()->shapes, water2->AsWater()->shapes, 0, calc));
    state[0] = 1;
    state[2] = 1;
    return true;
}
