#!/usr/bin/env bash
# The README's two commands, scripts/run.sh and scripts/test.sh, in a copy of
# the scripts with stand-ins on PATH for apt-get, dpkg-query (nothing is
# installed), cmake and ctest, and for the package and share scripts: each
# records its call, so nothing is installed, configured, built or tested.
# cmake's stand-in builds into the directory that CMakePresets.json gives
# the preset.
#   - run.sh installs only what building and running need, builds without
#     the tests in a directory of its own, makes the demo suite with the
#     source tree's manual and starts varnpas there in a UTF-8 locale;
#   - test.sh installs that and the tests' set, and tests, checks the package
#     and runs the sanitizers' tests each in the directory of its build, no
#     two builds sharing one;
#   - the README lists both sets as scripts/install-deps.sh has them;
#   - without /dev/fuse (hidden in a mount namespace of its own) test.sh's
#     share phase is one line and its last line says the phase was skipped.
#     Without the rights to make that namespace the case is left out and the
#     test ends skipped (77) once the rest has passed.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/tests/share" "$tree/tests/package" "$work/bin"
cp "$source_dir"/scripts/{run.sh,test.sh,build.sh,install-deps.sh} "$tree/scripts/"
cp "$source_dir/CMakePresets.json" "$tree/"
export CALLS=$work/calls

stand_in() {  # file, name it records, commands after the record
  printf '#!/usr/bin/env bash\nprintf "%%s %%s\\n" %s "$*" >>"$CALLS"\n%s\n' "$2" "${3:-}" >"$1"
  chmod +x "$1"
}
stand_in "$work/bin/apt-get" apt-get
stand_in "$work/bin/dpkg-query" dpkg-query "exit 1"
stand_in "$work/bin/sudo" sudo 'exec "$@"'
stand_in "$work/bin/ctest" ctest
stand_in "$tree/tests/share/with_smb_share.sh" with_smb_share
stand_in "$tree/tests/package/check_package.sh" check_package
# The build step leaves the two programs that run.sh starts: each records
# its arguments, directory, drive setting and locale; the demo-suite maker
# makes its directory.
cat >"$work/program" <<'PROGRAM'
#!/usr/bin/env bash
printf '%s %s dir=%s drive=%s charmap=%s\n' "$(basename "$0")" "$*" "$PWD" "${VARNPAS_DRIVE:-}" \
  "$(locale charmap)" >>"$CALLS"
[ "$(basename "$0")" = varnpas ] || mkdir -p "${!#}"
PROGRAM
# A preset's directory (relative to the tree) and its cache settings, one
# VAR=VALUE a line, those of the presets it inherits included.
cat >"$work/preset.py" <<'PRESET'
import json, sys
presets = {p["name"]: p for p in json.load(open(sys.argv[1]))["configurePresets"]}
def field(name, key):
    p = presets[name]
    if key in p:
        return p[key]
    for parent in ([p["inherits"]] if isinstance(p.get("inherits"), str) else p.get("inherits", [])):
        value = field(parent, key)
        if value is not None:
            return value
    return None
def cache(name):
    p = presets[name]
    settings = {}
    for parent in ([p["inherits"]] if isinstance(p.get("inherits"), str) else p.get("inherits", [])):
        settings.update(cache(parent))
    settings.update(p.get("cacheVariables", {}))
    return settings
if sys.argv[3] == "dir":
    print(field(sys.argv[2], "binaryDir").replace("${sourceDir}/", ""))
else:
    for var, value in cache(sys.argv[2]).items():
        print(f"{var}={value}")
PRESET
stand_in "$work/bin/cmake" cmake 'if [ "$1" = --build ] && [ "$2" = --preset ]; then
  dir=$(python3 "$PRESET_READER" CMakePresets.json "$3" dir)
  mkdir -p "$dir"
  for p in varnpas varnpas-demo-suite; do install -m 755 "$PROGRAM" "$dir/$p"; done
fi'
export PROGRAM=$work/program PRESET_READER=$work/preset.py
preset_dir() { python3 "$PRESET_READER" "$tree/CMakePresets.json" "$1" dir; }
preset_setting() {  # preset, variable
  python3 "$PRESET_READER" "$tree/CMakePresets.json" "$1" cache | sed -n "s/^$2=//p"
}
configured() {  # the presets configured, in order
  sed -n 's/^cmake --preset \([^ ]*\).*/\1/p' "$CALLS"
}
export PATH=$work/bin:$PATH

installed() {  # the packages apt-get was asked to install, sorted
  sed -n 's/^apt-get install -y -qq //p' "$CALLS" | tr ' ' '\n' | sed '/^$/d' | sort
}
set_of() { bash "$source_dir/scripts/install-deps.sh" --list "$1" | sort; }

# run.sh
: >"$CALLS"
(cd "$tree" && LANG=C LC_ALL=C bash scripts/run.sh </dev/null >"$work/run.out" 2>&1) ||
  fail "run.sh: $(cat "$work/run.out")"
[ "$(installed)" = "$(set_of run)" ] || fail "run.sh installed: $(installed | xargs)"
for p in samba smbnetfs fuse3 tmux libgtest-dev lintian; do
  installed | grep -qx "$p" && fail "run.sh installed $p"
done
[ "$(configured | xargs)" = run ] || fail "run.sh configured: $(configured | xargs)"
grep -q '^cmake --build --preset run' "$CALLS" || fail "run.sh built nothing"
[ "$(preset_setting run VARN_TESTS)/$(preset_setting run VARN_BENCH)" = OFF/OFF ] ||
  fail "run.sh's build has the tests or benchmarks"
grep -qx "varnpas-demo-suite --manual demo/VARNPAS.DOC $tree/demo-suite dir=$tree drive= charmap=.*" "$CALLS" ||
  fail "run.sh made the demo suite as: $(grep '^varnpas-demo-suite' "$CALLS" || true)"
grep -qx "varnpas  dir=$tree/demo-suite drive=$tree/demo-suite charmap=UTF-8" "$CALLS" ||
  fail "run.sh started varnpas as: $(grep '^varnpas ' "$CALLS" || true)"

# The README's lists.
readme_list() {  # the words of the last `...` on the README's line that starts with $1
  grep -F -- "$1" "$source_dir/README.md" | head -n 1 | sed 's/.*`\([^`]*\)`[^`]*$/\1/' | tr ' ' '\n' | sort
}
[ "$(readme_list '- building and running')" = "$(set_of run)" ] ||
  fail "the README's run set is not install-deps.sh's: $(readme_list '- building and running' | xargs)"
[ "$(sort -u <(readme_list '- building and running') <(readme_list '- the tests as well'))" = "$(set_of test)" ] ||
  fail "the README's test set is not install-deps.sh's: $(readme_list '- the tests as well' | xargs)"

# test.sh's builds (the copy has no fuzz targets): the tests and the package
# in the tests' build, the sanitizers' tests in theirs, each build in a
# directory no other build (run.sh's included) configures.
tested_in_their_builds() {
  [ "$(configured | xargs)" = "tests asan" ] || fail "test.sh configured: $(configured | xargs)"
  local tests_dir asan_dir
  tests_dir=$(preset_dir tests)
  asan_dir=$(preset_dir asan)
  [ "$(preset_setting tests VARN_TESTS)" = ON ] || fail "the tests' build has no tests"
  [ "$(preset_setting asan VARN_SANITIZE)" = ON ] || fail "the sanitizers' build has no sanitizers"
  grep -q "^ctest --test-dir $tests_dir .*-LE share" "$CALLS" || fail "test.sh ran no tests in $tests_dir"
  grep -q "^check_package $tests_dir\$" "$CALLS" || fail "test.sh checked no package in $tests_dir"
  grep -q "^ctest --test-dir $asan_dir " "$CALLS" || fail "test.sh ran no tests in $asan_dir"
  local dirs
  dirs=$(for p in run tests asan fuzz; do preset_dir "$p"; done)
  [ "$(sort -u <<<"$dirs" | wc -l)" -eq 4 ] || fail "builds share a directory: $(xargs <<<"$dirs")"
}

# test.sh, with the share phase where this machine has /dev/fuse.
if [ -c /dev/fuse ]; then
  : >"$CALLS"
  (cd "$tree" && bash scripts/test.sh </dev/null >"$work/test.out" 2>&1) || fail "test.sh: $(cat "$work/test.out")"
  [ "$(installed)" = "$(set_of test)" ] || fail "test.sh installed: $(installed | xargs)"
  grep -q '^with_smb_share ctest .*-L share' "$CALLS" || fail "test.sh ran no share tests"
  tested_in_their_builds
  grep -q SKIPPED "$work/test.out" && fail "test.sh skipped: $(cat "$work/test.out")"
fi

# test.sh without /dev/fuse.
cat >"$work/hidden_fuse.sh" <<'HIDE'
set -e
: >"$1/not_a_device"
mount --bind "$1/not_a_device" /dev/fuse 2>/dev/null || exit 77
cd "$2" && exec bash scripts/test.sh </dev/null
HIDE
: >"$CALLS"
status=0
unshare -m bash "$work/hidden_fuse.sh" "$work" "$tree" >"$work/test.out" 2>&1 || status=$?
if [ "$status" -eq 77 ] || { [ "$status" -ne 0 ] && ! [ -s "$CALLS" ]; }; then
  echo "passed but for the case without /dev/fuse: no mount namespace here"
  exit 77
fi
[ "$status" -eq 0 ] || fail "test.sh without /dev/fuse: $(cat "$work/test.out")"
grep -q '^with_smb_share' "$CALLS" && fail "test.sh without /dev/fuse ran the share tests"
tested_in_their_builds
[ "$(grep -ci 'share' "$work/test.out")" -eq 2 ] ||
  fail "test.sh without /dev/fuse said of the share phase: $(grep -i share "$work/test.out")"
grep -q '^== tests on an SMB share: skipped, no /dev/fuse' "$work/test.out" ||
  fail "no skip line in: $(cat "$work/test.out")"
[ "$(tail -n 1 "$work/test.out")" = "SKIPPED: share (no /dev/fuse)" ] ||
  fail "test.sh ended with: $(tail -n 2 "$work/test.out")"
echo "passed"
