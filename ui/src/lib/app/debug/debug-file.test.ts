// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { makeFileEntry } from '$lib/explorer/file-entry';
import { buildDebugFilePayload, debugFileJson, type DebugFileSources } from './debug-file';

function sources(overrides: Partial<DebugFileSources> = {}): DebugFileSources {
	return {
		stat: vi.fn(async () => ({ size: 42, modified: 1700 })),
		extractMetadata: vi.fn(async (entry) => ({ raw: { size: entry.size }, extracted: {} })),
		workspacePath: null,
		propertyValues: vi.fn(async () => ({ p1: { type: 'text', value: 'x' } })),
		...overrides
	};
}

describe('Debug File payload', () => {
	it('keeps its keys in order, sorts the context keys and skips a plain folder', async () => {
		const folder = makeFileEntry('docs', '/home/u/docs', { is_dir: true });
		const src = sources();
		const payload = await buildDebugFilePayload(folder, ['hasSingleSelection', 'always', 'selectionIsDirectory'], src);
		expect(Object.keys(payload)).toEqual(['listingEntry', 'contextKeys', 'stat', 'metadata', 'workspaceProperties']);
		expect(payload).toMatchObject({
			listingEntry: folder,
			contextKeys: ['always', 'hasSingleSelection', 'selectionIsDirectory'],
			stat: { size: 42, modified: 1700 },
			metadata: { skipped: 'Metadata extraction applies to files only' },
			workspaceProperties: { skipped: 'Current directory is not a workspace' }
		});
		expect(src.extractMetadata).not.toHaveBeenCalled();
		expect(debugFileJson(payload)).toContain('\n  "listingEntry": {\n    "name": "docs"');
	});

	it('a failing stat_file_cmd is { error } with the core message and the rest is still shown', async () => {
		const file = makeFileEntry('a.txt', '/w/a.txt', { is_file: true });
		const src = sources({ stat: vi.fn(() => Promise.reject('File does not exist')), workspacePath: '/w' });
		const payload = await buildDebugFilePayload(file, [], src);
		expect(payload.stat).toEqual({ error: 'File does not exist' });
		expect(payload.metadata).toEqual({ raw: { size: file.size }, extracted: {} });
		expect(payload.workspaceProperties).toEqual({ p1: { type: 'text', value: 'x' } });
		expect(src.propertyValues).toHaveBeenCalledWith('/w', '/w/a.txt');
	});

	it('completes a file for metadata with the one stat and fails each section on its own', async () => {
		const file = makeFileEntry('b.jpg', '/w/b.jpg', { is_file: true, size: 0 });
		const src = sources({
			extractMetadata: vi.fn(async (entry) => {
				if (entry.size !== 42) throw new Error('not completed');
				throw new Error('Metadata provider failed');
			}),
			workspacePath: '/w',
			propertyValues: vi.fn(() => Promise.reject(new Error('Workspace is not ready')))
		});
		const payload = await buildDebugFilePayload(file, [], src);
		expect(src.stat).toHaveBeenCalledTimes(1);
		expect(payload.stat).toEqual({ size: 42, modified: 1700 });
		expect(payload.metadata).toEqual({ error: 'Metadata provider failed' });
		expect(payload.workspaceProperties).toEqual({ error: 'Workspace is not ready' });
	});
});
