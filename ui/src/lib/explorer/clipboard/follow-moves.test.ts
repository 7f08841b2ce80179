import { describe, expect, it, vi } from 'vitest';
import type { FileOperation } from './clipboard-service.svelte';
import { followMovedItems } from './follow-moves';

const row = (source: string, destination: string, success = true): FileOperation => ({ source, destination, success, error: success ? null : 'denied', was_renamed: null });

describe('followMovedItems', () => {
	it.each([
		['a file', [row('/a/x.txt', '/b/x.txt')], [['core.file.renamed', '/a/x.txt', '/b/x.txt']]],
		['a folder', [row('/a/docs', '/b/docs')], [['core.directory.renamed', '/a/docs', '/b/docs']]],
		['a file given a free name at the destination', [row('/a/x.txt', '/b/x (1).txt')], [['core.file.renamed', '/a/x.txt', '/b/x (1).txt']]],
		['a failed move', [row('/a/x.txt', '/b/x.txt', false)], []],
		['an item skipped where it was', [row('/a/x.txt', '/a/x.txt')], []]
	])('%s: announced as renamed only when it really moved', async (_name, rows, expected) => {
		const announced: [string, string, string][] = [];
		const updateMovedPaths = vi.fn(async () => 1);
		await followMovedItems({ favorites: () => ({ updateMovedPaths }), announce: (e, p) => void announced.push([e, p.oldPath, p.newPath]) }, rows, new Set(['/a/docs']));
		expect(announced).toEqual(expected);
		expect(updateMovedPaths).toHaveBeenCalledTimes(expected.length > 0 ? 1 : 0);
	});

	it('a listener that fails stops neither the favourites nor the other announcements', async () => {
		const announced: string[] = [];
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const updateMovedPaths = vi.fn(async () => Promise.reject(new Error('store down')));
		await followMovedItems(
			{
				favorites: () => ({ updateMovedPaths }),
				announce: (_e, p) => {
					if (p.oldPath === '/a/1') throw new Error('listener failed');
					announced.push(p.oldPath);
				}
			},
			[row('/a/1', '/b/1'), row('/a/2', '/b/2')],
			new Set()
		);
		expect(updateMovedPaths).toHaveBeenCalledOnce();
		expect(announced).toEqual(['/a/2']);
		error.mockRestore();
	});
});
