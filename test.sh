#!/usr/bin/env bash
# Builds the project twice (optimized, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test of both builds, installs the optimized
# build into a temporary prefix and builds the example interface client against it; then
# compiles everything, tests included, with clang too, and builds the fuzz targets with
# clang and runs each one briefly from its seeds.
# On a fresh Debian machine it first installs what is missing.
# Usage: ./test.sh (no arguments)
set -euo pipefail
source "$(dirname "$0")/scripts/usage.sh"
answer_options "$@"
(($# == 0)) || refuse_call "no arguments are taken, not $*"
cd "$(dirname "$0")"
source scripts/setup.sh
tupex_install_packages

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTUPEX_BENCHMARKS=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure
# The installed tree alone serves an outside program of the programming interface.
scripts/install_check.sh build/release

# The sanitizers' reports need only line tables, and their build is checked at -O1, as
# the sanitizers advise: it compiles in about half the time of -O2 -g.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUPEX_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

# Every source and test must compile with clang as well as with g++. Unoptimized, the
# quickest to compile: only compiling is checked here (the tests run in the builds above).
cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
      -DCMAKE_CXX_COMPILER=clang++ -DTUPEX_BENCHMARKS=ON
cmake --build build/clang -j "$jobs"

scripts/fuzz.sh 10
