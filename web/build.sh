#!/usr/bin/env bash
# Builds the playground's static site into DIR (default build-web/ at the top
# of the tree): the VM library compiled to WebAssembly with Debian's
# emscripten (the interpreter only), and the page's script with its npm
# packages bundled by esbuild. The site is static: serve DIR as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-web}")
wasm_build="${out%/}-wasm"  # emscripten's build tree, beside the site
# Emscripten's scripts run on the system's node and need its packages.
export NODE_PATH=/usr/share/nodejs

emcmake cmake -S "$root" -B "$wasm_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$wasm_build" -j4 --target qelweb

cd "$root/web"
# The pinned packages of package-lock.json, installed again when it changed.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
mkdir -p "$out"
./node_modules/.bin/esbuild src/main.js --bundle --minify --format=esm --target=es2020 \
  --loader:.qel=text --outfile="$out/app.js" --log-level=warning
cp index.html style.css sw.js "$out/"
cp "$wasm_build/qelweb.js" "$wasm_build/qelweb.wasm" "$out/"
echo "playground built in $out"
