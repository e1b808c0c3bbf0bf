; A malformed executable for the loader: reloc_table.
%define MZ_RELOC_COUNT 50
%include "mz.inc"
start:  EXIT 0
code_end:
