// The interrupts of a program running on the emulated processor: interrupt
// 21h goes to the DOS services, every other one stops the program with a
// message naming it and its CS:IP.
#pragma once

#include <string>

#include "cpu.h"
#include "services.h"

namespace dosrun {

class Dos {
public:
    Dos(Cpu &cpu, dos::Services &services);

    // The processor's interrupt hook.
    void interrupt(unsigned number);

    // The exit status once the processor has stopped through a handler.
    int status() const { return status_; }

    // Writes "dosrun: " and the message as one line on standard error.
    void say(const std::string &message);

private:
    void finish(int status);
    void fail(const std::string &message);  // stops the run with status 2
    void callDos(uint16_t cs, uint16_t site);

    Cpu &cpu_;
    dos::Services &services_;
    // In the order of CallRegister (dos.cpp).
    Cpu::RegisterBatch call_{Reg::ax, Reg::bx, Reg::cx, Reg::dx,   Reg::si,
                             Reg::di, Reg::ds, Reg::es, Reg::flags};
    Cpu::RegisterBatch place_{Reg::cs, Reg::ip};
    int status_ = 0;
    bool finished_ = false;
};

}  // namespace dosrun
