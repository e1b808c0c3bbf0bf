// What a host sees of a debugging run and sets in it (qeldebug.h): the
// breakpoints, the map between source lines and code addresses, the
// registers, VM memory and the return stack read as a call stack.
#include <algorithm>
#include "interface/qeldebug.h"
#include "interface/qelhandle.h"

// Gives a host its view of a debugging run and lets it change breakpoints and registers; no
// instruction runs here. The breakpoints stay sorted and free of duplicates, which the binary
// search here relies on when qel_debug_go asks about a position after each instruction. A source
// line becomes a breakpoint by way of the line map, and a stack frame is built from a return
// position, the call before it, that call's line and the nearest label.
bool debug_session::has_break(vmaddr a) const {
    return std::binary_search(breaks, breaks + nbreaks, a);
}

namespace {

// The instruction word at a, decoded; OP_UNKNOWN outside VM memory.
op_id instruction_at(const machine &vm, vmaddr a) {
    uint32_t w;
    return vm.peek32(a, &w) ? decode_word(w) : OP_UNKNOWN;
}

// The call instruction before the return position r: a call with its
// displacement word (two words) or a call through rA (one).
vmaddr call_before(const machine &vm, vmaddr r) {
    const vmaddr two_back = addr_step(r, -8);
    // The two-word form is tried first: for r = 0x110 a displacement call at 0x108 gives 0x108,
    // anything else there gives 0x10C.
    return instruction_at(vm, two_back) == OP_call_depl ? two_back : addr_step(r, -4);
}

// The last label at or before a in code memory, "" when none.
const char *routine_of(const machine &vm, vmaddr a) {
    const label_entry *best = nullptr;
    for (int i = 0; i < vm.assembly.nlab; i++) {
        const label_entry &e = vm.assembly.label[i];
        const vmaddr v = e.value.u;
        // Labels can hold values outside code memory; those name no routine.
        if (v < cod_base || v >= cod_end || v > a) continue;
        // The strict comparison keeps the earliest table entry when several labels share an
        // address.
        if (!best || v > best->value.u) best = &e;
    }
    return best ? best->name : "";
}

}  // namespace

extern "C" {

int qel_debug_break_at(qel_machine *m, unsigned long address) {
    if (!m) return -1;
    debug_session &s = m->debug;
    uint32_t off;
    const vmaddr a = (vmaddr)address;
    // Where unsigned long is wider than vmaddr, the comparison rejects an address that the cast
    // would fold onto a lower one.
    if (a != address || !vm_locate(a, 1, off)) return -1;
    vmaddr *end = s.breaks + s.nbreaks;
    vmaddr *at = std::lower_bound(s.breaks, end, a);
    // Tested before the table's limit, so setting an existing breakpoint succeeds even when the
    // table is full.
    if (at != end && *at == a) return 0;
    if (s.nbreaks == QEL_DEBUG_MAX_BREAKPOINTS) return -1;
    // Copies from the back because the ranges overlap: adding 20 to {10, 30} makes {10, 30, 30},
    // then {10, 20, 30}.
    std::copy_backward(at, end, end + 1);
    *at = a;
    s.nbreaks++;
    return 0;
}

int qel_debug_break_at_line(qel_machine *m, int line) {
    unsigned long address = 0;
    const int code_line = qel_debug_line_code(m, line, &address);
    if (code_line == 0 || qel_debug_break_at(m, address) != 0) return 0;
    return code_line;
}

int qel_debug_clear_break(qel_machine *m, unsigned long address) {
    if (!m) return -1;
    debug_session &s = m->debug;
    vmaddr *end = s.breaks + s.nbreaks;
    vmaddr *at = std::lower_bound(s.breaks, end, (vmaddr)address);
    // Compares with the uncut address, so one that lost bits in the cast above matches nothing.
    if (at == end || *at != address) return -1;
    std::copy(at + 1, end, at);
    s.nbreaks--;
    return 0;
}

void qel_debug_clear_breaks(qel_machine *m) {
    if (m) m->debug.nbreaks = 0;
}

int qel_debug_breaks(const qel_machine *m, unsigned long *addresses, int n) {
    if (!m) return 0;
    const debug_session &s = m->debug;
    for (int i = 0; i < s.nbreaks && i < n; i++) addresses[i] = s.breaks[i];
    // The full count, even when n was smaller, so a caller can pass n = 0 to learn the size
    // needed.
    return s.nbreaks;
}

int qel_debug_line_code(const qel_machine *m, int line, unsigned long *address) {
    if (!m) return 0;
    const machine &vm = m->vm;
    int found = 0;
    vmaddr at = 0;
    for (int i = 0; i < cod_words; i++) {
        const int l = vm.code_line[i];
        if (l < line || (found && l >= found)) continue;
        found = l;
        at = cod_base + 4 * i;
    }
    if (found && address) *address = at;
    return found;
}

int qel_debug_address_line(const qel_machine *m, unsigned long address) {
    if (!m) return 0;
    const machine &vm = m->vm;
    const vmaddr a = (vmaddr)address;
    if (a != address) return 0;
    if (int line = vm.line_of(a)) return line;
    // An operand word: the line of its instruction.
    const vmaddr before = addr_step(a, -4);
    const op_id id = instruction_at(vm, before);
    // OP_UNKNOWN must be ruled out before id indexes codewords.
    return id != OP_UNKNOWN && codewords[id].nwords == 2 ? vm.line_of(before) : 0;
}

int qel_debug_label(const qel_machine *m, const char *name, unsigned long *address) {
    if (!m || !name) return 0;
    const label_entry *e = m->vm.find_label(name[0] == '@' ? name + 1 : name);
    if (!e) return 0;
    if (address) *address = e->value.u;
    return 1;
}

int qel_debug_set_register(qel_machine *m, int n, unsigned long value) {
    if (!m || n < 0 || n >= nregs) return -1;
    m->vm.reg[n].u = (uint32_t)value;
    return 0;
}

unsigned long qel_debug_sva(const qel_machine *m) { return m ? sva_base : 0; }

size_t qel_debug_read_memory(const qel_machine *m, unsigned long address, unsigned char *bytes,
                             size_t n) {
    if (!m || !bytes) return 0;
    const machine &vm = m->vm;
    size_t done = 0;
    uint32_t off;
    while (done < n) {
        const unsigned long at = address + done;
        // Located anew for each piece, since one piece reaches no further than vm_span allows.
        if ((vmaddr)at != at || !vm_locate((vmaddr)at, 1, off)) break;
        const size_t piece = std::min<size_t>(vm_span((vmaddr)at), n - done);
        std::memcpy(bytes + done, vm.arena + off, piece);
        done += piece;
    }
    return done;
}

int qel_debug_frames(const qel_machine *m) {
    return !m || m->debug.reason == QEL_STOP_NONE ? 0 : m->vm.sp + 1;
}

int qel_debug_frame(const qel_machine *m, int k, qel_frame *frame) {
    if (!frame || k < 0 || k >= qel_debug_frames(m)) return -1;
    const machine &vm = m->vm;
    // The newest return position is on top: with sp = 2, frame 1 reads stack[1] and frame 2 reads
    // stack[0].
    frame->return_address = k == 0 ? 0 : vm.stack[vm.sp - k];
    frame->address = k == 0 ? m->debug.position : call_before(vm, vm.stack[vm.sp - k]);
    frame->line = qel_debug_address_line(m, frame->address);
    frame->routine = routine_of(vm, (vmaddr)frame->address);
    return 0;
}

}  // extern "C"
