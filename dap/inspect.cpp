// What the client reads and sets in a stopped program: the thread, the call
// stack, the registers and system variables, memory, and expressions.
#include <algorithm>
#include <vector>
#include "adapter.h"
#include "values.h"

namespace {

// Variable references: the registers, and the system variables under sva.
constexpr int registers_ref = 1, sva_ref = 2;

// Memory a readMemory request may copy at once; the rest is unreadable.
constexpr size_t max_read = 1u << 20;

}  // namespace

// Answers in every phase, since it has no allowed() check. The VM counts as one thread with the
// fixed id 1.
void adapter::on_threads(const json &request) {
    respond(request, {{"threads", json::array({{{"id", 1}, {"name", "qel"}}})}});
}

// Describes frame k of the VM's call stack. A line of 0 means that no source line belongs to the
// frame: column then becomes 0 too, no source is attached, and the "subtle" hint lets the client
// show the frame less prominently. The id is k + 1, so frame 0 gets id 1.
adapter::json adapter::frame_json(int k) {
    qel_frame f;
    qel_debug_frame(m_, k, &f);
    json frame = {{"id", k + 1},
                  {"name", f.routine[0] ? f.routine : "(program)"},
                  {"line", f.line},
                  {"column", f.line ? 1 : 0},
                  {"instructionPointerReference", memory_ref((uint32_t)f.address)}};
    if (f.line)
        frame["source"] = source_json();
    else
        frame["presentationHint"] = "subtle";
    return frame;
}

// Sends the part of the call stack the client asks for, while totalFrames keeps the full depth so
// that it can fetch the rest later.
void adapter::on_stack_trace(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::halted})) return;
    const json args = request.value("arguments", json::object());
    const int total = qel_debug_frames(m_);
    const int start = std::max(0, args.value("startFrame", 0));
    const int levels = args.value("levels", 0);
    // A levels of 0, or none given, means all frames from start on. With 5 frames, startFrame 2
    // and levels 2, end is min(5, 4) = 4 and frames 2 and 3 are sent. A start at or past the total
    // gives an empty list.
    const int end = levels > 0 ? std::min(total, start + levels) : total;
    json frames = json::array();
    for (int k = start; k < end; k++) frames.push_back(frame_json(k));
    respond(request, {{"stackFrames", frames}, {"totalFrames", total}});
}

// The frame id in the request is not read: each frame gets the same scope, because the registers
// belong to the machine and not to a call. The 17 variables are the sixteen registers and sva, and
// must match what register_variables() returns.
void adapter::on_scopes(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::halted})) return;
    respond(request, {{"scopes", json::array({{{"name", "Registers"},
                                               {"presentationHint", "registers"},
                                               {"variablesReference", registers_ref},
                                               {"namedVariables", 17},
                                               {"expensive", false}}})}});
}

// The names built here, r0 to rF, come back in setVariable requests, where register_of() has to
// recognise them. Each value is also offered as a memory reference, so the client can open memory
// at the address a register holds.
adapter::json adapter::register_variables() {
    json vars = json::array();
    for (int n = 0; n < 16; n++) {
        const uint32_t v = (uint32_t)qel_register(m_, n);
        vars.push_back({{"name", "r" + std::string(1, "0123456789ABCDEF"[n])},
                        {"value", hex8(v)},
                        {"variablesReference", 0},
                        {"memoryReference", memory_ref(v)}});
    }
    const uint32_t sva = (uint32_t)qel_debug_sva(m_);
    // A reference other than 0 makes the entry expandable: the client asks for sva_ref in a
    // further variables request, and on_variables() answers it with sva_variables().
    vars.push_back({{"name", "sva"},
                    {"value", hex8(sva)},
                    {"variablesReference", sva_ref},
                    {"indexedVariables", 16},
                    {"memoryReference", memory_ref(sva)}});
    return vars;
}

adapter::json adapter::sva_variables() {
    // Cleared beforehand because the number of bytes read is not looked at: what the read does not
    // fill stays zero.
    unsigned char bytes[64] = {};
    const uint32_t sva = (uint32_t)qel_debug_sva(m_);
    qel_debug_read_memory(m_, sva, bytes, sizeof bytes);
    json vars = json::array();
    for (int n = 0; n < 16; n++) {
        // Words are little-endian: the bytes 0C 00 11 00 give 0011000C. Each byte is widened to
        // uint32_t before the shift, since a plain int would have its sign bit hit by a top byte
        // of 80 or more.
        const uint32_t v = (uint32_t)bytes[4 * n] | (uint32_t)bytes[4 * n + 1] << 8 |
                           (uint32_t)bytes[4 * n + 2] << 16 | (uint32_t)bytes[4 * n + 3] << 24;
        vars.push_back({{"name", "sva[" + std::string(1, "0123456789ABCDEF"[n]) + "]"},
                        {"value", hex8(v)},
                        {"variablesReference", 0},
                        {"memoryReference", memory_ref(sva + 4 * n)}});
    }
    return vars;
}

void adapter::on_variables(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::halted})) return;
    const int ref = request.at("arguments").at("variablesReference");
    if (ref != registers_ref && ref != sva_ref)
        return fail(request, "no variables under reference " + std::to_string(ref));
    respond(request,
            {{"variables", ref == registers_ref ? register_variables() : sva_variables()}});
}

// Checks everything before it touches the machine, so a refused request leaves the register as it
// was. The name "sva" and the sva[n] entries are refused, as register_of() gives -1 for them.
void adapter::on_set_variable(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::halted})) return;
    const json &args = request.at("arguments");
    const std::string name = args.at("name"), text = args.at("value");
    const int n = register_of(name);
    uint32_t value;
    if (args.at("variablesReference") != registers_ref || n < 0)
        return fail(request, "only the registers r0 to rF can be set");
    // The text is hexadecimal even without "0x": "10" sets the register to 00000010, which is 16.
    // The reply returns the value in the form the register list uses.
    if (!parse_hex(text, value))
        return fail(request, "'" + text + "' is no hexadecimal number of 32 bits");
    qel_debug_set_register(m_, n, value);
    respond(request, {{"value", hex8(value)}, {"memoryReference", memory_ref(value)}});
}

void adapter::on_read_memory(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::halted})) return;
    const json &args = request.at("arguments");
    const std::string ref = args.at("memoryReference");
    uint32_t base;
    if (!parse_hex(ref, base)) return fail(request, "'" + ref + "' is no memory address");
    const long long offset = args.value("offset", 0LL), count = args.at("count").get<long long>();
    // Has to come before the cast to size_t below, which would turn a negative count into a huge
    // one.
    if (count < 0) return fail(request, "a negative count");
    // The sum is formed in 64 bits and cut to 32, so negative offsets work: base 00110000 with
    // offset -16 gives 0010FFF0.
    const uint32_t address = (uint32_t)(base + offset);
    std::vector<unsigned char> bytes(std::min<size_t>((size_t)count, max_read));
    // n may be smaller than the buffer when part of the range lies outside VM memory.
    // unreadableBytes counts from the requested count, so it covers both that part and whatever
    // max_read cut off: of 2 MiB asked and 1 MiB copied, 1048576 bytes are reported.
    const size_t n = qel_debug_read_memory(m_, address, bytes.data(), bytes.size());
    respond(request, {{"address", memory_ref(address)},
                      {"data", base64(bytes.data(), n)},
                      {"unreadableBytes", (unsigned long long)count - n}});
}

void adapter::on_evaluate(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::halted})) return;
    const std::string text = request.at("arguments").at("expression");
    expression e = parse_expression(text);
    // A label (the word under the cursor of a hover): the word at it.
    unsigned long label = 0;
    // Registers and sva win over labels, but a label wins over a hexadecimal reading: with a label
    // named "face", that text means the label and not address 0000FACE. The lookup uses e.text,
    // which still has its brackets, so "[face]" is not looked up as "face".
    if (e.kind != expression::reg && e.kind != expression::sva &&
        qel_debug_label(m_, e.text.c_str(), &label)) {
        e.kind = expression::address;
        e.addr = (uint32_t)label;
    }
    uint32_t value = 0;
    json body = {{"variablesReference", 0}};
    switch (e.kind) {
        case expression::reg: value = (uint32_t)qel_register(m_, e.reg_index); break;
        case expression::sva:
            value = (uint32_t)qel_debug_sva(m_);
            // Makes the result expandable into the same sixteen words as sva in the register list.
            body["variablesReference"] = sva_ref;
            break;
        case expression::address: {
            unsigned char w[4];
            // A word that is only partly inside VM memory is refused as well, so w is used only
            // when all four bytes were filled.
            if (qel_debug_read_memory(m_, e.addr, w, 4) != 4)
                return fail(request, "the word at " + hex8(e.addr) + " lies outside VM memory");
            value =
                (uint32_t)w[0] | (uint32_t)w[1] << 8 | (uint32_t)w[2] << 16 | (uint32_t)w[3] << 24;
            // Returns from within the case because the memory reference here is the address that
            // was read. For a register or sva, below the switch, it is the value itself, taken as
            // an address.
            body["memoryReference"] = memory_ref(e.addr);
            body["result"] = hex8(value);
            return respond(request, body);
        }
        case expression::none:
            return fail(request,
                        "cannot evaluate '" + text +
                            "': give a register (r0 to rF), sva, a label or a hexadecimal address");
    }
    body["result"] = hex8(value);
    body["memoryReference"] = memory_ref(value);
    respond(request, body);
}
