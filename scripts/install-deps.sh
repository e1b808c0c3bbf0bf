#!/usr/bin/env bash
# Debian packages for building and testing the whole toolkit (binutils: GNU
# as, nm and objdump, which check the GNU text streams of qel and the exports
# of libqel; tzdata: the zone data behind the core-library layer's host time
# zone and its tests; man-db shows the man pages, pkgconf builds a host program
# from the installed package, dpkg-dev and file let CPack find the Debian
# package's dependencies).
set -euo pipefail
pkgs=(cmake g++ make libgtest-dev googletest nasm binutils libunicorn-dev libxbyak-dev
      g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user tmux
      clang libclang-rt-14-dev tzdata man-db pkgconf dpkg-dev file)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
