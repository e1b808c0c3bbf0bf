#!/usr/bin/env bash
# Builds the playground (web/build.sh, into build-web/) and serves it on
# http://127.0.0.1:8000/ (PORT changes the port). Installs what the build
# needs from Debian's packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash web/build.sh build-web
exec node web/serve.mjs build-web "${PORT:-8000}"
