// The programs of the "Examples" picker, taken from the toolkit's own files
// when the page is bundled.
import sample from '../../sample/sample.qel';
import fib from '../../examples/fib.qel';
import sum from '../examples/sum.qel';
import kernel from '../../kernel/kernel.qel';

export const examples = [
  { id: 'fib', title: 'Fibonacci', file: 'fib.qel', source: fib, input: '' },
  { id: 'sample', title: 'Sample (counts down from a key)', file: 'sample.qel', source: sample, input: 'E' },
  { id: 'sum', title: 'Reader: sum of hexadecimal words', file: 'sum.qel', source: sum, input: 'A 14 1E FF 0\n' },
  { id: 'kernel', title: 'Forth kernel', file: 'kernel.qel', source: kernel, input: ': TWICE DUP + ;\n21 TWICE .\n' },
];

export const kernelSource = kernel;
