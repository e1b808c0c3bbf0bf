/*
 * Maps a lower-case mnemonic to its row, which holds the operand form and the NASM spelling. The
 * first lookup builds a hash table of pointers into the fixed row list; later lookups only read
 * it. Both overloads of find_instruction end in the same probe, which starts at the slot the key's
 * hash names and steps on until it meets the key or a free slot. Building and searching must
 * therefore share first_slot and next_slot.
 */
#include "instructions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "word_key.h"

namespace dosbuild {

namespace {

// A second row for the same mnemonic would never be found, as the probe stops at the first. The
// two spellings differ only for sal, retn and xlat, written as shl, ret and xlatb.
const InstructionRow kInstructions[] = {
    {"mov", Form::mov, "mov"},        {"add", Form::alu, "add"},
    {"adc", Form::alu, "adc"},        {"sub", Form::alu, "sub"},
    {"sbb", Form::alu, "sbb"},        {"and", Form::alu, "and"},
    {"or", Form::alu, "or"},          {"xor", Form::alu, "xor"},
    {"cmp", Form::alu, "cmp"},        {"test", Form::alu, "test"},
    {"inc", Form::unary, "inc"},      {"dec", Form::unary, "dec"},
    {"neg", Form::unary, "neg"},      {"not", Form::unary, "not"},
    {"mul", Form::unary, "mul"},      {"imul", Form::unary, "imul"},
    {"div", Form::unary, "div"},      {"idiv", Form::unary, "idiv"},
    {"shl", Form::shift, "shl"},      {"sal", Form::shift, "shl"},
    {"shr", Form::shift, "shr"},      {"sar", Form::shift, "sar"},
    {"rol", Form::shift, "rol"},      {"ror", Form::shift, "ror"},
    {"rcl", Form::shift, "rcl"},      {"rcr", Form::shift, "rcr"},
    {"push", Form::push, "push"},     {"pop", Form::pop, "pop"},
    {"lea", Form::lea, "lea"},        {"xchg", Form::xchg, "xchg"},
    {"jmp", Form::jmp, "jmp"},        {"call", Form::call, "call"},
    {"int", Form::intr, "int"},       {"ret", Form::ret, "ret"},
    {"retn", Form::ret, "ret"},       {"je", Form::jshort, "je"},
    {"jz", Form::jshort, "jz"},       {"jne", Form::jshort, "jne"},
    {"jnz", Form::jshort, "jnz"},     {"jl", Form::jshort, "jl"},
    {"jnge", Form::jshort, "jnge"},   {"jge", Form::jshort, "jge"},
    {"jnl", Form::jshort, "jnl"},     {"jle", Form::jshort, "jle"},
    {"jng", Form::jshort, "jng"},     {"jg", Form::jshort, "jg"},
    {"jnle", Form::jshort, "jnle"},   {"jb", Form::jshort, "jb"},
    {"jnae", Form::jshort, "jnae"},   {"jc", Form::jshort, "jc"},
    {"jae", Form::jshort, "jae"},     {"jnb", Form::jshort, "jnb"},
    {"jnc", Form::jshort, "jnc"},     {"jbe", Form::jshort, "jbe"},
    {"jna", Form::jshort, "jna"},     {"ja", Form::jshort, "ja"},
    {"jnbe", Form::jshort, "jnbe"},   {"js", Form::jshort, "js"},
    {"jns", Form::jshort, "jns"},     {"jo", Form::jshort, "jo"},
    {"jno", Form::jshort, "jno"},     {"jp", Form::jshort, "jp"},
    {"jpe", Form::jshort, "jpe"},     {"jnp", Form::jshort, "jnp"},
    {"jpo", Form::jshort, "jpo"},     {"jcxz", Form::loop, "jcxz"},
    {"loop", Form::loop, "loop"},     {"loope", Form::loop, "loope"},
    {"loopz", Form::loop, "loopz"},   {"loopne", Form::loop, "loopne"},
    {"loopnz", Form::loop, "loopnz"}, {"nop", Form::none, "nop"},
    {"cld", Form::none, "cld"},       {"std", Form::none, "std"},
    {"clc", Form::none, "clc"},       {"stc", Form::none, "stc"},
    {"cmc", Form::none, "cmc"},       {"cli", Form::none, "cli"},
    {"sti", Form::none, "sti"},       {"cbw", Form::none, "cbw"},
    {"cwd", Form::none, "cwd"},       {"pushf", Form::none, "pushf"},
    {"popf", Form::none, "popf"},     {"lahf", Form::none, "lahf"},
    {"sahf", Form::none, "sahf"},     {"hlt", Form::none, "hlt"},
    {"iret", Form::none, "iret"},     {"xlat", Form::none, "xlatb"},
    {"xlatb", Form::none, "xlatb"},   {"movsb", Form::string, "movsb"},
    {"movsw", Form::string, "movsw"}, {"cmpsb", Form::string, "cmpsb"},
    {"cmpsw", Form::string, "cmpsw"}, {"scasb", Form::string, "scasb"},
    {"scasw", Form::string, "scasw"}, {"lodsb", Form::string, "lodsb"},
    {"lodsw", Form::string, "lodsw"}, {"stosb", Form::string, "stosb"},
    {"stosw", Form::string, "stosw"},
};

// The rows by key in a table of open addressing, made once: a lookup
// compares a key or two instead of searching a sorted list.
struct Slot {
    uint64_t key = 0;
    const InstructionRow *row = nullptr;  // null: a free slot, where a search ends
};

// first_slot yields eight bits, 0 to 255, so this size and its shift by 56 must change together.
constexpr size_t kSlots = 256;  // a power of two, more than twice the rows
// The loop in find_instruction has no bound but a free slot: in a full table, the search for an
// unknown mnemonic would not end.
static_assert(std::size(kInstructions) * 2 < kSlots, "the table keeps free slots");

// The product wraps at 64 bits. Its top byte is kept because the whole key can affect it, while
// the lowest byte would depend on the key's lowest byte alone.
size_t first_slot(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 56); }

// Slot 255 is followed by slot 0, so a chain may run over the table's end.
size_t next_slot(size_t slot) { return (slot + 1) % kSlots; }

const std::array<Slot, kSlots> &slots() {
    // Filled on the first call; C++ makes other threads wait while a function's static is being
    // initialised.
    static const std::array<Slot, kSlots> table = [] {
        std::array<Slot, kSlots> filled{};
        // Every mnemonic is short enough for a key, and each is in the table once.
        for (const InstructionRow &row : kInstructions) {
            const uint64_t key = word_key(row.tasm);
            // If two keys both hash to slot 10, the first takes it and the second goes to the next
            // free slot, 11 or beyond.
            size_t slot = first_slot(key);
            while (filled[slot].row) slot = next_slot(slot);
            filled[slot] = {key, &row};
        }
        return filled;
    }();
    return table;
}

}  // namespace

const InstructionRow *find_instruction(const std::string &lowered) {
    return find_instruction(word_key(lowered));
}

const InstructionRow *find_instruction(uint64_t key) {
    // Key 0 stands for a word too long for a key, so no row can match it.
    if (key == 0) return nullptr;
    const std::array<Slot, kSlots> &table = slots();
    for (size_t slot = first_slot(key);; slot = next_slot(slot)) {
        // A free slot proves the key absent, since filling the table would have used it before
        // going further. This holds because rows are never removed.
        if (!table[slot].row) return nullptr;
        if (table[slot].key == key) return table[slot].row;
    }
}

}  // namespace dosbuild
