// Diagnostic of the energy function against a crystal structure: packs the side chains
// of the input as Tupex4 does, then packs them again restricted to the input's own
// chi angles (only the hydroxyl protons left free), and prints how the workspace scores
// both solutions: totals split into terms, every residue (self energy, -ln p and pair
// energy with the rest of its solution), every notable residue pair,
// and the geometry of the hydrogen-acceptor contacts of the input's side chains.
// Residues whose input side chain cannot be taken as it is (alanine, glycine, an
// incomplete side chain) are packed freely in both solutions and have no RES line.
//
// Usage: energy_probe IN.pdb PARAMETERS.ini   (the workspace's console output goes to
// standard output too; the lines of this program begin with TOTAL, RES, PAIR or HBOND)
#include "InputLoading.h"
#include "ParameterFileSearch.h"
#include "ResidueBackbones.h"
#include "Residue.h"
#include "Rotameric.h"
#include "SideChainFitting.h"
#include "Space.h"
#include "TupexEx.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Solution = std::map<CResidue*, TRotamer*>;

constexpr double kDegreesPerRadian = 57.29577951308232;

double Chi(TRotamer const* rotamer, int k) {
    float chi[4];
    float sigma[4];
    if (rotamer->GetAngles(chi, sigma) <= k) return std::nan("");
    return chi[k];
}

double AngleGap(double a, double b) {
    double const d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

// Pair energy of one residue's rotamer with the rotamers of every other residue of a solution.
double PairSum(Solution const& s, CResidue* residue, TRotamer const* rotamer) {
    double sum = 0;
    for (auto const& [other, r] : s)
        if (other != residue) sum += rotamer->GetPairwiseEnergy(r);
    return sum;
}

Solution Optimal(CConformationalSpace& space) {
    Solution chosen;
    for (auto& [key, residue] : space.rMap)
        for (TRotamer* r : residue->rotamers)
            if (r->isOptimal() != 0) chosen[residue] = r;
    return chosen;
}

// Self energy split into -ln p and the sub-rotamer free energy of the surroundings, the
// pair energies, and the pair energies of the main conformations split by term.
void PrintTotal(Solution const& s, char const* tag) {
    double self = 0, logP = 0, internal = 0, pair = 0, repulsion = 0, attraction = 0, hbond = 0;
    for (auto i = s.begin(); i != s.end(); ++i) {
        CResidueRotamer const* a = i->second->AsResidue();
        self += a->GetSelfEnergy();
        logP -= std::log(a->probability);
        internal += a->internalEnergy;
        for (auto j = s.begin(); j != i; ++j) {
            pair += a->GetPairwiseEnergy(j->second);
            for (auto const& [na, pa] : a->fsc->LevelAtoms())
                for (auto const& [nb, pb] : j->second->AsResidue()->fsc->LevelAtoms()) {
                    double const e = pa->InteractionEnergy(*pb);
                    if ((pa->AsOxygen() && pb->AsHydrogen()) || (pa->AsHydrogen() && pb->AsOxygen()))
                        hbond += e;
                    else if (e > 0)
                        repulsion += e;
                    else
                        attraction += e;
                }
        }
    }
    std::printf("TOTAL %s sum %.3f self %.3f pair %.3f -lnp %.3f internal %.3f main-repulsion %.3f "
                "main-attraction %.3f main-hbond %.3f\n",
                tag, self + pair, self, pair, logP, internal, repulsion, attraction, hbond);
}

// Every hydrogen of one side chain within 2.9 A of an acceptor oxygen of another: the
// distance, the angle at the hydrogen, the angles to both acceptor directions, the energy.
void PrintHydrogenBonds(Solution const& s) {
    for (auto const& [ro, ao] : s)
        for (auto const& [rh, ah] : s) {
            if (ro == rh) continue;
            for (auto const& [no, po] : ao->AsResidue()->fsc->LevelAtoms())
                for (auto const& [nh, ph] : ah->AsResidue()->fsc->LevelAtoms()) {
                    Chemistry::Oxygen const* o = po->AsOxygen();
                    Chemistry::Hydrogen const* h = ph->AsHydrogen();
                    if (o == nullptr || h == nullptr) continue;
                    auto const v = h->position - o->position;
                    double const r = v.Length();
                    if (r > 2.9) continue;
                    auto const degrees = [](double cosine) { return std::acos(cosine) * kDegreesPerRadian; };
                    std::printf("HBOND %s %.4s %s %.4s r %.3f angH %6.1f angO %6.1f %6.1f E %.3f\n", ro->IdString(),
                                no.Text(), rh->IdString(), nh.Text(), r, degrees(-Dot(v, h->direction) / r),
                                degrees(Dot(v, o->directions[0]) / r), degrees(Dot(v, o->directions[1]) / r),
                                o->InteractionEnergy(*h));
                }
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: energy_probe IN.pdb PARAMETERS.ini\n");
        return 1;
    }
    // A parameter file that is missing or gives no parameters is refused, as Tupex4 -p
    // refuses it: the probe never scores with the built-in parameters.
    std::string const parameters = Tupex4::LocateParameterFile(argv[2]);
    if (parameters.empty()) return 1;
    try {
        Chemistry::pdbData input;
        Chemistry::Protein protein;
        input.ReadPDB(argv[1], nullptr, false);
        protein.Add(input, nullptr);
        auto* space = static_cast<CConformationalSpace*>(TUPEX::CreateConformationalSpace(parameters.c_str(), "probe"));
        residue_backbones::AddResidueBackbones(protein, space, true);
        Tupex4::CreateDefaultRotamers(protein, space, space->cfg.FilePath);

        // The input's own side chains join as rotamers, switched off for the first search.
        // Each residue is found in the workspace as the program finds it, by its packed
        // position; its side chain is that of the location the model takes.
        std::map<CResidue*, std::vector<TRotamer*>> crystal;
        for (Chemistry::Residue const* source : protein.Residues->All) {
            auto* residue = dynamic_cast<CResidue*>(space->Residue(source->pdbPos.HashCode()));
            Chemistry::ResidueRotamer const* variant = residue_backbones::ModelledLocation(*source);
            if (residue == nullptr || variant == nullptr) continue;
            if (variant->type.Code < 0 || variant->type.Code >= Chemistry::ResidueType::ALA) continue;
            if (!variant->ChiAnglesDefined(false)) continue;
            TUPEX::ResRotInfo fitted[246];
            unsigned short const n = Approximate(fitted, residue, variant, false, false, false, 0);
            for (unsigned short k = 0; k < n; ++k) {
                TUPEX::IRotamer* r = residue->CreateRotamer(fitted[k]);
                r->Disable();
                crystal[residue].push_back(dynamic_cast<TRotamer*>(r));
            }
        }
        // Without them both solutions would be one and the same.
        if (crystal.empty()) {
            std::fprintf(stderr, "energy_probe: no side chain of \"%s\" could be taken as it is\n", argv[1]);
            TUPEX::DeleteConformationalSpace(space);
            return 1;
        }
        space->DeriveOptimum(nullptr, nullptr);
        Solution const predicted = Optimal(*space);
        for (auto& [residue, list] : crystal) {
            for (TRotamer* r : residue->rotamers) r->Disable();
            for (TRotamer* r : list) r->Enable();
        }
        space->DeriveOptimum(nullptr, nullptr);
        Solution const native = Optimal(*space);
        // Both solutions scored in one interaction graph.
        for (auto& [key, residue] : space->rMap)
            for (TRotamer* r : residue->rotamers) r->Enable();
        space->ComputeInteractionGraph(nullptr);

        PrintTotal(predicted, "predicted");
        PrintTotal(native, "crystal");
        for (auto& [residue, c] : native) {
            auto const found = predicted.find(residue);
            if (found == predicted.end() || crystal.count(residue) == 0) continue;
            TRotamer const* p = found->second;
            bool const right = std::isnan(Chi(c, 0)) || AngleGap(Chi(c, 0), Chi(p, 0)) <= 40;
            std::printf("RES %s %s chi1 %7.1f %7.1f chi2 %7.1f %7.1f self %8.3f %8.3f -lnp %8.3f %8.3f pair %8.3f %8.3f\n",
                        residue->IdString(), right ? "ok" : "WRONG", Chi(p, 0), Chi(c, 0), Chi(p, 1), Chi(c, 1),
                        p->GetSelfEnergy(), c->GetSelfEnergy(), -std::log(p->AsResidue()->probability),
                        -std::log(c->AsResidue()->probability), PairSum(predicted, residue, p),
                        PairSum(native, residue, c));
        }
        for (auto i = native.begin(); i != native.end(); ++i)
            for (auto j = native.begin(); j != i; ++j) {
                auto const pi = predicted.find(i->first);
                auto const pj = predicted.find(j->first);
                if (pi == predicted.end() || pj == predicted.end()) continue;
                double const e = i->second->GetPairwiseEnergy(j->second);
                double const ep = pi->second->GetPairwiseEnergy(pj->second);
                if (std::fabs(e) > 0.5 || std::fabs(ep) > 0.5)
                    std::printf("PAIR %s %s crystal %9.3f predicted %9.3f\n", i->first->IdString(),
                                j->first->IdString(), e, ep);
            }
        PrintHydrogenBonds(native);
        TUPEX::DeleteConformationalSpace(space);
    } catch (char const* text) {
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
    return 0;
}
