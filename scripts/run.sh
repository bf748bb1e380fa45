#!/usr/bin/env bash
# Installs what is missing, builds, and starts varnpas in the demo suite
# directory demo-suite/ (made on the first run), the drive setting pointing at it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DVARN_TESTS=OFF -DVARN_BENCH=OFF
demo=$PWD/demo-suite
[ -d "$demo" ] || build/make-demo-suite "$demo"
cd "$demo"
VARNPAS_DRIVE="$demo" exec "$OLDPWD/build/varnpas" "$@"
