// Highlighting of the VM source language: comments ("rem" lines and "%" to
// the end of a line), label definitions (":loop") and references ("@loop"),
// registers, hexadecimal numbers, the line directives and the instruction
// words.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';

const directives = new Set(['ascii', 'unicode', 'defword', 'tasm', 'code', 'endcode', 'align', 'res', 'db']);
const textDirectives = new Set(['ascii', 'unicode', 'tasm', 'defword']);

const qelMode = {
  name: 'qel',
  startState: () => ({ text: false }),
  token(stream, state) {
    if (stream.sol()) state.text = false;
    if (state.text) {
      stream.skipToEnd();
      return 'string';
    }
    if (stream.eatSpace()) return null;
    if (stream.sol() || stream.string.slice(0, stream.pos).trim() === '') {
      if (stream.match(/^rem(\s|$)/)) {
        stream.skipToEnd();
        return 'comment';
      }
      if (stream.match(/^:\S*/)) return 'labelName';
    }
    if (stream.peek() === '%') {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.match(/^@[^\s\]+,%]+/)) return 'link';
    if (stream.match(/^r[0-9A-F](?![0-9A-Za-z])/)) return 'variableName';
    if (stream.match(/^[0-9A-F]+(?![0-9A-Za-z])/)) return 'number';
    const word = stream.match(/^[a-z]+/);
    if (word) {
      const atStart = stream.string.slice(0, stream.start).trim() === '';
      if (atStart && directives.has(word[0])) {
        if (textDirectives.has(word[0])) state.text = true;
        return 'meta';
      }
      return atStart ? 'keyword' : 'variableName';
    }
    stream.next();
    return 'operator';
  },
  tokenTable: { labelName: tags.labelName, link: tags.link },
};

export const qelLanguage = StreamLanguage.define(qelMode);

const qelColours = HighlightStyle.define([
  { tag: tags.comment, color: '#6a737d', fontStyle: 'italic' },
  { tag: tags.labelName, color: '#b31d28', fontWeight: 'bold' },
  { tag: tags.link, color: '#b31d28' },
  { tag: tags.variableName, color: '#005cc5' },
  { tag: tags.number, color: '#116329' },
  { tag: tags.keyword, color: '#6f42c1', fontWeight: 'bold' },
  { tag: tags.meta, color: '#953800', fontWeight: 'bold' },
  { tag: tags.string, color: '#0a3069' },
  { tag: tags.operator, color: '#24292f' },
]);

export const qelHighlighting = syntaxHighlighting(qelColours);
