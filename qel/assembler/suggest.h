// Help for an invalid line: its form as the source writes it, and the
// nearest forms of the code-word table, as compilers suggest names.
#pragma once
#include <cstddef>

// The form of line as written: its characters up to a comment or the line
// end without the operands (digits, A-F, label references), blanks kept but
// for those at either end. "r0 = [ rB ]" gives "r = [ r ]".
void written_form(const char *line, char *out, size_t size);

// "; did you mean 'printhex'?" with up to three examples of the table,
// nearest first, or "" when none is near. form is the line's form without
// blanks. With form_known the form exists and only its operands are wrong:
// the suggestions are that form's rows; else forms spelt nearly alike.
void suggest_forms(const char *form, const char *line, bool form_known, char *out, size_t size);
