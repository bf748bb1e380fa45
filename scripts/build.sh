#!/usr/bin/env bash
# Configures and builds varnpas into build/ (the program is build/varnpas),
# with the tests and benchmarks: they are turned on explicitly, since
# scripts/run.sh leaves them off in build/'s cache. Arguments go to cmake's
# configure step after these, so they can turn either off again.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARN_TESTS=ON -DVARN_BENCH=ON "$@" >/dev/null
cmake --build build -j"$jobs"
