; A malformed executable for the loader: header.
%define MZ_HEADER_PARAS 40h
%include "mz.inc"
start:  EXIT 0
code_end:
