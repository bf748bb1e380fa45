#!/usr/bin/env bash
# Installs what is missing, builds, and starts varnpas in the demo suite
# directory demo-suite/ (made, or brought up to date, by varnpas-demo-suite),
# the drive setting pointing at it. Arguments go to varnpas (which ignores
# them, as the suite's modules pass some).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DVARN_TESTS=OFF -DVARN_BENCH=OFF
demo=$PWD/demo-suite
build/varnpas-demo-suite "$demo"
# The screen's frames and block letters need a UTF-8 locale.
if [ "$(locale charmap 2>/dev/null || true)" != "UTF-8" ]; then
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
fi
cd "$demo"
VARNPAS_DRIVE="$demo" exec "$OLDPWD/build/varnpas" "$@"
