#!/usr/bin/env bash
# cpack -G DEB makes one Debian package with the programs, the library, the
# header, the man pages and share/qel under /usr, declaring the unicorn and
# nasm runtime packages among its dependencies.
# usage: deb.sh BUILD_DIR VERSION
set -u
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/log" 2>&1
status=$?
if [ "$status" != 0 ] || grep -q "CPack Error" "$work/log"; then
  cat "$work/log"
  fail "cpack -G DEB: status $status"
  exit 1
fi
deb=$(ls "$work"/qel_"$version"_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { fail "no package qel_${version}_*.deb"; ls "$work"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for package in libunicorn2 nasm libstdc++6; do
  case ", $depends," in
    *", $package "* | *", $package,"*) ;;
    *) fail "Depends lacks $package: $depends" ;;
  esac
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in bin/qel bin/qel16 bin/dosbuild bin/dosrun bin/qel-dap lib/libqel.so.1 lib/libqel.a \
            include/qel/qelvm.h include/qel/qeldebug.h lib/pkgconfig/qel.pc lib/cmake/qel/qelConfig.cmake \
            share/man/man1/qel.1 share/man/man3/qelvm.3 share/qel/rtlib/rtlib.asm \
            share/qel/kernel/kernel.qel share/qel/sample/sample.qel share/qel/examples/embed.c; do
  grep -qE "^\./usr/(lib/[^/]*-linux-gnu[^/]*/)?${path#lib/}$|^\./usr/$path$" <<<"$contents" ||
    fail "the package lacks /usr/$path"
done
dpkg-deb -x "$deb" "$work/root"
grep -q "/usr/share/qel/rtlib/rtlib.asm" "$work/root/usr/share/man/man1/dosbuild.1" ||
  fail "the packaged dosbuild.1 does not name /usr/share/qel"
exit $failed
