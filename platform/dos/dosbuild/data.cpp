// db, dw and align: data laid down in the image, or room reserved in .data?.
#include "translate.h"
#include "value.h"
#include "word_key.h"

namespace dosbuild {

namespace {

bool is_unset(TokenSpan toks) {
    return toks.size() == 1 && toks[0].kind == TokKind::ident && toks[0].text == "?";
}

struct DataLine {
    const Statement &st;
    Segment seg;
    const Resolver &resolve;
    NasmLines &out;
    std::string &error;
    int size;  // 1 for db, 2 for dw
    // The constants not yet written: a line's worth at most, since a full
    // line is written at once.
    static constexpr size_t kPerLine = 16;
    uint32_t pending[kPerLine] = {};
    size_t pending_count = 0;

    bool fail(const std::string &message) {
        error = message;
        return false;
    }

    const char *data_word() const { return size == 1 ? "db" : "dw"; }

    // Writes the constants not yet written as one line.
    void flush() {
        if (pending_count == 0) return;
        out.append(" ");
        out.append(data_word());
        for (size_t i = 0; i < pending_count; ++i) {
            out.append(i == 0 ? " " : ",");
            out.append(hex(pending[i]));
        }
        out.end_line();
        pending_count = 0;
    }

    void add(uint32_t value) {
        pending[pending_count++] = value;
        if (pending_count == kPerLine) flush();
    }

    // A run of one value as one line, after the constants before it.
    void times(uint32_t repeat, const std::string &value) {
        flush();
        out.push_back(" times " + std::to_string(repeat) + " " + data_word() + " " + value);
    }

    // The value of a data item, where a bare name stands for its address.
    bool item_value(TokenSpan toks, Value &v) {
        Expr e;
        return parse_expr(toks, 0, toks.size(), e, error) &&
               evaluate(e, Use::address, resolve, v, error);
    }

    // A constant or address item; in .data? only "?" is accepted.
    bool item(TokenSpan toks, uint32_t repeat) {
        if (seg == Segment::udata) {
            if (!is_unset(toks)) return fail(".data? holds only uninitialised data (?)");
            flush();
            out.push_back(std::string(size == 1 ? " resb " : " resw ") + std::to_string(repeat));
            return true;
        }
        if (is_unset(toks)) {
            for (uint32_t i = 0; i < repeat; ++i) add(0);
            return true;
        }
        if (size == 1 && repeat == 1 && toks.size() == 1 && toks[0].kind == TokKind::string) {
            if (toks[0].text.empty()) return fail("empty string");
            for (char c : toks[0].text) add(static_cast<unsigned char>(c));
            return true;
        }
        Value v;
        if (!item_value(toks, v)) return false;
        if (v.constant) {
            if (!fits(v.number, size))
                return fail("the value " + hex(v.number) + " does not fit in " +
                            (size == 1 ? "a byte" : "a word"));
            for (uint32_t i = 0; i < repeat; ++i) add(low_part(v.number, size));
            return true;
        }
        times(repeat, v.text);
        return true;
    }

    // "count dup (item)".
    bool dup(TokenSpan toks, size_t at) {
        Expr e;
        Value count;
        if (at == 0 || !parse_expr(toks, 0, at, e, error) ||
            !evaluate(e, Use::value, resolve, count, error))
            return fail(error.empty() ? "dup needs a count before it" : error);
        if (!count.constant || count.number > 0x10000)
            return fail("the count of dup must be a number up to 10000h");
        if (at + 3 > toks.size() || !is_punct(toks[at + 1], '(') || !is_punct(toks.back(), ')'))
            return fail("write dup as: count dup (value)");
        const TokenSpan inner = toks.part(at + 2, toks.size() - 1);
        if (inner.empty()) return fail("dup needs a value in ( )");
        if (seg == Segment::udata || count.number <= 64) return item(inner, count.number);
        // A long run of one value goes out as one line.
        if (is_unset(inner)) {
            times(count.number, "0");
            return true;
        }
        Value iv;
        if (!item_value(inner, iv)) return false;
        if (iv.constant && !fits(iv.number, size))
            return fail("the value " + hex(iv.number) + " does not fit");
        times(count.number, iv.constant ? hex(low_part(iv.number, size)) : iv.text);
        return true;
    }

    bool run() {
        if (st.verbatim) {
            for (uint8_t b : st.bytes) add(b);
            flush();
            return true;
        }
        if (st.args.empty()) return fail(st.op + " needs a value");
        for (TokenSpan arg : st.args) {
            size_t at = 0;
            while (at < arg.size() && !is_word(arg[at], "dup")) ++at;
            bool ok = at < arg.size() ? dup(arg, at) : item(arg, 1);
            if (!ok) return false;
        }
        flush();
        return true;
    }
};

}  // namespace

bool translate_data(const Statement &st, Segment seg, const Resolver &resolve, NasmLines &out,
                    std::string &error) {
    DataLine d{st, seg, resolve, out, error, st.op_key == word_key("db") ? 1 : 2};
    return d.run();
}

bool translate_align(const Statement &st, Segment seg, const Resolver &resolve, NasmLines &out,
                     std::string &error) {
    Expr e;
    Value v;
    if (st.args.size() != 1 || !parse_expr(st.args[0], 0, st.args[0].size(), e, error) ||
        !evaluate(e, Use::value, resolve, v, error) || !v.constant || v.number == 0 ||
        v.number > 256 || (v.number & (v.number - 1))) {
        error = "align takes a power of two up to 256";
        return false;
    }
    // Code is padded with nop (90h), initialised data with zeros.
    if (seg == Segment::code)
        out.push_back(" align " + std::to_string(v.number));
    else if (seg == Segment::data)
        out.push_back(" align " + std::to_string(v.number) + ", db 0");
    else
        out.push_back(" alignb " + std::to_string(v.number));
    return true;
}

}  // namespace dosbuild
