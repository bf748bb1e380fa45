#!/usr/bin/env bash
# Builds the Debian package from a configured build tree and checks it: its
# control fields, that it lists the installed files, that its programs run
# from the unpacked package (--version says the project's version, --help
# names the settings, the demo-suite maker finds the installed manual), that
# every man page lints clean, and that `cmake --install` into a DESTDIR
# gives the same tree.
#
#   tests/package/check_package.sh [BUILD_DIR]     (default: build)
#
# A new program is one more entry in `programs` (and in `answering` when it
# answers --help and --version); a new man page in man/ is checked as found.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}

programs=(varnpas varnpas-demo-suite varnpas-check varnpas-user)
answering=(varnpas varnpas-check varnpas-user)
settings=(drive drive.C master_password sample_user sample_password_1 sample_password_2
          tone mouse monochrome printer VARNPAS.INI VARNPAS_)

fail() { echo "check_package: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
arch=$(dpkg --print-architecture)
deb="$build/varnpas_${version}_${arch}.deb"
rm -f "$deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
[ -f "$deb" ] || fail "cpack made no $deb"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = varnpas ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = admin ] || fail "Section: $(field Section)"
field Maintainer | grep -q '<.*@.*>' || fail "Maintainer: $(field Maintainer)"
field Description | grep -q 'VARN business suite' || fail "Description: $(field Description)"
# Computed from the programs: the C library and the curses library they link.
for lib in libc6 libncursesw6; do
  field Depends | grep -q "\b$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done

# The files.
man_pages=()
for page in man/*.[1-8]; do
  man_pages+=("usr/share/man/man${page##*.}/$(basename "$page")")
done
expected=(usr/share/varnpas/VARNPAS.DOC usr/share/doc/varnpas/README.md "${man_pages[@]}")
for p in "${programs[@]}"; do expected+=("usr/bin/$p"); done
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents"
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done

# The programs, run from the unpacked package, without a terminal.
dpkg-deb -x "$deb" "$work/package"
bin="$work/package/usr/bin"
for p in "${programs[@]}"; do
  file -b "$bin/$p" | grep -q '^ELF.*, stripped' || fail "$p is no stripped program: $(file -b "$bin/$p")"
done
for p in "${answering[@]}"; do
  out=$("$bin/$p" --version </dev/null) || fail "$p --version failed"
  [ "$out" = "$p $version" ] || fail "$p --version said '$out', not '$p $version'"
  out=$("$bin/$p" --help </dev/null) || fail "$p --help failed"
done
help=$("$bin/varnpas" --help </dev/null)
for s in "${settings[@]}"; do
  grep -qF -- "$s" <<<"$help" || fail "varnpas --help does not name $s"
done
# Any other argument still starts the program, which then wants a terminal.
if "$bin/varnpas" --helpx </dev/null >"$work/out" 2>&1; then fail "varnpas --helpx ran without a terminal"; fi
grep -q terminal "$work/out" || fail "varnpas --helpx: $(cat "$work/out")"
"$bin/varnpas-demo-suite" "$work/suite" || fail "varnpas-demo-suite failed"
cmp -s demo/VARNPAS.DOC "$work/suite/VARNPAS.DOC" || fail "the demo suite's manual is not the installed one"

# The man pages, as shipped.
for page in "${man_pages[@]}"; do
  # What mandoc says of this machine's own manual database (a stale
  # mandoc.db) is no fault of the page.
  lint=$(mandoc -T lint "$work/package/$page" 2>&1 | grep -v 'mandoc\.db') || true
  [ -z "$lint" ] || fail "mandoc -T lint $page: $lint"
done

# cmake --install into a DESTDIR gives the package's tree: the same paths,
# kinds and modes, and the same bytes except for the stripped programs.
DESTDIR="$work/destdir" cmake --install "$build" --prefix /usr >/dev/null
tree() { (cd "$1" && find . -mindepth 1 -printf '%P %y %m\n' | sort); }
diff <(tree "$work/package") <(tree "$work/destdir") >"$work/tree.diff" ||
  fail "cmake --install gives another tree than the package:
$(cat "$work/tree.diff")"
while read -r path kind _; do
  [ "$kind" = f ] || continue
  [[ " ${programs[*]/#/usr/bin/} " == *" $path "* ]] && continue
  cmp -s "$work/package/$path" "$work/destdir/$path" || fail "$path differs"
done < <(tree "$work/package")

echo "check_package: $deb ok ($(wc -l <"$work/contents") entries)"
