#!/usr/bin/env bash
# Debian packages for building and testing the whole toolkit (binutils: GNU
# as, nm and objdump, which check the GNU text streams of qel and the exports
# of libqel; tzdata: the zone data behind the core-library layer's host time
# zone and its tests; nlohmann-json3-dev: the JSON of qel-dap, the debug
# adapter; emscripten, node and chromium build the playground and run its
# browser test; man-db shows the man pages, pkgconf builds a host program from
# the installed package, dpkg-dev and file let CPack find the Debian package's
# dependencies).
set -euo pipefail
pkgs=(cmake g++ make libgtest-dev googletest nasm binutils libunicorn-dev libxbyak-dev
      g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user tmux
      clang libclang-rt-14-dev tzdata nlohmann-json3-dev emscripten nodejs chromium
      man-db pkgconf dpkg-dev file)
missing=()
# npm comes with some builds of node; Debian's own node needs Debian's npm.
command -v npm >/dev/null 2>&1 || pkgs+=(npm)
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
