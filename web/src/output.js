// Text panes that grow as a run prints: each keeps its last `limit`
// characters, so that a program that prints without end cannot exhaust the
// page's memory.
export class TextPane {
  constructor(element, limit = 200000) {
    this.element = element;
    this.limit = limit;
    this.text = '';
  }
  clear() { this.set(''); }
  set(text) {
    this.text = text.length > this.limit ? text.slice(text.length - this.limit) : text;
    this.element.textContent = this.text;
  }
  append(text) {
    if (!text) return;
    this.set(this.text + text);
    this.element.scrollTop = this.element.scrollHeight;
  }
}
