// @vitest-environment node
import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { lineCountOf, lineEndCounts, lineEndCountsAfterEdit, sourceLineAndCharacterCount } from './lines';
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
