/*
 * Runs one DOS executable and turns its end into an exit status. The processor is reset, the file
 * is loaded into its memory, and the start registers are set from what the loader returned; only
 * then does the run begin, with each interrupt passed to the DOS services. Failures before the run
 * go straight to the console's standard error, while those of the run itself are reported through
 * the DOS object. Either way the caller gets a status and no exception is raised here on purpose.
 */
#include "program.h"

#include <cstdio>

#include "dos.h"
#include "mz_loader.h"
#include "services.h"

namespace dosrun {
namespace {

void setStartRegisters(Cpu &cpu, const ProgramStart &start) {
    const Reg zeroed[] = {Reg::ax, Reg::bx, Reg::cx, Reg::dx, Reg::si, Reg::di, Reg::bp};
    for (Reg reg : zeroed) cpu.set(reg, 0);
    cpu.set(Reg::ds, start.psp);
    cpu.set(Reg::es, start.psp);
    cpu.set(Reg::ss, start.ss);
    cpu.set(Reg::sp, start.sp);
    cpu.set(Reg::cs, start.cs);
    cpu.set(Reg::ip, start.ip);
    cpu.set(Reg::flags, 0x0202);  // interrupts enabled, direction up
}

// CS:IP as they stand at the call, so a caller that wants another address must change IP first, as
// the HLT case does.
std::string where(const Cpu &cpu) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", cpu.get(Reg::cs), cpu.get(Reg::ip));
    return text;
}

// The exit status for the way the run ended, with its message if any.
int conclude(RunEnd end, Cpu &cpu, Dos &dos, uint64_t max_steps) {
    char text[96];
    switch (end) {
        case RunEnd::stopped: return dos.status();
        case RunEnd::step_limit:
            std::snprintf(text, sizeof text, "stopped after %llu instruction%s",
                          static_cast<unsigned long long>(max_steps), max_steps == 1 ? "" : "s");
            // The parentheses make the right side a std::string first; text + " at " would try to
            // add two pointers.
            dos.say(text + (" at " + where(cpu)));
            return kStatusStepLimit;
        case RunEnd::halted:
            // IP is past the one-byte HLT; a real machine would wait there forever.
            cpu.set(Reg::ip, static_cast<uint16_t>(cpu.get(Reg::ip) - 1));
            dos.say("the program halted (HLT) at " + where(cpu));
            break;
        case RunEnd::invalid_instruction: dos.say("invalid instruction at " + where(cpu)); break;
        case RunEnd::memory_fault:
            std::snprintf(text, sizeof text,
                          "memory access outside the 1 MiB address space (%llXh)",
                          static_cast<unsigned long long>(cpu.faultAddress()));
            dos.say(text);
            break;
        case RunEnd::emulator_error:
            dos.say("emulator failure at " + where(cpu) + ": " + cpu.emulatorMessage());
            break;
    }
    // Every end but a normal stop and the step bound gets here, after its message.
    return kStatusFailure;
}

// For failures that come before there is a Dos object to say them.
int complain(dos::Console &console, const std::string &message) {
    const std::string line = complaintLine(message);
    console.writeError(reinterpret_cast<const uint8_t *>(line.data()), line.size());
    return kStatusFailure;
}

}  // namespace

int runExecutable(const std::vector<uint8_t> &file, const std::string &name, uint64_t max_steps,
                  dos::Console &console, CpuWatch watch) {
    Cpu cpu;
    if (!cpu.ready()) return complain(console, "cannot start the emulator: " + cpu.error());
    return runExecutable(cpu, file, name, max_steps, console, watch);
}

int runExecutable(Cpu &cpu, const std::vector<uint8_t> &file, const std::string &name,
                  uint64_t max_steps, dos::Console &console, CpuWatch watch,
                  const std::string &folder) {
    cpu.reset();
    ProgramStart start{};
    std::string error = loadExecutable(file, cpu.memory(), start);
    if (!error.empty()) return complain(console, name + ": " + error);
    setStartRegisters(cpu, start);

    dos::Services services(console, folder);
    // The handler passed to run() holds a reference to this object, so it must live until run()
    // returns.
    Dos dos(cpu, services);
    // A file that fails to load returns above, so the watch is never called for it.
    if (watch) watch(&cpu);
    RunEnd end = cpu.run([&dos](unsigned number) { dos.interrupt(number); }, max_steps);
    if (watch) watch(nullptr);
    return conclude(end, cpu, dos, max_steps);
}

// Control characters of the message (it may quote an argument or a file
// name) are written as \xNN, so that they cannot steer the terminal.
std::string complaintLine(const std::string &message) {
    static const char digits[] = "0123456789ABCDEF";
    std::string line = "dosrun: ";
    for (char c : message) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Tested as unsigned: with a signed char, bytes from 80h up would be negative and count as
        // control characters. They pass unchanged, while 1Bh becomes \x1B from digits[1] and
        // digits[11].
        if (byte < 0x20 || byte == 0x7F) {
            line += "\\x";
            line += digits[byte >> 4];
            line += digits[byte & 15];
        } else {
            line += c;
        }
    }
    return line + "\n";
}

}  // namespace dosrun
