#include "module.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "expr.h"
#include "word_key.h"

namespace dosbuild {

namespace {

// The state of one file while its lines are read.
struct Reader {
    Module &m;
    Diagnostics &diag;
    Segment seg = Segment::none;
    std::string open_proc;
    int line = 0;
    bool ended = false;
    bool placed = false;  // the line's statement was placed

    void error(std::string message) { diag.error(m.path, line, std::move(message)); }

    bool one_name(const Statement &st, std::string &name) {
        if (st.args.size() != 1 || st.args[0].empty() || st.args[0][0].kind != TokKind::ident) {
            error(st.op + " needs one name");
            return false;
        }
        name = st.args[0][0].text;
        return true;
    }

    void define(const std::string &name, const Symbol &sym) {
        if (is_reserved_name(name)) {
            error(joined({"'", name, "' is a reserved word and cannot be a name"}));
            return;
        }
        // A name defined before keeps its first definition.
        auto placed = m.symbols.try_emplace(name, sym);
        if (!placed.second)
            error(joined({"'", name, "' is defined twice (first at line ",
                          std::to_string(placed.first->second.line), ")"}));
    }

    bool constant_value(TokenSpan toks, uint32_t &value) {
        Expr e;
        std::string err;
        if (!parse_expr(toks, 0, toks.size(), e, err)) {
            error(err);
            return false;
        }
        value = 0;
        for (const Term &t : e.terms) {
            uint32_t v = t.value;
            if (t.symbol) {
                auto s = m.symbols.find(t.name);
                if (t.offset || s == m.symbols.end() || s->second.kind != SymKind::constant) {
                    error("'" + t.name + "' is not a constant defined above");
                    return false;
                }
                v = s->second.value;
            }
            value = t.negative ? value - v : value + v;
        }
        return true;
    }

    void extrn(const Statement &st) {
        if (st.args.empty()) error("extrn needs a name");
        for (TokenSpan a : st.args) {
            // "name" or "name:type"; the type (near, proc, byte, word) is not needed here.
            bool typed = a.size() == 3 && is_punct(a[1], ':') && a[2].kind == TokKind::ident;
            if (a.empty() || a[0].kind != TokKind::ident || !(a.size() == 1 || typed)) {
                error("extrn takes names, each optionally with :type");
                continue;
            }
            const std::string name(a[0].text);
            if (!m.externs.count(name)) m.externs[name] = line;
        }
    }

    void publics(const Statement &st) {
        if (st.args.empty()) error("public needs a name");
        for (TokenSpan a : st.args) {
            if (a.size() != 1 || a[0].kind != TokKind::ident) {
                error("public takes names");
                continue;
            }
            m.publics[std::string(a[0].text)] = line;
        }
    }

    void proc(Statement &st) {
        if (!open_proc.empty()) {
            error("proc '" + st.label + "' inside proc '" + open_proc + "'");
            return;
        }
        if (!st.args.empty() &&
            !(st.args.size() == 1 && st.args[0].size() == 1 && is_word(st.args[0][0], "near"))) {
            error("only near procs belong in a tiny-model program");
            return;
        }
        open_proc = st.label;
        place(st);
    }

    void endp(const Statement &st) {
        if (open_proc != st.endp_name) {
            error(open_proc.empty()
                      ? "endp without proc"
                      : "endp '" + st.endp_name + "' closes proc '" + open_proc + "'");
            return;
        }
        open_proc.clear();
    }

    void model(const Statement &st) {
        if (st.args.size() != 1 || st.args[0].size() != 1 || !is_word(st.args[0][0], "tiny"))
            error("only .model tiny is known");
    }

    void stack(const Statement &st) {
        uint32_t top = 0;
        if (st.args.size() != 1) {
            error(".stack needs one size");
            return;
        }
        if (!constant_value(st.args[0], top)) return;
        if (top < 0x100 || top > 0xFFFE || (top & 1)) {
            error(".stack needs an even size from 100h to 0FFFEh");
            return;
        }
        m.stack_top = top;
        m.stack_line = line;
    }

    void end(const Statement &st) {
        if (!open_proc.empty()) error("end inside proc '" + open_proc + "'");
        if (st.args.size() > 1 || (st.args.size() == 1 && (st.args[0].size() != 1 ||
                                                           st.args[0][0].kind != TokKind::ident))) {
            error("end takes at most the name of the entry label");
        } else if (st.args.size() == 1) {
            m.entry = st.args[0][0].text;
            m.entry_line = line;
        }
        ended = true;
    }

    void equ(const Statement &st) {
        Symbol sym{SymKind::constant, line, 0};
        if (st.args.size() != 1) {
            error("equ needs one value");
            return;
        }
        if (constant_value(st.args[0], sym.value)) define(st.label, sym);
    }

    void place(Statement &st) {
        if (seg == Segment::none) {
            error(st.op.empty() ? joined({"'", st.label, ":' before .code or .data"})
                                : joined({"'", st.op, "' before .code or .data"}));
            return;
        }
        if (!st.label.empty()) define(st.label, Symbol{SymKind::label, line, 0});
        // st is the spare last entry of the statements (see load_module).
        m.statements.back().seg = seg;
        placed = true;
    }

    // The name that proc, endp and equ need in front of them, and the
    // segment directives' lack of operands; op is the key of st.op.
    bool well_formed(const Statement &st, uint64_t op) {
        switch (op) {
            case word_key("proc"):
            case word_key("equ"):
                if (!st.label.empty()) return true;
                error(st.op + " needs a name before it");
                return false;
            case word_key("endp"):
                if (!st.endp_name.empty()) return true;
                error("endp needs the name of its proc before it");
                return false;
            case word_key(".code"):
            case word_key(".data"):
            case word_key(".data?"):
                if (st.args.empty()) return true;
                error(st.op + " takes no operands");
                return false;
            default: return true;
        }
    }

    // Places the statement, the spare last entry, by keeping it there.
    void statement(Statement &st) {
        const uint64_t op = st.op_key;
        if (!well_formed(st, op)) return;
        switch (op) {
            case word_key(".model"): model(st); break;
            case word_key(".stack"): stack(st); break;
            case word_key(".code"): seg = Segment::code; break;
            case word_key(".data"): seg = Segment::data; break;
            case word_key(".data?"): seg = Segment::udata; break;
            case word_key("extrn"): extrn(st); break;
            case word_key("public"): publics(st); break;
            case word_key("proc"): proc(st); return;  // a proc's name is its label
            case word_key("endp"): endp(st); break;
            case word_key("end"): end(st); break;
            case word_key("equ"): equ(st); return;  // as is an equ's
            default:
                // A bare label line, an instruction or data.
                if (!st.op.empty() || !st.label.empty()) place(st);
                return;
        }
        if (!st.label.empty()) error("a label cannot stand before " + st.op);
    }
};

// One more than the text's line ends, found with find as the lines are cut below.
size_t line_count(const std::string &text) {
    size_t count = 1;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ++count;
    return count;
}

}  // namespace

void load_module(const std::string &path, const std::string &text, int index, Module &m,
                 Diagnostics &diag) {
    m = Module{};
    m.path = path;
    m.index = index;
    Reader r{m, diag, Segment::none, "", 0, false, false};
    // Each line is parsed into a spare last entry of the statements, which
    // stays when the line's statement is placed there; room for a statement
    // a line and the spare, made at once.
    m.statements.reserve(line_count(text) + 1);
    m.statements.emplace_back();
    // The lines are read in a copy of the text that the module keeps, which
    // its tokens point into; each line's end (its LF, or the CR of CR LF)
    // becomes the NUL behind it that the tokenizer stops at.
    char *copy = m.tokens.texts().keep_copy(text);
    m.tokens.expect(text.size());
    std::string error;
    // The place in the copy moves as a pointer, and each line end is found
    // with memchr.
    char *at = copy;
    char *const text_end = copy + text.size();
    while (at < text_end && !r.ended) {
        char *end = static_cast<char *>(std::memchr(at, '\n', static_cast<size_t>(text_end - at)));
        if (!end) end = text_end;
        char *const next = end + 1;  // past the NUL behind the text for the last line
        if (end > at && end[-1] == '\r') --end;
        *end = '\0';
        const std::string_view line(at, static_cast<size_t>(end - at));
        at = next;
        ++r.line;
        error.clear();
        Statement &st = m.statements.back().st;
        if (!parse_statement(line, r.line, st, m.tokens, error)) {
            r.error(std::move(error));  // emptied before the next line
            continue;
        }
        r.placed = false;
        r.statement(st);
        if (r.placed) m.statements.emplace_back();
    }
    m.statements.pop_back();  // the spare
    if (!r.ended) diag.error(path, 0, "the file has no end directive");
    for (const auto &p : m.publics)
        if (!m.has_label(p.first))
            diag.error(path, p.second, "public '" + p.first + "' is not a label of this file");
    for (const auto &e : m.externs)
        if (m.symbols.count(e.first))
            diag.error(path, e.second, "'" + e.first + "' is declared extrn and defined here too");
}

}  // namespace dosbuild
