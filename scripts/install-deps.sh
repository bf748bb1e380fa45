#!/usr/bin/env bash
# Installs the Debian packages that varnpas needs, when any is missing. Needs
# root (or sudo).
#
#   scripts/install-deps.sh run     what building and running need (scripts/run.sh)
#   scripts/install-deps.sh test    that and what the tests need (scripts/test.sh)
#   scripts/install-deps.sh --list run|test    prints the set's names, one a line
#
# The README lists both sets; tests/scripts/install_script_test.sh holds it
# to these lists.
set -euo pipefail

# Building and running: the compiler, cmake (with pkg-config, through which
# it finds the curses library's flags) and the wide-character curses library.
run_packages=(build-essential cmake pkg-config libncurses-dev)
# The tests on top: the test and benchmark frameworks; tmux for the
# end-to-end tests; python3-dbf, dbview and sqlite3 as independent readers
# and yardsticks; clang with its runtimes for the fuzz targets; dpkg-dev,
# file, mandoc and lintian for the package; samba, smbnetfs and fuse3 for the
# tests on an SMB share.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev tmux python3 python3-dbf
               sqlite3 dbview clang libclang-rt-14-dev dpkg-dev file mandoc lintian
               samba smbnetfs fuse3)

usage() {
  echo "usage: $0 [--list] run|test" >&2
  exit 2
}
list=false
if [ "${1:-}" = --list ]; then
  list=true
  shift
fi
(($# == 1)) || usage
case $1 in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) usage ;;
esac
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
