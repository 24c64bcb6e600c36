#!/usr/bin/env bash
# Builds the optimized programs and runs them on a real example.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
tupex_install_packages

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"

# Until the Tupex4 program exists, the foundation library's demonstration reads its
# options and the program's parameter file, prints the values asked for (one taking a
# default) and reports a key the file does not hold as an error text.
demo=build/release/tools/orv_demo/orv_demo
"$demo" -p data/Tupex4.ini -k RotLib/FilePath -k HydrogenBonds/qq_Boost \
    -k HydrogenBonds/OptDistVar=0.6 -k Extra_ARG/cfrmRT -k RotLib/Interpolation -k Never/Read
# An option argument longer than its 512-character buffer is refused with the framed
# error text of the option reader.
"$demo" -p "$(printf 'long/%.0s' {1..120})Tupex4.ini"
