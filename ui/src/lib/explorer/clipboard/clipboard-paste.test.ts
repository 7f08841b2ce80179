// Fresh modules: the first paste here is made before the paste's code is in.
import { expect, it } from 'vitest';
import { ClipboardService, type FileOperation } from './clipboard-service.svelte';

it('a cut pasted before its code is in moves once, followed by the favourites and told in the toast', async () => {
	const calls: [string, unknown][] = [];
	const moved: unknown[] = [];
	const clipboard = new ClipboardService({
		invoke: (async (name: string, args: { sources: string[]; destDir: string }) => {
			calls.push([name, args.sources]);
			return args.sources.map((source): FileOperation => ({ source, destination: `${args.destDir}/${source.split('/').pop()}`, success: true, error: null, was_renamed: null }));
		}) as never,
		favorites: () => ({ updateMovedPaths: async (changes) => void moved.push(...changes) }),
		refreshWorkspacePane: () => {}
	});
	clipboard.cut(['/a/x.txt']);
	const rows = await clipboard.paste('/b');
	expect(calls).toEqual([['move_files_cmd', ['/a/x.txt']]]);
	expect(rows?.map((r) => r.destination)).toEqual(['/b/x.txt']);
	expect(moved).toEqual([{ from: '/a/x.txt', to: '/b/x.txt' }]);
	expect(clipboard.takePasteToastOutcome()).toEqual({ kind: 'result', succeeded: 1, failed: 0 });
	expect(clipboard.hasContent).toBe(false);
	expect(await clipboard.paste('/c')).toBeNull();
	expect(calls).toHaveLength(1);
});
