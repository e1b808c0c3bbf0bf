/*
 * Writes one parsed statement as NASM text. translate puts out the label line, then goes by the
 * op's key: data and align have their own functions, and the rest goes to translate_instruction,
 * which finds the table row, parses the operands into an Insn and lets run pick the method for the
 * row's form. Such a method checks the operand count and kinds, settles a size, builds the texts
 * with text_of or target, and writes the line last. A refusal returns false with a message in
 * error and writes no instruction, though the label line may already be in out.
 */
#include "translate.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "instructions.h"
#include "small_list.h"
#include "operand.h"
#include "value.h"
#include "word_key.h"

namespace dosbuild {

namespace {

// Whether the text is the word; a text of another length is refused without
// comparing its letters.
bool is(const std::string &text, std::string_view word) { return text == word; }

// One instruction being translated: its row, its operands, the text built.
struct Insn {
    // References to the caller's objects, so an Insn must not outlive the call that made it.
    const Statement &st;
    const InstructionRow &row;
    const Resolver &resolve;
    SmallList<Operand, 2> ops;  // as many as an instruction takes, in place
    std::string &error;

    bool fail(const std::string &message) {
        error = message;
        return false;
    }

    // Comes before any use of ops[0] or ops[1], which it proves to be there. count also picks the
    // word in the message, so it can be 2 at most.
    bool want(size_t count) {
        if (ops.size() == count) return true;
        static const char *const kCounts[] = {"no operands", "one operand", "two operands"};
        return fail(st.op + " takes " + kCounts[count]);
    }

    // NASM text of an operand whose size is known to be size (0: leave it out).
    bool text_of(const Operand &op, int size, Use use, std::string &text) {
        if (op.kind == OpKind::reg) {
            text = op.reg;
            return true;
        }
        Value v;
        // A memory operand made of registers only, such as [bx+si], has no terms, and v is then
        // not used.
        if (!op.expr.terms.empty() &&
            !evaluate(op.expr, op.kind == OpKind::mem ? Use::address : use, resolve, v, error))
            return false;
        if (op.kind == OpKind::imm) {
            if (v.constant && size != 0 && !fits(v.number, size))
                return fail("the value " + hex(v.number) + " does not fit in " +
                            (size == 1 ? "a byte" : "a word"));
            // The range is tested before the cut, so only a number that fits loses its upper bits.
            // A value that is not constant yet goes to NASM as text.
            if (v.constant && size != 0) v.text = hex(low_part(v.number, size));
            text = v.text;
            return true;
        }
        std::string inside = op.base;
        if (!op.index.empty()) inside += (inside.empty() ? "" : "+") + op.index;
        if (!op.expr.terms.empty()) {
            std::string disp;
            if (!address_text(v, disp)) return false;
            // Beside a register, 8000h to 0FFFFh is a negative displacement
            // ([si+0FFFCh] is [si-4]); NASM refuses it written unsigned.
            const uint32_t low = v.number & 0xFFFFu;
            // The limit is included: 8000h becomes -8000h, the same 16 bits. An address with no
            // register beside it, such as [0FFFCh], stays unsigned.
            if (v.constant && !inside.empty() && low >= 0x8000u)
                inside += "-" + hex(0x10000u - low);
            else
                inside += (inside.empty() ? "" : "+") + disp;
        }
        // The width is written even where a register already implies it; with size 0 it is left
        // out, as lea needs.
        text = std::string(size == 1 ? "byte " : size == 2 ? "word " : "") + "[" + inside + "]";
        return true;
    }

    // NASM text of an evaluated address: a constant one must lie within 64 KiB.
    bool address_text(const Value &v, std::string &text) {
        if (v.constant && !fits(v.number, 2))
            return fail("the address " + hex(v.number) + " is beyond 64 KiB");
        text = v.constant ? hex(v.number & 0xFFFFu) : v.text;
        return true;
    }

    // Gives lines like " mov ax,bx": a blank before the first text, commas before the others. The
    // views may point at strings made in the call itself, which live until it returns. It returns
    // true so that it can end a chain of && checks.
    bool emit(NasmLines &out, std::initializer_list<std::string_view> texts) {
        out.append(" ");
        out.append(row.nasm);
        const char *separator = " ";
        for (std::string_view text : texts) {
            out.append(separator);
            out.append(text);
            separator = ",";
        }
        out.end_line();
        return true;
    }

    bool is_rm(const Operand &op) {
        return op.kind == OpKind::mem ||
               (op.kind == OpKind::reg && op.reg_class != RegClass::segment);
    }

    // The common size of two operands, refusing a mismatch or an unknown size.
    bool pair_size(const Operand &a, const Operand &b, int &size) {
        // A size of 0 is unknown and takes the other side's: "mov [bx],al" has 0 and 1 and becomes
        // a byte move. "mov [bx],5" has 0 on both sides and is refused.
        int sa = operand_size(a), sb = operand_size(b);
        if (sa && sb && sa != sb) return fail("the operands of " + st.op + " differ in size");
        size = sa ? sa : sb;
        if (!size) return fail(st.op + " needs byte ptr or word ptr here");
        return true;
    }

    // The size of an operand that must be a register or memory on its own.
    bool rm_size(const Operand &op, int &size) {
        // There is no second operand to take a size from, so memory needs its ptr here.
        if (!is_rm(op)) return fail(st.op + " takes a register or memory");
        size = operand_size(op);
        if (!size) return fail(st.op + " needs byte ptr or word ptr here");
        return true;
    }

    // The one size goes to both texts, so an immediate is checked against the width of its
    // partner. Both texts are complete before the line is begun.
    bool two(NasmLines &out, int size) {
        std::string ta, tb;
        if (!text_of(ops[0], size, Use::value, ta) || !text_of(ops[1], size, Use::value, tb))
            return false;
        return emit(out, {ta, tb});
    }

    bool alu(NasmLines &out) {
        if (!want(2)) return false;
        const Operand &a = ops[0], &b = ops[1];
        // Must come before the is_rm test, which refuses segment registers.
        if (st.op_key == word_key("mov") &&
            (a.reg_class == RegClass::segment || b.reg_class == RegClass::segment))
            return segment_move(out);
        if (!is_rm(a))
            return fail("the first operand of " + st.op + " must be a register or memory");
        if (b.kind == OpKind::reg && b.reg_class == RegClass::segment)
            return fail(st.op + " does not take a segment register");
        if (a.kind == OpKind::mem && b.kind == OpKind::mem) return fail("two memory operands");
        int size = 0;
        if (!pair_size(a, b, size)) return false;
        // With ax and a number, TASM takes the accumulator form (cmp ax,0 is 3D 00 00);
        // NASM would take the sign-extended byte form of the same size.
        if (is(a.reg, "ax") && b.kind == OpKind::imm && st.op_key != word_key("mov")) {
            // "strict word" keeps NASM from choosing the shorter form. mov is left out because it
            // has no sign-extended byte form to avoid.
            std::string tb;
            return text_of(b, 2, Use::value, tb) && emit(out, {"ax", "strict word " + tb});
        }
        return two(out, size);
    }

    bool segment_move(NasmLines &out) {
        const Operand &a = ops[0], &b = ops[1];
        // With two segment registers, other is the second one and fails the word register test
        // below, so "mov ds,es" is refused.
        const Operand &other = a.reg_class == RegClass::segment ? b : a;
        // Only the destination is tested: "mov ax,cs" is allowed.
        if (is(a.reg, "cs")) return fail("mov cannot load cs");
        if (!(other.kind == OpKind::mem && (other.size == 0 || other.size == 2)) &&
            !(other.kind == OpKind::reg && other.reg_class == RegClass::word))
            return fail("a segment register moves to or from a word register or word memory");
        // A segment register is a word, so memory written without a ptr gets its width from the 2
        // given here.
        return two(out, 2);
    }

    bool unary(NasmLines &out) {
        if (!want(1)) return false;
        int size = 0;
        std::string t;
        // The order of the chain matters: rm_size sets the size that text_of reads.
        return rm_size(ops[0], size) && text_of(ops[0], size, Use::value, t) && emit(out, {t});
    }

    bool shift(NasmLines &out) {
        if (!want(2)) return false;
        const Operand &count = ops[1];
        // The count must be a single positive term of 1 without a symbol; it is read from the
        // terms, with no call of evaluate.
        bool one = count.kind == OpKind::imm && !count.expr.has_symbol() &&
                   count.expr.terms.size() == 1 && count.expr.terms[0].value == 1 &&
                   !count.expr.terms[0].negative;
        if (!one && !(count.kind == OpKind::reg && is(count.reg, "cl")))
            return fail("the 8086 shifts by 1 or by cl only");
        int size = 0;
        std::string t;
        // The size comes from the first operand alone. pair_size would refuse "shl ax,cl", a word
        // beside a byte.
        return rm_size(ops[0], size) && text_of(ops[0], size, Use::value, t) &&
               emit(out, {t, one ? "1" : "cl"});
    }

    bool push_pop(NasmLines &out) {
        if (!want(1)) return false;
        const Operand &a = ops[0];
        if (a.kind == OpKind::imm) return fail("the 8086 cannot push a number");
        if (a.kind == OpKind::reg && a.reg_class == RegClass::byte)
            return fail(st.op + " takes a word");
        if (a.kind == OpKind::mem && a.size == 1) return fail(st.op + " takes a word");
        if (row.form == Form::pop && is(a.reg, "cs")) return fail("pop cannot load cs");
        std::string t;
        // Passing 2 gives memory without a ptr its width: "push [bx]" is written with "word".
        // Segment registers pass through by name.
        return text_of(a, 2, Use::value, t) && emit(out, {t});
    }

    // lea of a plain address is a move of the address, as TASM encodes it.
    bool lea(NasmLines &out) {
        if (!want(2)) return false;
        const Operand &a = ops[0], &b = ops[1];
        if (a.kind != OpKind::reg || a.reg_class != RegClass::word)
            return fail("lea loads a word register");
        if (b.kind == OpKind::reg) return fail("lea needs an address");
        // A register in the brackets keeps the lea. "lea dx,[msg]" and "lea dx,msg" both go on to
        // the move below, where NASM reads the bare name as the address.
        if (b.kind == OpKind::mem && (!b.base.empty() || !b.index.empty())) {
            std::string t;
            return text_of(b, 0, Use::address, t) && emit(out, {a.reg, t});
        }
        Value v;
        std::string t;
        if (!evaluate(b.expr, Use::address, resolve, v, error) || !address_text(v, t)) return false;
        out.push_back(" mov " + a.reg + "," + t);
        return true;
    }

    bool target(const Operand &a, std::string &t) {
        Value v;
        if (!evaluate(a.expr, Use::address, resolve, v, error)) return false;
        // A constant target is taken modulo 64 KiB, so 10005h becomes 5; a label keeps its text.
        t = v.constant ? hex(v.number & 0xFFFFu) : v.text;
        return true;
    }

    bool jshort(NasmLines &out) {
        if (!want(1)) return false;
        if (ops[0].kind != OpKind::imm) return fail(st.op + " jumps to a label");
        std::string t;
        // "short" holds NASM to the form with a one-byte displacement. loop has no other form, so
        // it gets no such word.
        return target(ops[0], t) && emit(out, {(row.form == Form::loop ? "" : "short ") + t});
    }

    bool jmp_call(NasmLines &out) {
        if (!want(1)) return false;
        const Operand &a = ops[0];
        if (a.short_jump && row.form == Form::call) return fail("a call cannot be short");
        if (a.kind == OpKind::imm) {
            std::string t;
            return target(a, t) && emit(out, {(a.short_jump ? "short " : "") + t});
        }
        // Labels have returned by now, so what is left is a register or memory.
        if (a.short_jump) return fail("short goes with a label");
        if ((a.kind == OpKind::reg && a.reg_class != RegClass::word) ||
            (a.kind == OpKind::mem && a.size == 1))
            return fail(st.op + " goes through a word register or word memory");
        std::string t;
        // Memory without a ptr counts as a word here, so "jmp [bx]" is written with "word", a near
        // jump through memory.
        return text_of(a, 2, Use::address, t) && emit(out, {t});
    }

    // Reads ops[0] without a count check, so callers put want(1) first. The value must be known
    // now: one that evaluate leaves as text is refused, since it could not be held against the
    // limit.
    bool constant_operand(uint32_t limit, uint32_t &number) {
        Value v;
        if (ops[0].kind != OpKind::imm) return fail(st.op + " takes a number");
        if (!evaluate(ops[0].expr, Use::value, resolve, v, error)) return false;
        if (!v.constant || v.number > limit)
            return fail(st.op + " takes a number up to " + hex(limit));
        number = v.number;
        return true;
    }

    bool intr(NasmLines &out) {
        uint32_t n = 0;
        return want(1) && constant_operand(0xFF, n) && emit(out, {hex(n)});
    }

    bool ret(NasmLines &out) {
        // The bare form is tested before want(1), which would refuse it; with an operand, ret
        // takes a word, hence the higher limit than in intr.
        if (ops.empty()) return emit(out, {});
        uint32_t n = 0;
        return want(1) && constant_operand(0xFFFF, n) && emit(out, {hex(n)});
    }

    bool xchg(NasmLines &out) {
        if (!want(2)) return false;
        const Operand &a = ops[0], &b = ops[1];
        // is_rm also turns away immediates, so the two texts built later are registers or memory,
        // at most one of them memory.
        if (!is_rm(a) || !is_rm(b) || (a.kind == OpKind::mem && b.kind == OpKind::mem))
            return fail("xchg swaps a register with a register or memory");
        int size = 0;
        return pair_size(a, b, size) && two(out, size);
    }

    bool plain(NasmLines &out) {
        if (!want(0)) return false;
        out.push_back(" " + (st.prefix.empty() ? "" : st.prefix + " ") + row.nasm);
        return true;
    }

    bool run(NasmLines &out) {
        // Tested for every form at once, because plain is the only method that writes the prefix;
        // in the others it would be lost without a message.
        if (!st.prefix.empty() && row.form != Form::string)
            return fail(st.prefix + " goes before a string instruction only");
        switch (row.form) {
            case Form::none:
            case Form::string: return plain(out);
            case Form::alu:
            case Form::mov: return alu(out);
            case Form::unary: return unary(out);
            case Form::shift: return shift(out);
            case Form::push:
            case Form::pop: return push_pop(out);
            case Form::lea: return lea(out);
            case Form::jshort:
            case Form::loop: return jshort(out);
            case Form::jmp:
            case Form::call: return jmp_call(out);
            case Form::intr: return intr(out);
            case Form::ret: return ret(out);
            case Form::xchg: return xchg(out);
        }
        // Reached only for a form with no case above. As the switch has no default, a compiler
        // that warns about unhandled enumerators can name a newly added one.
        return fail("unknown form");
    }
};

// The op is looked up before its operands are parsed, so an unknown word is reported as such
// whatever follows it. A third operand is still parsed, moving the list to the heap, and is
// refused afterwards by want.
bool translate_instruction(const Statement &st, Segment seg, const Resolver &resolve,
                           NasmLines &out, std::string &error) {
    const InstructionRow *row = find_instruction(st.op_key);
    if (!row) {
        error = "unknown instruction or directive '" + st.op + "'";
        return false;
    }
    if (seg == Segment::udata) {
        error = "instructions do not belong in .data?";
        return false;
    }
    Insn insn{st, *row, resolve, {}, error};
    for (TokenSpan arg : st.args)
        if (!parse_operand(arg, insn.ops.add(), error)) return false;
    return insn.run(out);
}

}  // namespace

bool translate_data(const Statement &st, Segment seg, const Resolver &resolve, NasmLines &out,
                    std::string &error);
bool translate_align(const Statement &st, Segment seg, const Resolver &resolve, NasmLines &out,
                     std::string &error);

bool translate(const Statement &st, Segment seg, const Resolver &resolve, NasmLines &out,
               std::string &error) {
    if (!st.label.empty()) {
        Resolved self;
        // The label is written under the name the resolver gives for it, not as spelled in the
        // source line.
        if (!resolve(st.label, self, error)) return false;
        out.append(self.nasm);
        out.push_back(":");
    }
    // The op is told by its key, which parse_statement gives with it.
    switch (st.op_key) {
        // Key 0 is shared by an empty op and a word too long for a key, so the text of op decides
        // between them.
        case 0:
            if (st.op.empty()) return true;
            break;  // a word too long for a key: no directive
        // A proc leaves nothing but its label line, written above.
        case word_key("proc"): return true;
        case word_key("db"):
        case word_key("dw"): return translate_data(st, seg, resolve, out, error);
        case word_key("align"): return translate_align(st, seg, resolve, out, error);
        default: break;
    }
    return translate_instruction(st, seg, resolve, out, error);
}

}  // namespace dosbuild
