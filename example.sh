#!/usr/bin/env bash
# Builds the optimized programs and runs them on a real example.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
tupex_install_packages

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"
