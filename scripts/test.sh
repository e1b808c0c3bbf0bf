#!/usr/bin/env bash
# Installs what the tests need from Debian's packages, then builds and runs every
# test suite: the host build, the same build under AddressSanitizer and
# UndefinedBehaviorSanitizer, the ARM build under qemu-arm, and the fuzz
# regression: the host build with clang and libFuzzer, each fuzz target run
# once over its corpus and saved crash inputs (fuzz/run.sh fuzzes for real);
# and the playground: its WebAssembly build, driven in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh

ctest_filter=()  # ctest arguments that pick a suite's tests; all when empty
run_suite() { # name, build dir, cmake options...
  local name=$1 dir=$2; shift 2
  echo "== $name =="
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" "${ctest_filter[@]}"
}

run_suite "host" build -DCMAKE_BUILD_TYPE=Release
run_suite "host, sanitizers" build-san -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON
run_suite "arm" build-arm -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
ctest_filter=(-R fuzz_regress)
run_suite "fuzz regression" build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

echo "== playground =="
bash web/build.sh build-web
node web/test/browser.test.mjs build-web build-web/screenshot.png
