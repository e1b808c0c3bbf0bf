; A malformed executable for the loader: entry.
%define MZ_IP 4000h
%include "mz.inc"
start:  EXIT 0
code_end:
