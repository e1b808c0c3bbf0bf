#!/usr/bin/env bash
# The main job: builds the toolkit and shows it at work.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

echo "== a VM program assembled in two passes and run in the interpreter =="
./build/qel r examples/fib.qel
