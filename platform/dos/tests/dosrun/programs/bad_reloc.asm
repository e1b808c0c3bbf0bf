; A malformed executable for the loader: reloc.
%define MZ_RELOC code_start + 4000h
%include "mz.inc"
start:  EXIT 0
code_end:
