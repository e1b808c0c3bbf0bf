#!/usr/bin/env bash
# The main job: builds the toolkit and shows it at work.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

echo "== a VM program assembled in two passes and run in the interpreter =="
./build/qel r examples/fib.qel

echo
echo "== the same program in qel16, the DOS build of qel (16-bit int, far pointers) =="
./build/qel16 --quiet r examples/fib.qel
echo "-- a number past 16 bits: 24 FIB in the Forth kernel, in qel and then in qel16"
fib24=': FIB DUP ASR IF DUP 1 - FIB SWAP 2 - FIB + THEN ; 24 FIB . BYE'
for build in qel qel16; do
  echo "$fib24" | ./build/$build --quiet r kernel/kernel.qel
  echo
done

echo
echo "== the sample: the same VM source in the interpreter and as a DOS program =="
echo '-- in the interpreter, after the key E:'
printf 'E' | ./build/qel --quiet r sample/sample.qel | od -An -c
./build/qel x sample/sample.qel build/SAMPLE.ASM >/dev/null
./build/dosbuild -o build/SAMPLE.EXE build/SAMPLE.ASM rtlib/rtlib.asm
echo "-- under dosrun, after the key E:"
printf 'E' | ./build/dosrun build/SAMPLE.EXE | od -An -c

echo
echo "== the Forth kernel: a scripted session as a DOS program, then in the VM =="
bash kernel/demo.sh build
