// The playground page: wires the editor, the buttons and keys, the
// debugger's displays and the Forth terminal to the VM module.
import { loadVm, Action } from './vm.js';
import { createEditor } from './editor.js';
import { createRegisterTable } from './debug-view.js';
import { TextPane } from './output.js';
import { examples, kernelSource } from './examples.js';
import { ProgramDebugger } from './debugger.js';
import { ForthTerminal } from './forth.js';

const $ = (id) => document.getElementById(id);

function fillExamples(picker) {
  for (const e of examples) {
    const option = document.createElement('option');
    option.value = e.id;
    option.textContent = e.title;
    picker.appendChild(option);
  }
}

async function start() {
  const status = $('status');
  let program = null;
  const editor = createEditor($('editor'), { onKey: () => false });
  const picker = $('examples');
  fillExamples(picker);
  const loadExample = (id) => {
    const e = examples.find((x) => x.id === id) || examples[0];
    if (program) program.stop();
    editor.setText(e.source);
    editor.setBreakpoints([]);
    $('program-input').value = e.input;
  };
  picker.addEventListener('change', () => loadExample(picker.value));
  loadExample(examples[0].id);

  const mod = await loadVm();
  program = new ProgramDebugger(mod, {
    editor,
    output: new TextPane($('output')),
    status,
    registers: createRegisterTable($('registers')),
    callStack: $('call-stack'),
    diagnostics: $('diagnostics'),
    listing: $('listing'),
    tasm: $('tasm'),
    input: () => $('program-input').value,
  });
  editor.view.dom.addEventListener('toggle-breakpoint', (e) => program.toggleBreakpoint(e.detail));

  const forthState = $('forth-state');
  const forth = new ForthTerminal(mod, kernelSource, {
    output: new TextPane($('forth-output')),
    onState: (text) => { forthState.textContent = 'Forth kernel: ' + text; },
  });
  $('forth-input').addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    const line = e.target.value;
    e.target.value = '';
    forth.send(line);
  });

  $('run').addEventListener('click', () => program.run());
  $('step').addEventListener('click', () => program.step(Action.stepOver));
  $('continue').addEventListener('click', () => program.continueRun());
  $('stop').addEventListener('click', () => {
    program.stop();
    forth.stop();
  });
  // The debugger's keys work everywhere on the page, the editor included.
  document.addEventListener('keydown', (e) => {
    const keys = {
      F5: () => program.continueRun(),
      F9: () => program.toggleBreakpoint(editor.cursorLine()),
      F10: () => program.step(Action.stepOver),
      F11: () => program.step(Action.stepInto),
    };
    const act = keys[e.key];
    if (!act || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    e.stopPropagation();
    act();
  }, true);

  status.textContent = 'ready';
  await forth.start();
}

// The service worker keeps the site for offline use; the page works without it.
if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});

start().catch((err) => {
  $('status').textContent = 'the page could not start: ' + err;
});
