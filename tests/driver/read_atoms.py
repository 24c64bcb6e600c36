#!/usr/bin/env python3
"""Reads a model with gemmi and with Biopython and prints how many atoms each found.

Usage: read_atoms.py MODEL.pdb

Prints "gemmi N" and "biopython N", one line each; fails (status 1, with the reason)
when either reader is missing or cannot read the model.
"""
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

path = sys.argv[1]
structure = gemmi.read_structure(path)
print("gemmi", structure[0].count_atom_sites())
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    parsed = PDBParser(QUIET=True).get_structure("model", path)
print("biopython", sum(1 for _ in parsed[0].get_atoms()))
