// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { asciiCollationKey, asciiPrefixKey, compareAsciiCollation } from './collation-keys';

const collator = new Intl.Collator(undefined, { numeric: false });
const sign = (n: number) => Math.sign(n);

describe('ASCII collation keys', () => {
	it('order random printable texts exactly as the collator does', () => {
		let seed = 42;
		const rand = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
		const alphabet = 'aAbBzZ09 ._-~()[]!#,;\'"@`^&+=$%';
		// Every third text shares a long start, so prefix keys of eight characters tie and differ.
		const texts = Array.from({ length: 600 }, (_, i) =>
			(i % 3 === 0 ? 'IMG_20' : '') + Array.from({ length: 1 + Math.floor(rand() * 6) }, () => alphabet[Math.floor(rand() * alphabet.length)]).join('')
		);
		const mismatches: string[] = [];
		for (let i = 0; i < texts.length; i++) {
			for (let j = i + 1; j < Math.min(texts.length, i + 40); j++) {
				const [a, b] = [texts[i], texts[j]];
				const ka = asciiCollationKey(a, collator)!;
				const kb = asciiCollationKey(b, collator)!;
				const byKeys = sign(ka < kb ? -1 : ka > kb ? 1 : 0);
				if (sign(collator.compare(a, b)) !== byKeys) mismatches.push(`${a} | ${b}`);
				if (compareAsciiCollation(a, b, collator) !== byKeys || compareAsciiCollation(b, a, collator) !== -byKeys) mismatches.push(`unbuilt ${a} | ${b}`);
				// Prefix keys that differ give the keys' order; read in a longer text, as the joined names are.
				const pa = asciiPrefixKey(a, collator);
				const pb = asciiPrefixKey(`x/${b}/y`, collator, 2, 2 + b.length, true);
				if (pa !== pb && sign(pa - pb) !== byKeys) mismatches.push(`prefix ${a} | ${b}`);
			}
		}
		expect(mismatches).toEqual([]);
	});

	it('gives no key outside printable ASCII', () => {
		expect(asciiCollationKey('café', collator)).toBeNull();
		expect(asciiCollationKey('tab\there', collator)).toBeNull();
		// Either side, before or after the first difference, in the longer text's tail.
		for (const [a, b] of [['café', 'cafe'], ['b', 'aé'], ['aé', 'b'], ['ab', 'ab\t']]) expect(compareAsciiCollation(a, b, collator)).toBeNull();
		for (const text of ['café', 'tab\there', 'longer than eight é']) expect(asciiPrefixKey(text, collator)).toBeNaN();
	});
});
