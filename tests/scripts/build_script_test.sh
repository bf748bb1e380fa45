#!/usr/bin/env bash
# scripts/build.sh must build the tests and benchmarks even where an earlier
# scripts/run.sh left them off in build/'s cache. A stand-in cmake on PATH
# records each call, so nothing is configured or built; what counts is the
# last setting of each option on the configure line (cmake takes the last).
set -euo pipefail
source_dir=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/cmake" <<'FAKE'
#!/usr/bin/env bash
printf '%s\n' "$*" >>"$CALLS"
FAKE
chmod +x "$fake/cmake"
export CALLS=$fake/calls

last_setting() {  # option, configure line
  tr ' ' '\n' <<<"$2" | sed -n "s/^-D$1=//p" | tail -n 1
}
check() {  # what, arguments to build.sh, expected VARN_TESTS, expected VARN_BENCH
  : >"$CALLS"
  PATH=$fake:$PATH bash "$source_dir/scripts/build.sh" $2
  local configure
  configure=$(grep -- '-S \. -B build' "$CALLS" || true)
  local tests bench
  tests=$(last_setting VARN_TESTS "$configure")
  bench=$(last_setting VARN_BENCH "$configure")
  if [ "$tests" != "$3" ] || [ "$bench" != "$4" ]; then
    echo "FAILED: $1: VARN_TESTS=${tests:-unset} VARN_BENCH=${bench:-unset}, wanted $3 and $4" >&2
    exit 1
  fi
  grep -q -- '--build build' "$CALLS" || { echo "FAILED: $1: no build step" >&2; exit 1; }
}
check "by hand, after the demo run" "" ON ON
check "as scripts/run.sh calls it" "-DVARN_TESTS=OFF -DVARN_BENCH=OFF" OFF OFF
echo "passed"
