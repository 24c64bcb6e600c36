#!/usr/bin/env bash
# Builds the tree with ThreadSanitizer in build/tsan, installs it into a temporary prefix
# and runs the client that uses workspaces from several threads against it, built with
# ThreadSanitizer too; any report of a data race stops the run with a failure.
# Usage: scripts/tsan_check.sh [input PDB file, default ../shared/data/bench/dev/1CRN.pdb]
set -euo pipefail
source "$(dirname "$0")/usage.sh"
answer_options "$@"
(($# <= 1)) || refuse_call "one input PDB file at most, not $#"
input=$(realpath -m "${1:-$(dirname "$0")/../../shared/data/bench/dev/1CRN.pdb}")
[[ -f $input ]] || refuse_call "the input PDB file $input is not a file"
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUPEX_TESTS=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build/tsan -j "$(nproc)"
cmake --install build/tsan --prefix "$scratch/prefix"
cmake -S tests/installed/separate_workspaces -B "$scratch/client" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_PREFIX_PATH="$scratch/prefix" \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build "$scratch/client"
mkdir "$scratch/run"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    "$scratch/client/separate_workspaces" "$scratch/prefix/bin/Tupex4.ini" "$input" "$scratch/run"
