"""The energy probe scores the crystal's side chains and the prediction's, each as it is.

The probe is run on a development structure; Tupex4 is run on it with the same parameter
file. Every RES line must give, as the crystal's angles, those of the input structure and,
as the prediction's, those of Tupex4's model (cysteines aside: the model turns a bonded
cysteine's sulfur to the bond's geometry after the search); where the two models differ,
the two TOTAL lines differ too.

Usage: energy_probe_test.py ENERGY_PROBE TUPEX4 PARAMETER_FILE STRUCTURE"""
import math
import subprocess
import sys
import tempfile
from pathlib import Path

import gemmi

probe, program, parameters, structure = sys.argv[1:5]

# The atoms after N, CA that give chi1, and after CA that give chi2; a side chain whose
# chi2 flips by a half turn onto itself (ASP, PHE, TYR) is compared modulo 180.
CHI_ATOMS = {
    "ARG": ("CB", "CG", "CD"), "ASN": ("CB", "CG", "OD1"), "ASP": ("CB", "CG", "OD1"),
    "CYS": ("CB", "SG"), "GLN": ("CB", "CG", "CD"), "GLU": ("CB", "CG", "CD"),
    "HIS": ("CB", "CG", "ND1"), "ILE": ("CB", "CG1", "CD1"), "LEU": ("CB", "CG", "CD1"),
    "LYS": ("CB", "CG", "CD"), "MET": ("CB", "CG", "SD"), "PHE": ("CB", "CG", "CD1"),
    "PRO": ("CB", "CG", "CD"), "SER": ("CB", "OG"), "THR": ("CB", "OG1"),
    "TRP": ("CB", "CG", "CD1"), "TYR": ("CB", "CG", "CD1"), "VAL": ("CB", "CG1"),
}
HALF_TURN_CHI2 = {"ASP", "PHE", "TYR"}
TOLERANCE = 0.6  # degrees: angles are kept in tenths, coordinates in thousandths of an A


def angles(path):
    """{chain.number: [chi1, chi2 or None]}"""
    found = {}
    for chain in gemmi.read_structure(str(path))[0]:
        for residue in chain:
            names = CHI_ATOMS.get(residue.name)
            if names is None:
                continue
            try:
                atoms = [residue[name][0].pos for name in ("N", "CA") + names]
            except (RuntimeError, IndexError):
                continue
            chis = [math.degrees(gemmi.calculate_dihedral(*atoms[k:k + 4])) for k in range(len(atoms) - 3)]
            found[f"{chain.name}.{residue.seqid.num}"] = chis + [None] * (2 - len(chis))
    return found


def gap(a, b, period=360.0):
    d = abs(a - b) % period
    return min(d, period - d)


with tempfile.TemporaryDirectory() as folder:
    model = Path(folder) / "model.pdb"
    run = subprocess.run([program, "-i", structure, "-o", str(model), "-p", parameters],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"Tupex4 ended with status {run.returncode}: {run.stderr}")
    predicted_model = angles(model)
run = subprocess.run([probe, structure, parameters], capture_output=True, text=True)
if run.returncode != 0:
    sys.exit(f"energy_probe ended with status {run.returncode}: {run.stderr}")
crystal_model = angles(structure)

faults = []
totals = [line.split(None, 2)[2] for line in run.stdout.splitlines() if line.startswith("TOTAL ")]
rows = [line.split() for line in run.stdout.splitlines() if line.startswith("RES ")]
if len(totals) != 2 or not rows:
    sys.exit("the probe printed no two TOTAL lines and RES lines:\n" + run.stdout[-2000:])
models_differ = False
for row in rows:
    name = row[1]  # as the workspace names it: HIS as its protonation variant (HSD, ...)
    place = name.split(".", 1)[1]
    given = {"the crystal's": (crystal_model.get(place, [None, None]), [float(row[5]), float(row[8])]),
             "the model's": (predicted_model.get(place, [None, None]), [float(row[4]), float(row[7])])}
    for k in range(2):
        period = 180.0 if k == 1 and name[:3] in HALF_TURN_CHI2 else 360.0
        for whose, (expected, printed) in given.items():
            if whose == "the model's" and name.startswith("CYS"):
                continue
            if expected[k] is not None and not gap(printed[k], expected[k], period) <= TOLERANCE:
                faults.append(f"{name}: {whose} chi{k + 1} is {expected[k]:.1f}, the probe gives {printed[k]}")
        crystal, model = given["the crystal's"][0][k], given["the model's"][0][k]
        if crystal is not None and model is not None and gap(crystal, model, period) > 1.0:
            models_differ = True
if not models_differ:
    faults.append("the model and the crystal agree everywhere: the structure shows nothing")
elif totals[0] == totals[1]:
    faults.append("the two TOTAL lines are equal where the models differ: " + totals[0])
# A parameter file that is not there is refused as Tupex4 -p refuses it, before any scoring.
missing = parameters + ".missing"
refused = subprocess.run([probe, structure, missing], capture_output=True, text=True)
if refused.returncode != 1 or f"Can't locate configuration file \"{missing}\"" not in refused.stderr:
    faults.append(f"a missing parameter file gave status {refused.returncode}: {refused.stderr[-300:]}")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
