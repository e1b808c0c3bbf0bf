; A malformed executable for the loader: magic.
%define MZ_SIGNATURE 'XY'
%include "mz.inc"
start:  EXIT 0
code_end:
