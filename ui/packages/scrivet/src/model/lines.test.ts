// @vitest-environment node
import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { lineCountOf, lineEndCounts, lineEndCountsAfterEdit, sourceLineAndCharacterCount, splitLinesWithOffsets } from './lines';
import { commonPrefixLength, commonSuffixLength } from './text-compare';

const text = fc.string({ unit: fc.constantFrom('a', '\n', '\r', '\r\n', ' '), maxLength: 40 });
// Texts and inserts past the length counted by searching instead of character by character.
const long = fc.tuple(text, fc.integer({ min: 60, max: 200 })).map(([t, n]) => (t || '\r').repeat(n));

describe('line counts after an edit', () => {
	it.each([
		['short texts', text, text, 8],
		['long texts and inserts', long, long, 5000]
	])('equal a count of the whole new text, CR, LF and CR LF split anywhere: %s', (_, texts, inserts, most) => {
		fc.assert(
			fc.property(texts, fc.nat(), fc.nat({ max: most }), inserts, (old, at0, cut, insert) => {
				const at = at0 % (old.length + 1);
				const next = old.slice(0, at) + insert + old.slice(at + cut);
				const a = commonPrefixLength(old, next);
				const c = commonSuffixLength(old, next, Math.min(old.length, next.length) - a);
				const counts = lineEndCountsAfterEdit(lineEndCounts(old), old, next, a, old.length - c, next.length - c);
				expect(lineCountOf(counts)).toBe(sourceLineAndCharacterCount(next).lineCount);
			}),
			{ numRuns: 500 }
		);
	});
});

describe('a text split into lines', () => {
	// With and without a CR: a text without one is split by another path.
	it.each([
		['any line ends', fc.string({ unit: fc.constantFrom('a', '\n', '\r', '\r\n', ' '), maxLength: 60 })],
		['LF only', fc.string({ unit: fc.constantFrom('a', '\n', ' ', '`'), maxLength: 60 })]
	])('gives back each line, its offsets and its terminator: %s', (_, texts) => {
		fc.assert(
			fc.property(texts, (t) => {
				const lines = splitLinesWithOffsets(t);
				expect(lines.length).toBe(sourceLineAndCharacterCount(t).lineCount);
				expect(lines[0].start).toBe(0);
				expect(lines.at(-1)!.end).toBe(t.length);
				lines.forEach((l, i) => {
					expect(t.slice(l.start, l.end)).toBe(l.line);
					expect(/[\r\n]/.test(l.line)).toBe(false);
					if (i > 0) expect(t.slice(lines[i - 1].end, l.start)).toMatch(/^(\r\n|\r|\n)$/);
				});
			}),
			{ numRuns: 300 }
		);
	});
});
