// @vitest-environment node
import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { lineCountOf, lineEndCounts, lineEndCountsAfterEdit, sourceLineAndCharacterCount } from './lines';
import { commonPrefixLength, commonSuffixLength } from './text-compare';

const text = fc.string({ unit: fc.constantFrom('a', '\n', '\r', '\r\n', ' '), maxLength: 40 });

describe('line counts after an edit', () => {
	it('equal a count of the whole new text, CR, LF and CR LF split anywhere', () => {
		fc.assert(
			fc.property(text, fc.nat(), fc.nat({ max: 8 }), text, (old, at0, cut, insert) => {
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
