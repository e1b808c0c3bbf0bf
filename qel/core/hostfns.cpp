// Host routines that the interpreter calls for the service instructions, and
// the table of routines that VM code can call by address.
#include "core/hostint.h"
#include "core/machine.h"

// --- files: "fopen" hands out small handles into this table -----------------

FILE *machine::open_program_file(const char *name, const char *fmode) {
    // With file_dir set, a name holding a slash is refused, so a program opens files directly in
    // that folder and not by a longer path.
    if (!file_dir[0]) return std::fopen(name, fmode);
    if (std::strchr(name, '/')) return nullptr;
    char path[2 * file_dir_size];
    size_t n = (size_t)std::snprintf(path, sizeof path, "%s/%s", file_dir, name);
    // snprintf returns the length it wanted, so n at or above the size of path means a cut-off
    // name, which is refused rather than opened as some other file.
    return n < sizeof path ? std::fopen(path, fmode) : nullptr;
}

// Handles run from 1 to max_files; 0 is no handle, which lets f_fopen return it for failure.
FILE *machine::file_of(uint32_t handle) {
    return handle >= 1 && handle <= max_files ? files[handle] : nullptr;
}

uint32_t machine::f_fopen(int32_t m, vmaddr name) {
    static const char *const modes[] = {"r", "wb", "r+b"};
    // Only the low two bits of m choose the mode: 6 gives 2, "r+b", while 3 has no entry in modes
    // and fails.
    int sel = m & 3;
    if (sel == 3) return 0;
    uint32_t h = 1;
    while (h <= max_files && files[h]) h++;
    if (h > max_files) return 0;
    FILE *f = open_program_file(vm_text(name), modes[sel]);
    if (!f) return 0;
    files[h] = f;
    return h;
}

int32_t machine::f_fclose(uint32_t handle) {
    FILE *f = file_of(handle);
    if (!f) return -1;
    // The slot is freed before the close, because the stream is gone even when fclose reports an
    // error.
    files[handle] = nullptr;
    return std::fclose(f) == 0 ? 0 : -1;
}

int32_t machine::f_fgetc(uint32_t handle) {
    FILE *f = file_of(handle);
    if (!f) return -1;
    int c = std::fgetc(f);
    return c == EOF ? -1 : c;
}

int32_t machine::f_fputc(uint32_t handle, int32_t c) {
    FILE *f = file_of(handle);
    if (!f) return -1;
    // The mask keeps a written byte apart from failure: c = -1 writes 255 and returns 255.
    int r = std::fputc(c & 0xFF, f);
    return r == EOF ? -1 : r;
}

// --- numbers ---------------------------------------------------------------

int32_t machine::f_printdec(int32_t x) {
    std::fprintf(out, " %d ", (int)host_print_value(x));
    return 0;
}

// The decimal number at the start of the text at s; 0 when the text does not
// begin with one. Values beyond 32 bits wrap as the conversion of the host's
// C library gives them.
int32_t machine::f_sscandec(vmaddr s) {
    int x = 0;
    if (std::sscanf(vm_text(s), "%d", &x) != 1) x = 0;
    return host_read_dec(x);
}

void machine::initqel() {}

// --- routines callable by address ------------------------------------------

static int32_t f_dummy(machine &, const int32_t *) { return 0; }

static int32_t f_dummyprint(machine &m, const int32_t *) {
    FILE *f = m.open_program_file("dummy.txt", "w");
    if (f) std::fclose(f);
    return 0;
}

static int32_t call_printdec(machine &m, const int32_t *a) { return m.f_printdec(a[0]); }
static int32_t call_printhex(machine &m, const int32_t *a) {
    m.f_printhex(a[0]);
    return 0;
}
static int32_t call_sscandec(machine &m, const int32_t *a) {
    return m.f_sscandec(host_pointer_arg(a));
}
// The mode is a[0], so the name starts at a[1]; the DOS build takes its segment from a[2] as well.
static int32_t call_fopen(machine &m, const int32_t *a) {
    return (int32_t)m.f_fopen(a[0], host_pointer_arg(a + 1));
}
static int32_t call_initqel(machine &m, const int32_t *) {
    m.initqel();
    return 0;
}

// The position in this table fixes the address VM code calls, so reordering entries changes what
// existing addresses reach.
static const host_routine_entry host_routines[] = {
    {"f_dummy", f_dummy},          {"f_dummyprint", f_dummyprint}, {"f_printdec", call_printdec},
    {"f_printhex", call_printhex}, {"f_sscandec", call_sscandec},  {"f_fopen", call_fopen},
    {"initqel", call_initqel},
};
constexpr uint32_t n_host_routines = sizeof host_routines / sizeof host_routines[0];

host_routine host_routine_at(vmaddr a) {
    // An address below hostfn_base wraps to a huge offset and fails the range test. hostfn_base +
    // 8 gives entry 2, f_printdec; + 28 gives 7, past the last entry.
    uint32_t off = a - hostfn_base;
    if (off % 4 != 0 || off / 4 >= n_host_routines) return nullptr;
    return host_routines[off / 4].fn;
}

vmaddr host_routine_addr(const char *name) {
    for (uint32_t i = 0; i < n_host_routines; i++)
        if (std::strcmp(host_routines[i].name, name) == 0) return hostfn_base + 4 * i;
    return 0;
}

// The arguments are the first eight registers, whichever the routine uses. The interpreter reloads
// only r0 afterwards, so a routine must return its result rather than change other registers.
void machine::call_host(vmaddr a) {
    host_routine fn = host_routine_at(a);
    if (!fn) vm_fault_at("call of no host routine", a);
    int32_t args[8];
    for (int i = 0; i < 8; i++) args[i] = host_int_arg(reg[i].i);
    reg[R0].i = host_int_result(fn(*this, args));
}
