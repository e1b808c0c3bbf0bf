// The Forth kernel as a terminal: "Forth input" sends a line (Enter), and
// what the kernel prints for it appears in "Forth output" after the line.
// The kernel runs in a session of its own, which waits whenever it wants a
// word that has not been typed yet.
import { Session, Stop, Action, drive } from './vm.js';

export class ForthTerminal {
  constructor(mod, kernelSource, { output, input, onState }) {
    this.session = new Session(mod);
    this.output = output;
    this.input = input;
    this.onState = onState;
    this.kernelSource = kernelSource;
    this.busy = false;
    this.stopWanted = false;
    this.queue = [];
    this.sending = false;
    this.ready = Promise.resolve();
  }

  start() {
    this.ready = this.boot();
    return this.ready;
  }

  // Assembles the kernel and runs its start-up up to its first read.
  async boot() {
    const status = this.session.assemble('kernel.qel', this.kernelSource);
    if (status !== 0 || this.session.errors() > 0) {
      this.output.append(`[the kernel does not assemble: ${this.session.diagnostics()}]\n`);
      return;
    }
    this.session.start('', true);
    await this.runUntilInput();
  }

  async send(line) {
    this.queue.push(line);
    if (this.sending) return;
    this.sending = true;
    await this.ready;
    while (this.queue.length) {
      const next = this.queue.shift();
      if (!this.session.running()) await this.boot();
      this.output.append(next + '\n');
      this.session.addInput(next + '\n');
      await this.runUntilInput();
    }
    this.sending = false;
  }

  stop() {
    if (this.busy) this.stopWanted = true;
  }

  async runUntilInput() {
    this.busy = true;
    this.stopWanted = false;
    this.onState('running');
    const reason = await drive(this.session, Action.go, {
      shouldStop: () => this.stopWanted,
      onOutput: (text) => this.output.append(text),
    });
    this.busy = false;
    if (reason === Stop.input) {
      if (!this.output.text.endsWith('\n') && this.output.text) this.output.append('\n');
      this.onState('waiting for input');
    } else if (reason === Stop.ended) {
      this.output.append(`\n[the kernel ended with status ${this.session.endStatus()}; the next line starts it again]\n`);
      this.onState('ended');
    } else {
      this.queue = [];
      this.output.append('\n[stopped; the next line starts the kernel again]\n');
      this.onState('stopped');
    }
  }
}
