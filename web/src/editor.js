// The "Source" editor: line numbers, highlighting, a gutter of breakpoints
// (F9 toggles one on the cursor's line) and the line the run stopped at.
import { EditorState, StateField, StateEffect, RangeSet } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, gutter, GutterMarker, Decoration, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { qelLanguage, qelHighlighting } from './qel-language.js';

const setBreakpoints = StateEffect.define();  // the set of line numbers with a breakpoint
const setCurrentLine = StateEffect.define();  // the line of the next instruction, or 0

// A gutter mark: a sign with the name a screen reader says for it.
function gutterMark(className, sign, name) {
  return new (class extends GutterMarker {
    toDOM() {
      const mark = document.createElement('span');
      mark.className = className;
      mark.textContent = sign;
      mark.setAttribute('aria-label', name);
      return mark;
    }
  })();
}

const breakpointMarker = gutterMark('breakpoint-dot', '●', 'breakpoint');
const currentMarker = gutterMark('current-arrow', '▶', 'current line');

function lineStarts(doc, lines) {
  return [...lines].filter((n) => n >= 1 && n <= doc.lines).sort((a, b) => a - b).map((n) => doc.line(n).from);
}

const breakpointField = StateField.define({
  create: () => ({ lines: new Set(), markers: RangeSet.empty }),
  update(value, tr) {
    let lines = value.lines;
    if (tr.docChanged) {
      // Breakpoints move with their lines as text is edited.
      const moved = new Set();
      for (const n of lines) {
        if (n > tr.startState.doc.lines) continue;
        moved.add(tr.state.doc.lineAt(tr.changes.mapPos(tr.startState.doc.line(n).from)).number);
      }
      lines = moved;
    }
    for (const e of tr.effects) if (e.is(setBreakpoints)) lines = new Set(e.value);
    if (lines === value.lines) return value;
    const markers = RangeSet.of(lineStarts(tr.state.doc, lines).map((pos) => breakpointMarker.range(pos)));
    return { lines, markers };
  },
});

const currentField = StateField.define({
  create: () => 0,
  update(line, tr) {
    for (const e of tr.effects) if (e.is(setCurrentLine)) line = e.value;
    return tr.docChanged ? 0 : line;
  },
});

function decorationsOfCurrent(state) {
  const line = state.field(currentField);
  if (!line || line > state.doc.lines) return Decoration.none;
  return Decoration.set([Decoration.line({ class: 'cm-stopped-line' }).range(state.doc.line(line).from)]);
}

const currentLineDecorations = EditorView.decorations.compute([currentField], decorationsOfCurrent);

const breakpointGutter = gutter({
  class: 'cm-breakpoint-gutter',
  markers: (view) => {
    const line = view.state.field(currentField);
    const marks = view.state.field(breakpointField).markers;
    if (!line || line > view.state.doc.lines) return marks;
    return marks.update({ add: [currentMarker.range(view.state.doc.line(line).from)], sort: true });
  },
  initialSpacer: () => breakpointMarker,
  domEventHandlers: {
    mousedown(view, block) {
      view.dom.dispatchEvent(new CustomEvent('toggle-breakpoint', { detail: view.state.doc.lineAt(block.from).number }));
      return true;
    },
  },
});

export function createEditor(parent, { onKey }) {
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        lineNumbers(),
        breakpointGutter,
        history(),
        drawSelection(),
        highlightActiveLine(),
        qelLanguage,
        qelHighlighting,
        breakpointField,
        currentField,
        currentLineDecorations,
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.domEventHandlers({ keydown: (event) => onKey(event) }),
        EditorView.contentAttributes.of({ 'aria-label': 'Source' }),
      ],
    }),
  });
  return {
    view,
    text: () => view.state.doc.toString(),
    setText(text) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    },
    cursorLine: () => view.state.doc.lineAt(view.state.selection.main.head).number,
    breakpoints: () => [...view.state.field(breakpointField).lines],
    setBreakpoints(lines) { view.dispatch({ effects: setBreakpoints.of(lines) }); },
    setCurrentLine(line) {
      const effects = [setCurrentLine.of(line)];
      if (line && line <= view.state.doc.lines) effects.push(EditorView.scrollIntoView(view.state.doc.line(line).from, { y: 'center' }));
      view.dispatch({ effects });
    },
    goToLine(line) {
      const n = Math.max(1, Math.min(line, view.state.doc.lines));
      const pos = view.state.doc.line(n).from;
      view.dispatch({ selection: { anchor: pos }, effects: EditorView.scrollIntoView(pos, { y: 'center' }) });
      view.focus();
    },
  };
}
