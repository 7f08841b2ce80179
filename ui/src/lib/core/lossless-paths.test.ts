import { afterEach, describe, expect, it } from 'vitest';
import { encodeHeaderPath } from './bridge';
import { encodedPathOf, forgetEncodedPaths, mayHoldEncodedPaths, rememberEncodedPaths, withEncodedPaths } from './lossless-paths';

const lossy = '/mnt/usb/caf\uFFFD.txt';
const bytes = '/mnt/usb/caf%E9.txt';

afterEach(() => forgetEncodedPaths());

describe('lossless paths', () => {
	it('takes the bytes of rows from replies, events and listing columns', () => {
		const reply = JSON.stringify([{ name: 'caf\uFFFD.txt', path: lossy, path_encoded: bytes }]);
		expect(mayHoldEncodedPaths(reply)).toBe(true);
		rememberEncodedPaths(JSON.parse(reply));
		expect(encodedPathOf(lossy)).toBe(bytes);
		forgetEncodedPaths();
		const header = JSON.stringify({ path: '/mnt/usb', encodedPaths: [[lossy, bytes]] });
		expect(mayHoldEncodedPaths(header)).toBe(true);
		rememberEncodedPaths(JSON.parse(header));
		expect(encodedPathOf(lossy)).toBe(bytes);
		expect(mayHoldEncodedPaths('[{"path":"/a"}]')).toBe(false);
	});

	it('adds the bytes beside every path argument whose text lost them, and leaves the others', () => {
		rememberEncodedPaths({ path: lossy, path_encoded: bytes });
		rememberEncodedPaths({ path: '/mnt/caf\uFFFD', path_encoded: '/mnt/caf%E9' });
		expect(withEncodedPaths({ path: lossy, size: 3 })).toEqual({ path: lossy, size: 3, pathEncoded: bytes });
		expect(withEncodedPaths({ sources: [lossy, '/a'], destDir: '/b' })).toEqual({
			sources: [lossy, '/a'],
			destDir: '/b',
			sourcesEncoded: [bytes, null]
		});
		// A path under a folder whose name lost its bytes: the folder's bytes, the rest as it is.
		expect(withEncodedPaths({ path: '/mnt/caf\uFFFD/100%.txt' })).toEqual({
			path: '/mnt/caf\uFFFD/100%.txt',
			pathEncoded: '/mnt/caf%E9/100%25.txt'
		});
		const plain = { path: '/a/b', paths: ['/c'] };
		expect(withEncodedPaths(plain)).toBe(plain);
	});

	it.each([
		['/mnt/usb/caf\uFFFD.txt', '%2Fmnt%2Fusb%2Fcaf%E9.txt'],
		['/mnt/caf\uFFFD/a b%.txt', '%2Fmnt%2Fcaf%E9%2Fa%20b%25.txt'],
		['/plain/é.txt', '%2Fplain%2F%C3%A9.txt']
	])('gives headers and the local-file route the bytes of %s', (path, header) => {
		rememberEncodedPaths({ path: lossy, path_encoded: bytes });
		rememberEncodedPaths({ path: '/mnt/caf\uFFFD', path_encoded: '/mnt/caf%E9' });
		expect(encodeHeaderPath(path)).toBe(header);
	});
});
