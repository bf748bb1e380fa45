#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test: the unit and scenario tests and the end-to-end tests in tmux (ctest),
# the tests labelled "share" with their suite on a real SMB share
# (tests/share/with_smb_share.sh), the Debian package
# (tests/package/check_package.sh), the whole suite again under AddressSanitizer
# and UBSan, and each fuzz target for a bounded time (VARN_FUZZ_SECONDS each,
# default 15).
#
# Build directories, each a preset of CMakePresets.json built by
# scripts/build.sh: build/ (tests: RelWithDebInfo, warnings as errors),
# build-asan/ (asan: Debug, sanitizers), build-fuzz/ (fuzz: clang, libFuzzer).
# VARN_JOBS overrides the number of jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
jobs=${VARN_JOBS:-$(nproc)}
export VARN_JOBS=$jobs
export LANG=C.UTF-8
# The end-to-end tests start their own terminals; a size pinned by the
# environment would override theirs.
unset LINES COLUMNS TMUX
SECONDS=0
phase() { echo "== $1 (at ${SECONDS}s)"; }

phase "build (warnings are errors)"
# The benchmarks are built apart (scripts/build.sh bench); the test command
# builds what the tests run, to stay within its time on a small machine.
bash scripts/build.sh tests

phase "tests"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 900 -LE share

# A phase that cannot run on this machine says so in its one line, and the
# summary names it again at the end.
skipped=()
if [ -c /dev/fuse ]; then
  phase "tests on an SMB share (smbd on the loopback, mounted with smbnetfs)"
  # One at a time: each test is many stations on the one user-space client,
  # and two of them side by side on a small machine slow it past its timeouts.
  bash tests/share/with_smb_share.sh \
    ctest --test-dir build --output-on-failure -j1 --timeout 900 -L share
else
  phase "tests on an SMB share: skipped, no /dev/fuse to mount it with"
  skipped+=("share (no /dev/fuse)")
fi

phase "package (the .deb, its programs unpacked, man pages, cmake --install)"
bash tests/package/check_package.sh build

phase "build under AddressSanitizer and UBSan"
bash scripts/build.sh asan

phase "tests under AddressSanitizer and UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1200 -LE 'no_sanitize|share'

phase "fuzz targets"
targets=()
for src in fuzz/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "${src%.cpp}")")
done
if ((${#targets[@]})); then
  # Only the fuzz targets and what they link: the program itself is not
  # needed in this build.
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$jobs" --target "${targets[@]}"
  seconds=${VARN_FUZZ_SECONDS:-15}
  # Each target in a fresh copy of its seed corpus; as many at once as there
  # are jobs. A crashing input is kept in build-fuzz/ as crash-<hash>.
  fuzz_one() {
    local name=$1 work
    work=$(mktemp -d)
    [ -d "fuzz/corpus/${name%_fuzz}" ] && cp -r "fuzz/corpus/${name%_fuzz}"/. "$work"/
    if "build-fuzz/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix=build-fuzz/ "$work" >"$work.log" 2>&1; then
      echo "-- $name: ${seconds}s, nothing found"
      rm -rf "$work" "$work.log"
    else
      echo "-- $name: FAILED"
      tail -50 "$work.log"
      return 1
    fi
  }
  failed=0
  running=0
  for name in "${targets[@]}"; do
    fuzz_one "$name" &
    running=$((running + 1))
    if ((running >= jobs)); then
      wait -n || failed=1
      running=$((running - 1))
    fi
  done
  while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
  done
  ((failed == 0)) || exit 1
fi
phase "all tests passed"
for what in ${skipped[@]+"${skipped[@]}"}; do
  echo "SKIPPED: $what"
done
