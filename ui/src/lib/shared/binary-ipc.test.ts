// @vitest-environment node
import { runInNewContext } from 'node:vm';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({ invoke: vi.fn(), invokeRaw: vi.fn() }));
vi.mock('$lib/core/bridge', async (importOriginal) => ({
	...(await importOriginal<typeof import('$lib/core/bridge')>()),
	invoke: bridge.invoke,
	invokeRaw: bridge.invokeRaw
}));

import {
	decodeBinaryIpcPath,
	encodeBinaryIpcPath,
	normalizeBinaryReadPayload,
	readBinaryFile,
	readPluginBinaryFile,
	savePdfThumbnail,
	writeBinaryFile,
	writePluginBinaryFile
} from './binary-ipc';

const REVISION = 'ab'.repeat(32);
const bytesOf = (text: string) => new TextEncoder().encode(text);

beforeEach(() => {
	bridge.invoke.mockReset();
	bridge.invokeRaw.mockReset();
});

describe('path encoding', () => {
	it.each([
		['C:\\docs\\a b.bin', 'C%3A%5Cdocs%5Ca%20b.bin'],
		['50%', '50%25'],
		['a+b', 'a%2Bb'],
		["-_.!~*'()", "-_.!~*'()"],
		['/home/ü/日本.txt', '%2Fhome%2F%C3%BC%2F%E6%97%A5%E6%9C%AC.txt']
	])('%s <-> %s', (path, encoded) => {
		expect(encodeBinaryIpcPath(path)).toBe(encoded);
		expect(decodeBinaryIpcPath(encoded)).toBe(path);
	});

	it.each([
		['%zz', '%zz'],
		['x%4', 'x%4'],
		['%', '%'],
		['a+b', 'a+b'],
		['%c3%BC', 'ü']
	])('decodes %s leniently, as the core does, to %s', (encoded, path) => {
		expect(decodeBinaryIpcPath(encoded)).toBe(path);
	});

	it.each(['%FF', '%C3'])('rejects %s, which is not UTF-8', (encoded) => {
		expect(() => decodeBinaryIpcPath(encoded)).toThrow('Invalid `X-Quorex-Path` encoding');
	});
});

describe('normalizeBinaryReadPayload', () => {
	it('views an array buffer and keeps a byte array as it is', () => {
		const buffer = new Uint8Array([1, 2, 3]).buffer;
		const view = normalizeBinaryReadPayload(buffer);
		expect(view).toBeInstanceOf(Uint8Array);
		expect(view.buffer).toBe(buffer);
		expect([...view]).toEqual([1, 2, 3]);

		const bytes = new Uint8Array([4]);
		expect(normalizeBinaryReadPayload(bytes)).toBe(bytes);
	});

	it('accepts a buffer made in another realm', () => {
		const foreign = runInNewContext('new Uint8Array([7, 8]).buffer');
		expect(foreign instanceof ArrayBuffer).toBe(false);
		expect([...normalizeBinaryReadPayload(foreign)]).toEqual([7, 8]);
	});

	it.each([
		['an offset typed view', () => new Uint16Array([0x0101, 0x0202, 0x0303]).subarray(1, 2)],
		['a data view', () => new DataView(new Uint8Array([9, 2, 2, 9]).buffer, 1, 2)]
	])('views %s over the same memory', (_name, make) => {
		const view = make();
		const bytes = normalizeBinaryReadPayload(view);
		expect(bytes.buffer).toBe(view.buffer);
		expect(bytes.byteOffset).toBe(view.byteOffset);
		expect([...bytes]).toEqual([2, 2]);
	});

	it.each([
		[[1, 2, 3], 'read_binary_file_cmd returned JSON number[] — raw Response path broken'],
		[{}, 'read_binary_file_cmd returned unexpected type: [object Object]'],
		[null, 'read_binary_file_cmd returned unexpected type: [object Null]'],
		['abc', 'read_binary_file_cmd returned unexpected type: [object String]']
	])('rejects %j', (payload, message) => {
		expect(() => normalizeBinaryReadPayload(payload)).toThrow(new Error(message));
	});
});

describe('reads', () => {
	it('reads a whole file as bytes', async () => {
		bridge.invoke.mockResolvedValue(bytesOf('hi').buffer);
		expect([...(await readBinaryFile('/a/b'))]).toEqual([104, 105]);
		expect(bridge.invoke).toHaveBeenCalledWith('read_binary_file_cmd', { path: '/a/b' });
	});

	it('splits a plug-in read into revision and a copy of the content', async () => {
		const reply = bytesOf(REVISION + 'body');
		bridge.invoke.mockResolvedValue(reply.buffer);
		const snapshot = await readPluginBinaryFile('/f');
		reply.fill(0);
		expect(bridge.invoke).toHaveBeenCalledWith('read_plugin_binary_file_cmd', { path: '/f' });
		expect(snapshot.revision).toBe(REVISION);
		expect(new TextDecoder().decode(snapshot.content)).toBe('body');
	});

	it('gives empty content for a reply of just the revision and fails on a shorter one', async () => {
		bridge.invoke.mockResolvedValueOnce(bytesOf(REVISION).buffer);
		expect((await readPluginBinaryFile('/f')).content).toHaveLength(0);
		bridge.invoke.mockResolvedValueOnce(bytesOf(REVISION.slice(1)).buffer);
		await expect(readPluginBinaryFile('/f')).rejects.toThrow('Plugin binary response is missing its revision');
	});

	it('passes the core message of a failed read through', async () => {
		bridge.invoke.mockRejectedValue("Failed to read file '/x': No such file or directory (os error 2)");
		await expect(readBinaryFile('/x')).rejects.toBe("Failed to read file '/x': No such file or directory (os error 2)");
	});
});

describe('writes', () => {
	it('sends a binary write as the raw body with the encoded path', async () => {
		bridge.invokeRaw.mockResolvedValue(null);
		const bytes = new Uint8Array([0, 255]);
		await expect(writeBinaryFile('/t/a b%.bin', bytes)).resolves.toBeUndefined();
		expect(bridge.invokeRaw).toHaveBeenCalledWith('write_binary_file_cmd', bytes, {
			'X-Quorex-Path': '%2Ft%2Fa%20b%25.bin'
		});
	});

	it.each([
		[{ expectedRevision: null }, '', 'false'],
		[{ expectedRevision: REVISION }, REVISION, 'false'],
		[{ expectedRevision: REVISION, overwrite: true }, REVISION, 'true'],
		[{ expectedRevision: null, overwrite: false }, '', 'false'],
		[{ expectedRevision: null, overwrite: 'true' as unknown as boolean }, '', 'false'],
		[{ expectedRevision: null, overwrite: 1 as unknown as boolean }, '', 'false']
	])('plug-in write with %j sends revision %j and overwrite %j', async (options, revision, overwrite) => {
		const reply = { status: 'conflict', actual_revision: null };
		bridge.invokeRaw.mockResolvedValue(reply);
		const bytes = new Uint8Array([1]);
		await expect(writePluginBinaryFile('/p', bytes, options)).resolves.toBe(reply);
		expect(bridge.invokeRaw).toHaveBeenCalledWith('write_plugin_binary_file_cmd', bytes, {
			'X-Quorex-Path': '%2Fp',
			'X-Quorex-Expected-Revision': revision,
			'X-Quorex-Overwrite': overwrite
		});
	});

	it('sends a PDF thumbnail with its size and quality in decimal', async () => {
		bridge.invokeRaw.mockResolvedValue('/cache/thumb.jpg');
		const bytes = new Uint8Array([0xff, 0xd8]);
		await expect(savePdfThumbnail({ path: '/d/ü.pdf', size: 256, quality: 80, bytes })).resolves.toBe(
			'/cache/thumb.jpg'
		);
		expect(bridge.invokeRaw).toHaveBeenCalledWith('save_pdf_thumbnail_cmd', bytes, {
			'X-Quorex-Path': '%2Fd%2F%C3%BC.pdf',
			'X-Quorex-Size': '256',
			'X-Quorex-Quality': '80'
		});
	});
});
