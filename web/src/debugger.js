// The editor's program: Run, Step (over a call), step into, Continue and
// Stop, breakpoints from the editor's gutter, and what the page shows when
// a run stops.
import { Session, Stop, Action, drive } from './vm.js';
import { showCallStack, showDiagnostics } from './debug-view.js';

export class ProgramDebugger {
  constructor(mod, ui) {
    this.session = new Session(mod);
    this.ui = ui;  // editor, output, status, registers, callStack, diagnostics, listing, tasm, input
    this.state = 'idle';  // idle, running, paused
    this.stopWanted = false;
    this.outputText = '';
  }

  status(text) { this.ui.status.textContent = text; }

  // Assembles the editor's text; false (with the reason shown) when it
  // cannot run.
  assemble() {
    const { ui, session } = this;
    const result = session.assemble('program.qel', ui.editor.text());
    showDiagnostics(ui.diagnostics, session.diagnostics(), (line) => ui.editor.goToLine(line));
    ui.listing.textContent = session.listing();
    ui.tasm.textContent = session.tasm();
    // Invalid lines make the assembly's status 1 too: they are named first.
    const errors = session.errors();
    if (errors > 0) {
      this.status(`not run: ${errors} invalid line${errors > 1 ? 's' : ''} (see Diagnostics)`);
      return false;
    }
    if (result !== 0) {
      this.status(`assembly failed with status ${result}`);
      return false;
    }
    return true;
  }

  begin() {
    if (!this.assemble()) return false;
    this.ui.output.clear();
    this.outputText = '';
    this.ui.registers.reset();
    this.session.start(this.ui.input(), false);
    this.syncBreakpoints();
    return true;
  }

  // The editor's breakpoints on the lines that have code: a line without
  // code moves to the next one that has.
  syncBreakpoints() {
    const { session, ui } = this;
    session.clearBreakpoints();
    const lines = new Set();
    for (const line of ui.editor.breakpoints()) {
      const at = session.breakAtLine(line);
      if (at) lines.add(at);
    }
    ui.editor.setBreakpoints(lines);
  }

  toggleBreakpoint(line) {
    const lines = new Set(this.ui.editor.breakpoints());
    if (lines.has(line)) lines.delete(line);
    else lines.add(line);
    this.ui.editor.setBreakpoints(lines);
    if (this.state !== 'idle') this.syncBreakpoints();
  }

  async run() {
    if (this.state === 'running') return;
    this.session.stop();
    if (this.begin()) await this.go(Action.go);
  }

  async continueRun() {
    if (this.state === 'paused') await this.go(Action.go);
    else if (this.state === 'idle') await this.run();
  }

  async step(action) {
    if (this.state === 'running') return;
    if (this.state === 'idle') {
      if (!this.begin()) return;
      this.state = 'paused';
      this.showStop(`stopped at line ${this.session.lineOf(this.session.pc())} (entry)`);
      return;
    }
    await this.go(action);
  }

  stop() {
    if (this.state === 'running') this.stopWanted = true;
    else if (this.state === 'paused') {
      this.session.stop();
      this.state = 'idle';
      this.ui.editor.setCurrentLine(0);
      this.status('stopped');
    }
  }

  async go(action) {
    this.syncBreakpoints();
    this.state = 'running';
    this.stopWanted = false;
    this.status('running');
    this.ui.editor.setCurrentLine(0);
    const reason = await drive(this.session, action, {
      shouldStop: () => this.stopWanted,
      onOutput: (text) => {
        this.outputText = (this.outputText + text).slice(-4000);  // enough for the fault line
        this.ui.output.append(text);
      },
    });
    const line = this.session.lineOf(this.session.pc());
    if (reason === Stop.breakpoint || reason === Stop.step) {
      this.state = 'paused';
      this.showStop(`stopped at line ${line} (${reason === Stop.breakpoint ? 'breakpoint' : 'step'})`);
      return;
    }
    this.state = 'idle';
    this.ui.editor.setCurrentLine(0);
    this.ui.registers.show(this.session.registers());
    showCallStack(this.ui.callStack, [], () => {});
    if (reason === Stop.ended) this.status(this.endText());
    else this.status('stopped');
  }

  showStop(text) {
    const { session, ui } = this;
    ui.editor.setCurrentLine(session.lineOf(session.pc()));
    ui.registers.show(session.registers());
    showCallStack(ui.callStack, session.frames(), (line) => ui.editor.goToLine(line));
    this.status(text);
  }

  // How the program ended: its fault line, or its status (and why, when it
  // was not "exit").
  endText() {
    const status = this.session.endStatus();
    const reason = this.session.endReason();
    if (reason === 'VM fault') {
      const fault = this.outputText.split('\n').reverse().find((l) => l.startsWith('VM fault:'));
      if (fault) return fault;
    }
    return `exited with status ${status}` + (reason === 'exit' ? '' : ` (${reason})`);
  }
}
