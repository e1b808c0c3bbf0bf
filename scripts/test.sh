#!/usr/bin/env bash
# Installs what the tests need from Debian's packages, then builds and runs every
# test suite: the host build, the same build under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the ARM build under qemu-arm.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh

run_suite() { # name, build dir, cmake options...
  local name=$1 dir=$2; shift 2
  echo "== $name =="
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

run_suite "host" build -DCMAKE_BUILD_TYPE=Release
run_suite "host, sanitizers" build-san -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON
run_suite "arm" build-arm -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
