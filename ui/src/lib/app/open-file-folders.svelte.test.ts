import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { watchOpenFileFolders } from './open-file-folders.svelte';

function channel() {
	const sent: string[] = [];
	return {
		sent,
		invoke: async (command: string, args?: Record<string, unknown>) => {
			sent.push(`${command === 'watch_directory_cmd' ? '+' : '-'}${String(args?.path)}`);
			return undefined as never;
		}
	};
}

describe('the folders of open files', () => {
	it('are watched once each while a tab holds a file there, and released as the tabs go or move', () => {
		const open = $state<{ paths: string[] }>({ paths: ['/docs/a.txt', '/docs/b.csv', '/pics/c.png'] });
		const ch = channel();
		const stop = watchOpenFileFolders(() => open.paths, ch);
		flushSync();
		expect(ch.sent.sort()).toEqual(['+/docs', '+/pics']);
		const steps: [string[], string[]][] = [
			// a second file of a watched folder, then one of the two closed: nothing sent
			[['/docs/a.txt', '/docs/b.csv', '/pics/c.png', '/docs/d.md'], []],
			[['/docs/a.txt', '/pics/c.png'], []],
			// the tab's file moved to another folder: the old folder released, the new one watched
			[['/archive/a.txt', '/pics/c.png'], ['+/archive', '-/docs']],
			// the last tab of a folder closed
			[['/archive/a.txt'], ['-/pics']]
		];
		for (const [paths, sent] of steps) {
			ch.sent.length = 0;
			open.paths = paths;
			flushSync();
			expect(ch.sent.sort(), paths.join(' ')).toEqual(sent);
		}
		ch.sent.length = 0;
		stop();
		expect(ch.sent).toEqual(['-/archive']);
	});
});
