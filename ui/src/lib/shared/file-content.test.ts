// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock('$lib/core/bridge', async (importOriginal) => ({
	...(await importOriginal<typeof import('$lib/core/bridge')>()),
	invoke: bridge.invoke
}));

import { autosaveMarkdownFile, readBinaryThumbnailPrefix, readMarkdownFile, writePluginTextFile } from './file-content';

const REVISION = '0f'.repeat(32);

beforeEach(() => bridge.invoke.mockReset());

describe('revision-checked text writes', () => {
	it.each([
		[{ expectedRevision: null }, { expectedRevision: null, overwrite: false }],
		[{ expectedRevision: REVISION }, { expectedRevision: REVISION, overwrite: false }],
		[{ expectedRevision: REVISION, overwrite: true }, { expectedRevision: REVISION, overwrite: true }]
	])('plug-in write with %j sends %j', async (options, sent) => {
		const reply = { status: 'conflict', actual_revision: REVISION };
		bridge.invoke.mockResolvedValue(reply);
		await expect(writePluginTextFile('/n.md', '# x\r\n', options)).resolves.toBe(reply);
		expect(bridge.invoke).toHaveBeenCalledWith('write_plugin_text_file_cmd', {
			path: '/n.md',
			content: '# x\r\n',
			...sent
		});
	});

	it('autosaves against the expected revision and forces only when asked', async () => {
		bridge.invoke.mockResolvedValue({ status: 'missing' });
		await expect(autosaveMarkdownFile('/n.md', 'a', REVISION)).resolves.toEqual({ status: 'missing' });
		await autosaveMarkdownFile('/n.md', 'a', REVISION, { force: true });
		expect(bridge.invoke.mock.calls).toEqual([
			['autosave_markdown_file_cmd', { path: '/n.md', content: 'a', expectedRevision: REVISION, force: false }],
			['autosave_markdown_file_cmd', { path: '/n.md', content: 'a', expectedRevision: REVISION, force: true }]
		]);
	});
});

describe('reads', () => {
	it('reads markdown with its revision', async () => {
		bridge.invoke.mockResolvedValue({ content: 'hi', revision: REVISION });
		await expect(readMarkdownFile('/n.md')).resolves.toEqual({ content: 'hi', revision: REVISION });
		expect(bridge.invoke).toHaveBeenCalledWith('read_markdown_file_cmd', { path: '/n.md' });
	});

	it('turns the raw thumbnail prefix into bytes and refuses a JSON list', async () => {
		bridge.invoke.mockResolvedValueOnce(new Uint8Array([0xe9, 10]).buffer);
		expect([...(await readBinaryThumbnailPrefix('/a.nfo'))]).toEqual([0xe9, 10]);
		bridge.invoke.mockResolvedValueOnce([0xe9, 10]);
		await expect(readBinaryThumbnailPrefix('/a.nfo')).rejects.toThrow('raw Response path broken');
	});
});
