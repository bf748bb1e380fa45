#!/usr/bin/env bash
# Builds the Debian package from a configured build tree and checks it: its
# control fields, that it lists the installed files, the copyright file
# (LICENSE's terms) and the changelog (its version and maintainer the
# package's), that lintian finds no error or warning beyond
# tests/package/lintian-overrides, that its programs run from the unpacked
# package (--version says the project's version, --help answers, a usage
# error is getopt's two lines and exit 2, the demo-suite maker finds the
# installed manual, no program carries the source tree's path), that every
# man page lints clean and names the others under SEE ALSO, that
# varnpas-check(1) lists every kind of finding, and that `cmake --install`
# into a DESTDIR gives the same tree.
#
#   tests/package/check_package.sh [BUILD_DIR]     (default: build)
#
# A new program is one more entry in `programs`; a new man page in man/ is
# checked as found.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}

programs=(varnpas varnpas-demo-suite varnpas-check varnpas-user)
# The tools that parse options (varnpas itself ignores what it is not asked).
tools=(varnpas-demo-suite varnpas-check varnpas-user)
settings=(drive drive.C master_password sample_user sample_password_1 sample_password_2
          tone mouse monochrome printer VARNPAS.INI VARNPAS_)

fail() { echo "check_package: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
maintainer=$(sed -n 's/^VARN_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
rm -f "$build"/varnpas_*.deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$build"/varnpas_"$version"-*_"$arch".deb)
[ -f "${debs[0]}" ] && ((${#debs[@]} == 1)) || fail "cpack made no varnpas_$version-REVISION_$arch.deb"
deb=${debs[0]}

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = varnpas ] || fail "Package: $(field Package)"
[[ "$(field Version)" =~ ^$version-[0-9]+$ ]] || fail "Version: $(field Version), not $version-REVISION"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = admin ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer), not $maintainer"
field Description | grep -q 'VARN business suite' || fail "Description: $(field Description)"
# Computed from the programs: the C library and the curses library they link.
for lib in libc6 libncursesw6; do
  field Depends | grep -q "\b$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done

# The files.
man_pages=()
for page in man/*.[1-8]; do
  man_pages+=("usr/share/man/man${page##*.}/$(basename "$page").gz")
done
doc=usr/share/doc/varnpas
expected=(usr/share/varnpas/VARNPAS.DOC "$doc/README.md" "$doc/copyright" "$doc/changelog.Debian.gz" "${man_pages[@]}")
for p in "${programs[@]}"; do expected+=("usr/bin/$p"); done
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents"
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done

dpkg-deb -x "$deb" "$work/package"

# The copyright file, in Debian's machine-readable form: LICENSE's copyright
# line and its terms.
copyright=$work/package/$doc/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: $(head -n 1 "$copyright")"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' LICENSE)" "$copyright" || fail "copyright: no copyright line of LICENSE"
# (the lines after the last "License: Expat", the paragraph that holds them)
awk '/^License: Expat$/ { terms = ""; next } { terms = terms $0 "\n" } END { printf "%s", terms }' "$copyright" |
  sed -e 's/^ //' -e 's/^\.$//' >"$work/terms"
diff "$work/terms" <(sed '1,/^Copyright (c)/d' LICENSE | sed '1{/^$/d}') >"$work/terms.diff" ||
  fail "copyright: the terms are not LICENSE's: $(cat "$work/terms.diff")"

# The changelog: its latest entry is this version, signed by the maintainer.
zcat "$work/package/$doc/changelog.Debian.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(field Version)" ] ||
  fail "changelog: version $(dpkg-parsechangelog -l "$work/changelog" -S Version), not $(field Version)"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$maintainer" ] ||
  fail "changelog: signed by $(dpkg-parsechangelog -l "$work/changelog" -S Maintainer), not $maintainer"

# lintian: no error or warning but those overridden, each with its reason,
# and no override that is no longer needed.
# (as root it says that it would rather not be run so: that is no fault)
lintian --fail-on none "$deb" >"$work/lintian" 2>"$work/lintian.err" ||
  fail "lintian could not check the package: $(cat "$work/lintian.err")"
sed -n 's/^[EW]: varnpas[^:]*: \([^ ]*\).*/\1/p' "$work/lintian" | sort -u >"$work/tags"
overrides=tests/package/lintian-overrides
{ grep -v -e '^#' -e '^$' "$overrides" || true; } >"$work/overrides"
reasonless=$(grep -v ':[[:space:]]*[^[:space:]]' "$work/overrides" || true)
[ -z "$reasonless" ] || fail "$overrides: an override without its reason: $reasonless"
sed 's/:.*//' "$work/overrides" | sort -u >"$work/overridden"
unexpected=$(comm -23 "$work/tags" "$work/overridden")
[ -z "$unexpected" ] || fail "lintian: $(grep -F -f <(echo "$unexpected") "$work/lintian")"
stale=$(comm -13 "$work/tags" "$work/overridden")
[ -z "$stale" ] || fail "$overrides: lintian no longer says $stale"

# The programs, run from the unpacked package, without a terminal.
bin="$work/package/usr/bin"
for p in "${programs[@]}"; do
  file -b "$bin/$p" | grep -q '^ELF.*, stripped' || fail "$p is no stripped program: $(file -b "$bin/$p")"
  ! grep -qaF "$PWD/" "$bin/$p" || fail "$p holds the source tree's path $PWD/"
  out=$("$bin/$p" --version </dev/null) || fail "$p --version failed"
  [ "$out" = "$p $version" ] || fail "$p --version said '$out', not '$p $version'"
  out=$("$bin/$p" --help </dev/null) || fail "$p --help failed"
done
for p in "${tools[@]}"; do
  status=0
  "$bin/$p" --bogus </dev/null >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] && ! [ -s "$work/out" ] || fail "$p --bogus: exit $status, $(cat "$work/out")"
  [ "$(cat "$work/err")" = "$p: unrecognized option '--bogus'
Try '$p --help' for more information." ] || fail "$p --bogus said: $(cat "$work/err")"
done
# -h is --help for the demo-suite maker, where it once made a directory "-h".
"$bin/varnpas-demo-suite" -h </dev/null | grep -q "^Usage: varnpas-demo-suite " || fail "varnpas-demo-suite -h is no help"
help=$("$bin/varnpas" --help </dev/null)
for s in "${settings[@]}"; do
  grep -qF -- "$s" <<<"$help" || fail "varnpas --help does not name $s"
done
# Any other argument still starts the program, which then wants a terminal.
if "$bin/varnpas" --helpx </dev/null >"$work/out" 2>&1; then fail "varnpas --helpx ran without a terminal"; fi
grep -q terminal "$work/out" || fail "varnpas --helpx: $(cat "$work/out")"
"$bin/varnpas-demo-suite" "$work/suite" || fail "varnpas-demo-suite failed"
cmp -s demo/VARNPAS.DOC "$work/suite/VARNPAS.DOC" || fail "the demo suite's manual is not the installed one"
[ -d "$work/suite/VARNPOS" ] && [ -f "$work/suite/VARN/VARNHELP.DBF" ] || fail "the demo suite lacks its directories"

# The man pages, as shipped.
names=()
for page in "${man_pages[@]}"; do names+=("$(basename "${page%.gz}")"); done
for page in "${man_pages[@]}"; do
  [ "$(gzip -dc "$work/package/$page" | gzip -9n | cmp - "$work/package/$page" && echo same)" = same ] ||
    fail "$page is not compressed with gzip -9n"
  # What mandoc says of this machine's own manual database (a stale
  # mandoc.db, or the package's own pages not installed) is no fault of
  # the page.
  lint=$(mandoc -T lint "$work/package/$page" 2>&1 | grep -v 'mandoc\.db' |
         grep -v "referenced manual not found: Xr \($(IFS='|'; echo "${names[*]%.*}" | sed 's/|/\\|/g')\) 1") || true
  [ -z "$lint" ] || fail "mandoc -T lint $page: $lint"
  # SEE ALSO names each of the others.
  see_also=$(gzip -dc "$work/package/$page" | sed -n '/^\.Sh SEE ALSO/,/^\.Sh/p')
  for other in "${names[@]}"; do
    [ "$other" = "$(basename "${page%.gz}")" ] && continue
    grep -q "^\.Xr ${other%.*} ${other##*.}" <<<"$see_also" || fail "$page: SEE ALSO does not name $other"
  done
done
# varnpas-check(1) lists, under FINDINGS, each kind of finding the checker
# gives (the quoted kinds of src/check that stand before a severity, open a
# table's role or are a kKind), and only kinds the checker's sources name.
gzip -dc "$work/package/usr/share/man/man1/varnpas-check.1.gz" | sed -n '/^\.Sh FINDINGS/,/^\.Sh /p' |
  sed -n 's/^\.It Cm //p' | sed 's/ , /\n/g' | sort -u >"$work/kinds.page"
[ -s "$work/kinds.page" ] || fail "varnpas-check(1) lists no kinds under FINDINGS"
grep -ohE '"[a-z]+(-[a-z]+)*"( : "[a-z]+(-[a-z]+)*")?, [^"]*Severity::|(TableRole [a-z_]+|check_table\([^,]+, )\{"[a-z]+(-[a-z]+)*"|kKind = "[a-z]+(-[a-z]+)*"' \
  src/check/*.cpp | grep -oE '"[a-z]+(-[a-z]+)*"' | tr -d '"' | sort -u >"$work/kinds.source"
[ -s "$work/kinds.source" ] || fail "no kinds of finding found in src/check"
unlisted=$(comm -23 "$work/kinds.source" "$work/kinds.page")
[ -z "$unlisted" ] || fail "varnpas-check(1) does not list the kinds $(echo $unlisted)"
while read -r kind; do
  grep -qF "\"$kind\"" src/check/*.cpp || fail "varnpas-check(1) lists $kind, which src/check never gives"
done <"$work/kinds.page"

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
