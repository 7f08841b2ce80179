// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { decodeCp437, decodeNfo } from './cp437';

describe('code page 437', () => {
	it.each([
		[[0xdb, 0xb0, 0xb1, 0xb2], '█░▒▓'],
		[[0x01, 0x02, 0x1e, 0x1f, 0x7f], '☺☻▲▼⌂'],
		[[0x41, 0x0d, 0x42, 0x0d, 0x0a, 0x43, 0x0a, 0x44], 'A\nB\nC\nD'],
		[[0x09, 0x00, 0x41], '\tA'],
		[[0x80, 0x9b, 0xe1, 0xff], 'Ç¢ß\u00a0'],
		[[0xc9, 0xcd, 0xbb, 0xba, 0xc8, 0xbc], '╔═╗║╚╝']
	])('%j decodes as %j', (bytes, text) => expect(decodeCp437(new Uint8Array(bytes))).toBe(text));

	it('maps all 256 bytes to one character each, control bytes aside', () => {
		const all = new Uint8Array(256).map((_, i) => i);
		// Only NUL is dropped (the CR here is followed by 0x0E, not LF).
		const chars = [...decodeCp437(all)];
		expect(chars.length).toBe(255);
		expect(chars.every((c) => c.length === 1)).toBe(true);
	});

	it.each([
		[[0x48, 0x69, 0x0d, 0x0a], 'utf-8', 'Hi\r\n'],
		[[0xe2, 0x96, 0x88], 'utf-8', '█'],
		[[0xdb, 0x41], 'cp437', '█A']
	])('%j reads as %s', (bytes, encoding, text) => expect(decodeNfo(new Uint8Array(bytes))).toEqual({ encoding, text }));
});
