// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { commonPrefixLength, commonSuffixLength } from './text-compare';

const naivePrefix = (a: string, b: string) => {
	let i = 0;
	while (i < a.length && i < b.length && a[i] === b[i]) i++;
	return i;
};
const naiveSuffix = (a: string, b: string, max: number) => {
	let k = 0;
	while (k < max && a[a.length - 1 - k] === b[b.length - 1 - k]) k++;
	return k;
};

// A long text with no long repeats, so that a piece compared at the wrong place differs.
const base = Array.from({ length: 300_000 }, (_, i) => 'ab\nc é'[(i * 7919 + (i >> 5)) % 6]).join('');

describe('common ends of two long texts', () => {
	// Differences on both sides of the pieces' edges (1024, doubling) and of the halving's end (64).
	it.each([0, 1, 63, 64, 65, 1023, 1024, 1025, 3071, 3072, 7169, 100_000, 150_001, 299_999, 300_000])('an edit at %i: the same lengths as a character-by-character walk', (at) => {
		for (const [cut, insert] of [
			[0, 'X'],
			[1, ''],
			[3, '\n\nZ']
		] as const) {
			const next = base.slice(0, at) + insert + base.slice(Math.min(base.length, at + cut));
			const a = commonPrefixLength(base, next);
			expect(a).toBe(naivePrefix(base, next));
			const max = Math.min(base.length, next.length) - a;
			expect(commonSuffixLength(base, next, max)).toBe(naiveSuffix(base, next, max));
			expect(commonSuffixLength(next, base, max)).toBe(naiveSuffix(next, base, max));
		}
	});

	it('equal texts, a text and its start, and the suffix held to `max`', () => {
		expect(commonPrefixLength(base, base.slice())).toBe(base.length);
		expect(commonPrefixLength(base, base.slice(0, 5000))).toBe(5000);
		expect(commonSuffixLength(base, base.slice(), 4321)).toBe(4321);
		expect(commonSuffixLength(base, base.slice(10), base.length)).toBe(base.length - 10);
		expect(commonPrefixLength('', base)).toBe(0);
	});
});
