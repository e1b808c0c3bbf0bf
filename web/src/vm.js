// The VM module (qelweb.wasm) and one session of it: a program assembled,
// then run in slices that come back at breakpoints, after steps, when input
// is wanted, or when the slice is used up.

export const Stop = { running: 0, breakpoint: 1, step: 2, input: 3, ended: 4, idle: 5 };
export const Action = { go: 0, stepInto: 1, stepOver: 2 };

let modulePromise = null;

// The emscripten loader sits beside the page; it fetches its .wasm from there.
export function loadVm() {
  if (!modulePromise) {
    const url = new URL('qelweb.js', import.meta.url).href;
    modulePromise = import(url).then((m) => m.default());
  }
  return modulePromise;
}

export class Session {
  constructor(mod) {
    this.mod = mod;
    this.id = mod.ccall('pg_open', 'number', [], []);
    if (this.id < 0) throw new Error('no VM session left');
    this.decoder = new TextDecoder('utf-8');
  }

  call(name, ret, types, args) {
    return this.mod.ccall(name, ret, ['number', ...types], [this.id, ...args]);
  }

  // The assembly's status (0: it went through; errors counts invalid lines).
  assemble(name, text) {
    return this.call('pg_assemble', 'number', ['string', 'string'], [name, text]);
  }
  errors() { return this.call('pg_errors', 'number', [], []); }
  diagnostics() { return this.call('pg_diagnostics', 'string', [], []); }
  listing() { return this.call('pg_listing', 'string', [], []); }
  tasm() { return this.call('pg_tasm', 'string', [], []); }

  start(input, waitForInput) {
    this.call('pg_start', null, ['string', 'number'], [input, waitForInput ? 1 : 0]);
  }
  addInput(text) { this.call('pg_add_input', null, ['string'], [text]); }
  slice(action, budget) { return this.call('pg_run_slice', 'number', ['number', 'number'], [action, budget]); }
  stop() { this.call('pg_stop', null, [], []); }
  running() { return this.call('pg_running', 'number', [], []) !== 0; }
  endStatus() { return this.call('pg_end_status', 'number', [], []); }
  // What the program printed since the last take. Its bytes may be any
  // (NUL included); they are read as UTF-8, a character cut between two
  // takes included.
  takeOutput() {
    const at = this.call('pg_take_output', 'number', [], []);
    const n = this.mod.ccall('pg_held_length', 'number', [], []);
    return this.decoder.decode(this.mod.HEAPU8.subarray(at, at + n), { stream: true });
  }

  pc() { return this.call('pg_pc', 'number', [], []) >>> 0; }
  register(n) { return this.call('pg_register', 'number', ['number'], [n]) >>> 0; }
  registers() { return Array.from({ length: 16 }, (_, n) => this.register(n)); }
  endReason() { return this.call('pg_end_reason', 'string', [], []); }
  lineOf(address) { return this.call('pg_line_of', 'number', ['number'], [address]); }
  // A breakpoint on the first line from `line` on that has code: that line, or 0.
  breakAtLine(line) { return this.call('pg_break_at_line', 'number', ['number'], [line]); }
  clearBreakpoints() { this.call('pg_clear_breakpoints', null, [], []); }

  // The call stack: frame 0 is where the run stands, frame k its k-th
  // caller (at the call); each with its line, address and routine (the
  // last label before it).
  frames() {
    const count = this.call('pg_frames', 'number', [], []);
    return Array.from({ length: count }, (_, k) => ({
      line: this.call('pg_frame_line', 'number', ['number'], [k]),
      address: this.call('pg_frame_address', 'number', ['number'], [k]) >>> 0,
      routine: this.call('pg_frame_routine', 'string', ['number'], [k]),
    }));
  }
}

// Runs one action in slices of at most `sliceMs` milliseconds of VM work,
// giving the page its turn between them, until the run stops of itself or
// shouldStop() says so. Resolves with the reason it came back.
export async function drive(session, action, { shouldStop, onOutput, sliceMs = 12 }) {
  const budget = 20000;
  for (;;) {
    const began = performance.now();
    let reason;
    do {
      reason = session.slice(action, budget);
    } while (reason === Stop.running && performance.now() - began < sliceMs);
    const text = session.takeOutput();
    if (text) onOutput(text);
    if (reason !== Stop.running) return reason;
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (shouldStop()) {
      session.stop();
      onOutput(session.takeOutput());
      return Stop.idle;
    }
  }
}

export const hex8 = (v) => (v >>> 0).toString(16).toUpperCase().padStart(8, '0');
