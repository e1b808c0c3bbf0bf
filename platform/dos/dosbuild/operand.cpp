/*
 * Turns the tokens of one operand into an Operand: a register, a bracketed memory address or an
 * immediate expression. parse_operand empties the result, takes off a leading short and a size
 * prefix, then chooses by the next token. Bracketed text goes to parse_memory, which sorts address
 * registers from displacement tokens and hands the latter to parse_expr. A false return leaves a
 * message in error and may leave the result partly filled.
 */
#include "operand.h"

#include "small_list.h"

namespace dosbuild {

void Operand::clear() {
    kind = OpKind::imm;
    reg_class = RegClass::none;
    reg.clear();
    size = 0;
    base.clear();
    index.clear();
    expr.terms.clear();
    short_jump = false;
}

// For memory without a ptr prefix this is 0, meaning the operand itself gives no size.
int operand_size(const Operand &op) {
    if (op.kind == OpKind::reg) return op.reg_class == RegClass::byte ? 1 : 2;
    return op.size;
}

namespace {

// The class of a register named in any case; none for another word.
RegClass register_named(std::string_view name) {
    // The length test also keeps the copy within the two-byte buffer.
    if (name.size() != 2) return RegClass::none;
    char lowered[2];
    copy_lowered(lowered, name.data(), 2);
    return register_class(std::string_view(lowered, 2));
}

// Reads "byte ptr" or "word ptr" at toks[i]; advances i when found.
bool read_ptr(TokenSpan toks, size_t &i, size_t end, int &size, std::string &error) {
    // Without ptr as the second word nothing is consumed and the result is still true, so the
    // prefix stays optional.
    if (i + 1 >= end || !is_word(toks[i + 1], "ptr")) return true;
    int found = is_word(toks[i], "byte") ? 1 : is_word(toks[i], "word") ? 2 : 0;
    if (found == 0) {
        error = "only byte ptr and word ptr are known";
        return false;
    }
    // A size may come before the bracket and again inside it; a repeat must agree with the first.
    if (size != 0 && size != found) {
        error = "two different sizes for one operand";
        return false;
    }
    size = found;
    i += 2;
    return true;
}

// bx and bp share one slot, si and di the other, so [bx+si] fits while [bx+bp] and [si+di] are
// refused. r must be in lower case.
bool set_address_register(Operand &out, const std::string &r, std::string &error) {
    std::string &slot = (r == "bx" || r == "bp") ? out.base : out.index;
    if (r != "bx" && r != "bp" && r != "si" && r != "di") {
        error = "'" + r + "' cannot address memory (only bx, bp, si, di)";
        return false;
    }
    if (!slot.empty()) {
        error = "'" + slot + "' and '" + r + "' cannot address memory together";
        return false;
    }
    slot = r;
    return true;
}

// The inside of "[...]": address registers joined by "+", and a displacement.
bool parse_memory(TokenSpan toks, size_t i, size_t end, Operand &out, std::string &error) {
    if (!read_ptr(toks, i, end, out.size, error)) return false;
    SmallList<Token, 4> disp;  // the displacement's tokens, which are few
    // For [bx+tab-2], bx becomes the base and "+ tab - 2" is left as the displacement. A plus
    // before a register is dropped.
    while (i < end) {
        size_t sign = i;
        if (is_punct(toks[i], '+') || is_punct(toks[i], '-')) ++i;
        if (i >= end) {
            error = "address ends after its sign";
            return false;
        }
        const Token &t = toks[i];
        if (t.kind == TokKind::ident && register_named(t.text) != RegClass::none) {
            if (sign != i && is_punct(toks[sign], '-')) {
                error = "a register cannot be subtracted";
                return false;
            }
            if (!set_address_register(out, lower(t.text), error)) return false;
            ++i;
            continue;
        }
        if (sign != i) disp.push_back(toks[sign]);
        disp.push_back(t);
        ++i;
        // The token after offset is taken along unexamined, so it is not tested as a register.
        if (is_word(t, "offset") && i < end) disp.push_back(toks[i++]);
    }
    if (!disp.empty() &&
        !parse_expr(TokenSpan(disp.begin(), disp.size()), 0, disp.size(), out.expr, error))
        return false;
    if (out.base.empty() && out.index.empty() && out.expr.terms.empty()) {
        error = "empty address";
        return false;
    }
    return true;
}

}  // namespace

bool parse_operand(TokenSpan toks, Operand &out, std::string &error) {
    out.clear();
    size_t i = 0;
    const size_t end = toks.size();
    if (i < end && is_word(toks[i], "short")) {
        out.short_jump = true;
        ++i;
    }
    if (i < end && !read_ptr(toks, i, end, out.size, error)) return false;
    // Catches an empty operand and one that is only prefixes, before toks[i] is read.
    if (i >= end) {
        error = "missing operand";
        return false;
    }
    if (is_punct(toks[i], '[')) {
        if (!is_punct(toks[end - 1], ']')) {
            error = "memory operand must end with ]";
            return false;
        }
        out.kind = OpKind::mem;
        return parse_memory(toks, i + 1, end - 1, out, error);
    }
    if (out.size != 0) {
        error = "ptr needs a memory operand in [ ]";
        return false;
    }
    // Only a lone word can be a register; ax+1 goes on to parse_expr.
    if (end - i == 1 && toks[i].kind == TokKind::ident) {
        RegClass cls = register_named(toks[i].text);
        if (cls != RegClass::none) {
            out.kind = OpKind::reg;
            out.reg_class = cls;
            assign_lower(out.reg, toks[i].text);
            return true;
        }
    }
    for (size_t j = i; j < end; ++j)
        if (is_punct(toks[j], '[')) {
            error = "write a memory operand as [name+register], not name[register]";
            return false;
        }
    out.kind = OpKind::imm;
    return parse_expr(toks, i, end, out.expr, error);
}

}  // namespace dosbuild
