; self_store.asm with its stores going to bytes behind the code.
%define ELSEWHERE
%include "self_store.asm"
