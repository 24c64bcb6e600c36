#!/usr/bin/env python3
"""Reads a Tupex4 model with gemmi and Biopython and compares it with the input structure.

Usage: check_model.py INPUT.pdb MODEL.pdb [--no-hydrogens]

Fails (status 1, with the reason) when gemmi cannot read the model, when Biopython's
strict parser refuses it or its permissive parser warns about it, when the model has
no residue, when its residues are not in the order the input gives them, when a
backbone atom (N, CA, C, O, and OXT where the input gives one to a residue whose C is
not bonded to the next residue's N; OT1 and OT2, OC1 and OC2, O1 and O2 read as O and
OXT) of an input residue that the model holds is missing,
has moved or has another occupancy or temperature factor than in the input, when an
atom the model places has other values than 1.00 and 0.00, or, with --no-hydrogens,
when the model has hydrogens. Input atoms with alternate locations are taken at their
first location.
"""
import re
import sys
import warnings

try:
    import gemmi
except ImportError:
    sys.exit("gemmi is missing: install the Debian package python3-gemmi (scripts/setup.sh does)")

try:
    from Bio.PDB import PDBParser
except ImportError:
    sys.exit("Biopython is missing: install the Debian package python3-biopython (scripts/setup.sh does)")

BACKBONE = ("N", "CA", "C", "O")


def read_by_biopython(path):
    """None when both parsers read the file without a word, else what they said."""
    try:
        PDBParser(PERMISSIVE=0).get_structure("model", path)
    except Exception as error:  # the strict parser raises on what it cannot take
        return f"Biopython's strict parser refuses the model: {error}"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        PDBParser(PERMISSIVE=1).get_structure("model", path)
    if caught:
        return f"Biopython warns {len(caught)} times, first: {caught[0].message}"
    return None


# A docking tool's partial charge across columns 71-76: a decimal number with its point.
DOCKING_CHARGE = re.compile(r" *[+-]?(\d+\.\d*|\.\d+) *")


def segment_id(line):
    """Columns 73-76 without blanks, as Tupex4 reads a segment id: none where columns 71-76
    hold a docking charge."""
    line = line.rstrip("\r\n")
    return "" if DOCKING_CHARGE.fullmatch(line[70:76]) else line[72:76].strip()


def residues_in_file_order(path):
    """Chain, number, insertion code and segment id of each residue, in the order of its first atom line."""
    order = {}
    with open(path, errors="replace") as text:
        for line in text:
            if line.startswith(("ATOM  ", "HETATM")):
                order.setdefault((line[21:27], segment_id(line)), len(order))
    return list(order)


# The C-terminal oxygens under the names simulation packages give them, as Tupex4 reads them.
TERMINAL_OXYGENS = {"OT1": "O", "OT2": "OXT", "OC1": "O", "OC2": "OXT", "O1": "O", "O2": "OXT"}


def first_locations(residue, names=None):
    atoms = {}
    for atom in residue:
        atoms.setdefault((names or {}).get(atom.name, atom.name), atom)
    return atoms


def key(chain, residue):
    return chain.name, residue.seqid.num, residue.seqid.icode


def bonded_to_next(chain, index):
    """Whether the residue's C lies within a bond's length of the next residue's N."""
    if index + 1 >= len(chain):
        return False
    here = first_locations(chain[index])
    after = first_locations(chain[index + 1])
    return "C" in here and "N" in after and here["C"].pos.dist(after["N"].pos) < 2.0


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
    complaint = read_by_biopython(sys.argv[2])
    if complaint:
        sys.exit(complaint)
    written = residues_in_file_order(sys.argv[2])
    kept = set(written)
    given = [residue for residue in residues_in_file_order(sys.argv[1]) if residue in kept]
    if written != given:
        first = next((i for i, (a, b) in enumerate(zip(written, given)) if a != b), min(len(written), len(given)) - 1)
        sys.exit(f"residue {first + 1} of the model is {written[first]}, where the input gives {given[first]}")
    compared = 0
    kept = set()
    compared_residues = set()
    for chain in reference[0]:
        for index, residue in enumerate(chain):
            atoms = predicted.get(key(chain, residue))
            # Two residues at one position (one per alternate location): the first is modelled.
            if atoms is None or key(chain, residue) in compared_residues:
                continue
            compared_residues.add(key(chain, residue))
            given = first_locations(residue, TERMINAL_OXYGENS)
            for name in BACKBONE + ("OXT",):
                if name not in given or (name == "OXT" and name not in atoms and bonded_to_next(chain, index)):
                    continue
                if name not in atoms:
                    sys.exit(f"{name} of {chain.name} {residue.seqid} is missing from the model")
                a, b = given[name], atoms[name]
                if (round(a.pos.x, 3), round(a.pos.y, 3), round(a.pos.z, 3)) != (
                        round(b.pos.x, 3), round(b.pos.y, 3), round(b.pos.z, 3)):
                    sys.exit(f"{name} of {chain.name} {residue.seqid} moved from {a.pos} to {b.pos}")
                if (round(a.occ, 2), round(a.b_iso, 2)) != (round(b.occ, 2), round(b.b_iso, 2)):
                    sys.exit(f"{name} of {chain.name} {residue.seqid} has occupancy {b.occ:.2f} and temperature "
                             f"factor {b.b_iso:.2f}, where the input gives {a.occ:.2f} and {a.b_iso:.2f}")
                kept.add((key(chain, residue), name))
                compared += 1
    for chain in model[0]:
        for residue in chain:
            for atom in residue:
                if (key(chain, residue), atom.name) not in kept and (round(atom.occ, 2), round(atom.b_iso, 2)) != (1, 0):
                    sys.exit(f"{atom.name} of {chain.name} {residue.seqid}, placed by the model, has occupancy "
                             f"{atom.occ:.2f} and temperature factor {atom.b_iso:.2f}, not 1.00 and 0.00")
    if compared == 0:
        sys.exit("no backbone atom of the input is in the model")
    print(f"{len(predicted)} residues read, {compared} backbone atoms as in the input")


if __name__ == "__main__":
    main()
