#!/usr/bin/env bash
# Builds the optimized programs, predicts the side chains of a real crystal structure
# (hen egg-white lysozyme, 129 residues) on its own backbone and scores the model
# against the crystal structure.
# Usage: ./example.sh (no arguments)
set -euo pipefail
source "$(dirname "$0")/scripts/usage.sh"
answer_options "$@"
(($# == 0)) || refuse_call "no arguments are taken, not $*"
cd "$(dirname "$0")"
source scripts/setup.sh
tupex_install_packages

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"

structure=../shared/data/bench/dev/1AKI.pdb
model=build/example/1AKI_model.pdb
mkdir -p build/example
build/release/Tupex4 -i "$structure" -o "$model"
echo
python3 ../shared/tools/score_sidechains.py "$structure" "$model"
