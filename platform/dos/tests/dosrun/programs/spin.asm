; Never ends.
%include "mz.inc"
start:  jmp start
%include "lib.inc"
