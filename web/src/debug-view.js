// The debugger's displays: the "Registers" table (r0 to rF, changed ones
// marked), the call stack and the clickable "Diagnostics".
import { hex8 } from './vm.js';

const registerNames = Array.from({ length: 16 }, (_, n) => 'r' + n.toString(16).toUpperCase());

export function createRegisterTable(table) {
  const body = table.createTBody();
  const cells = registerNames.map((name) => {
    const row = body.insertRow();
    const head = document.createElement('th');
    head.scope = 'row';
    head.textContent = name;
    row.appendChild(head);
    const cell = row.insertCell();
    cell.textContent = hex8(0);
    return { row, cell };
  });
  let previous = new Array(16).fill(0);
  return {
    // Shows the values; those that differ from the last shown are marked.
    show(values) {
      values.forEach((v, n) => {
        const changed = v !== previous[n];
        cells[n].cell.textContent = hex8(v);
        if (changed) {
          const note = document.createElement('span');
          note.className = 'visually-hidden';
          note.textContent = ' (changed)';
          cells[n].cell.appendChild(note);
        }
        cells[n].row.classList.toggle('changed', changed);
      });
      previous = values.slice();
    },
    reset() {
      previous = new Array(16).fill(0);
      cells.forEach(({ row, cell }) => {
        cell.textContent = hex8(0);
        row.classList.remove('changed');
      });
    },
  };
}

// The frames, innermost first: where the run stands, then each call.
export function showCallStack(list, frames, onLine) {
  list.replaceChildren(...frames.map((f, k) => {
    const item = document.createElement('li');
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'link';
    const where = f.routine ? `in ${f.routine}` : 'in the program';
    go.textContent = `line ${f.line} ${where}` + (k > 0 ? ' (the call)' : '') + ` · ${hex8(f.address)}`;
    go.addEventListener('click', () => onLine(f.line));
    item.appendChild(go);
    return item;
  }));
}

// "FILE:LINE: error: ..." lines, each a button that takes the editor there.
export function showDiagnostics(list, text, onLine) {
  const lines = text.split('\n').filter((l) => l.trim() !== '');
  list.replaceChildren(...lines.map((l) => {
    const item = document.createElement('li');
    const m = /^[^:]*:(\d+): (error|warning):/.exec(l);
    if (!m) {
      item.textContent = l;
      return item;
    }
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'link ' + m[2];
    go.textContent = l;
    go.addEventListener('click', () => onLine(Number(m[1])));
    item.appendChild(go);
    return item;
  }));
}
