#!/usr/bin/env bash
# Installs what is missing, builds, and starts varnpas in the demo suite
# directory demo-suite/ (made, or brought up to date, by varnpas-demo-suite
# with the source tree's manual), the drive setting pointing at it. The
# program is built in build-run/, without the tests (scripts/build.sh run).
# Arguments go to varnpas (which ignores them, as the suite's modules pass
# some). Installs only what building and running need; scripts/test.sh adds
# what the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
bash scripts/build.sh run
demo=$PWD/demo-suite
build-run/varnpas-demo-suite --manual demo/VARNPAS.DOC "$demo"
# The screen's frames and block letters need a UTF-8 locale.
if [ "$(locale charmap 2>/dev/null || true)" != "UTF-8" ]; then
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
fi
cd "$demo"
VARNPAS_DRIVE="$demo" exec "$OLDPWD/build-run/varnpas" "$@"
