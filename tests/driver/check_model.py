#!/usr/bin/env python3
"""Reads a Tupex4 model with gemmi and compares it with the input structure.

Usage: check_model.py INPUT.pdb MODEL.pdb [--no-hydrogens]

Fails (status 1, with the reason) when gemmi cannot read the model, when the model
has no residue, when a backbone atom (N, CA, C, O) of an input residue that the model
holds is missing or has moved, or, with --no-hydrogens, when the model has hydrogens.
Input atoms with alternate locations are taken at their first location.
"""
import sys

try:
    import gemmi
except ImportError:
    sys.exit("gemmi is missing: install the Debian package python3-gemmi (scripts/setup.sh does)")

BACKBONE = ("N", "CA", "C", "O")


def first_locations(residue):
    atoms = {}
    for atom in residue:
        atoms.setdefault(atom.name, atom)
    return atoms


def key(chain, residue):
    return chain.name, residue.seqid.num, residue.seqid.icode


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    reference = gemmi.read_structure(sys.argv[1])
    model = gemmi.read_structure(sys.argv[2])
    no_hydrogens = "--no-hydrogens" in sys.argv[3:]
    if len(model) != 1:
        sys.exit(f"the model holds {len(model)} models")
    predicted = {}
    for chain in model[0]:
        for residue in chain:
            predicted[key(chain, residue)] = first_locations(residue)
            if no_hydrogens and any(atom.element == gemmi.Element("H") for atom in residue):
                sys.exit(f"hydrogens in {chain.name} {residue.seqid}")
    if not predicted:
        sys.exit("the model holds no residue")
    compared = 0
    for chain in reference[0]:
        for residue in chain:
            atoms = predicted.get(key(chain, residue))
            if atoms is None:
                continue
            given = first_locations(residue)
            for name in BACKBONE:
                if name not in given:
                    continue
                if name not in atoms:
                    sys.exit(f"{name} of {chain.name} {residue.seqid} is missing from the model")
                a, b = given[name].pos, atoms[name].pos
                if (round(a.x, 3), round(a.y, 3), round(a.z, 3)) != (round(b.x, 3), round(b.y, 3), round(b.z, 3)):
                    sys.exit(f"{name} of {chain.name} {residue.seqid} moved from {a} to {b}")
                compared += 1
    if compared == 0:
        sys.exit("no backbone atom of the input is in the model")
    print(f"{len(predicted)} residues read, {compared} backbone atoms as in the input")


if __name__ == "__main__":
    main()
