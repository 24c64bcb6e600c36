#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, then configures, builds and runs two
# clients of the programming interface against that prefix alone: the example client,
# and one that holds workspaces of different parameter files at once and uses them from
# several threads. Everything it makes lies in one temporary folder, removed at the end.
# Usage: scripts/install_check.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix"
cmake -S examples/interface_client -B "$scratch/client" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$scratch/prefix"
cmake --build "$scratch/client"
"$scratch/client/interface_client" "$scratch/prefix/bin/Tupex4.ini" \
    ../shared/data/bench/dev/1CRN.pdb "$scratch/1CRN.workspace"
cmake -S tests/installed/separate_workspaces -B "$scratch/separate" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$scratch/prefix"
cmake --build "$scratch/separate"
mkdir "$scratch/separate_run"
"$scratch/separate/separate_workspaces" "$scratch/prefix/bin/Tupex4.ini" \
    ../shared/data/bench/dev/1CRN.pdb "$scratch/separate_run"
