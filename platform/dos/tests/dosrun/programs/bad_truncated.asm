; A malformed executable for the loader: truncated.
%define MZ_PAGES 3
%include "mz.inc"
start:  EXIT 0
code_end:
