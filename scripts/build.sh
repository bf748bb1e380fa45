#!/usr/bin/env bash
# Configures and builds one of the build directories of CMakePresets.json,
# each with its own purpose and its own cache:
#   tests  build/        the program and the tests, warnings as errors (the default)
#   run    build-run/    the program alone, as scripts/run.sh starts it
#   bench  build-bench/  the program and the benchmarks
#   asan   build-asan/   the tests under AddressSanitizer and UBSan
#   fuzz   build-fuzz/   the fuzz targets (clang)
# Usage: scripts/build.sh [PRESET] [CMAKE_OPTION...]; the options go to
# cmake's configure step after the preset's. VARN_JOBS overrides the number
# of jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=tests
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
  preset=$1
  shift
fi
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j"${VARN_JOBS:-$(nproc)}"
