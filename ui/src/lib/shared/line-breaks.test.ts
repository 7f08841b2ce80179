import { describe, expect, it } from 'vitest';
import { normalizeLineBreaks, readLineBreaks, withStoredBreaks } from './line-breaks';

/** The file's bytes after the person's edit of its LF text: `edit` takes the LF text and answers the edited one. */
const saved = (raw: string, edit: (text: string) => string) => withStoredBreaks(edit(normalizeLineBreaks(raw)), readLineBreaks(raw));

describe('a text saved back over its own line breaks', () => {
	it.each([
		['unchanged mixed breaks', 'one\r\ntwo\nthree\r\n', (t: string) => t, 'one\r\ntwo\nthree\r\n'],
		['a first line typed into, in a mixed file', 'one\r\ntwo\nthree\r\n', (t: string) => 'X' + t, 'Xone\r\ntwo\nthree\r\n'],
		['a middle line typed into, in a mixed file', 'one\r\ntwo\nthree\r\n', (t: string) => t.replace('two', 'twoX'), 'one\r\ntwoX\nthree\r\n'],
		['lone CR breaks, a line typed into', 'one\rtwo\rthree\r', (t: string) => t.replace('two', 'TWO'), 'one\rTWO\rthree\r'],
		['lone CR breaks, a line added with Enter', 'one\rtwo', (t: string) => t.replace('one', 'one\nnew'), 'one\rnew\rtwo'],
		['CR LF throughout, lines added at the end', 'a\r\nb\r\n', (t: string) => t + 'c\nd\n', 'a\r\nb\r\nc\r\nd\r\n'],
		['CR LF throughout, everything replaced', 'one\r\ntwo\r\n', () => 'x\n', 'x\r\n'],
		['LF, no final break, one added', 'one\ntwo', (t: string) => t + '\n', 'one\ntwo\n'],
		['CR LF, no final break, a line added', 'one\r\ntwo', (t: string) => t + '\nthree', 'one\r\ntwo\r\nthree'],
		['mixed, the final break removed', 'one\r\ntwo\n', (t: string) => t.slice(0, -1), 'one\r\ntwo'],
		['mixed, two lines joined', 'a\nb\r\nc\n', (t: string) => t.replace('a\nb', 'ab'), 'ab\r\nc\n'],
		['mixed, a line deleted', 'a\r\nb\nc\r\n', (t: string) => t.replace('b\n', ''), 'a\r\nc\r\n'],
		['mixed, a blank line inserted', 'a\r\nb\nc\r\n', (t: string) => t.replace('a\n', 'a\n\n'), 'a\r\n\r\nb\nc\r\n'],
		['a BOM and no breaks', '\ufeffonly', (t: string) => t + '!', '\ufeffonly!'],
		['an empty file given lines: LF', '', () => 'a\nb\n', 'a\nb\n']
	])('%s', (_name, raw, edit, expected) => expect(saved(raw, edit)).toBe(expected));

	it('gives new lines the break the file uses most', () => {
		expect(readLineBreaks('a\r\nb\r\nc\nd\r\n').usual).toBe('\r\n');
		expect(readLineBreaks('a\rb\r').usual).toBe('\r');
		expect(readLineBreaks('plain').usual).toBe('\n');
	});
});
