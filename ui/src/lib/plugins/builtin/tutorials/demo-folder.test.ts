// @vitest-environment node
import { lstat, mkdir, mkdtemp, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { chooseDemoFolder, DEMO_MARKER_TEXT, joinDemoPath, type DemoFolderReader } from './demo-folder';

// The reader over the real file system, as the core's entry and text reads answer.
const disk: DemoFolderReader = {
	entry: async (p) => {
		try {
			const s = await lstat(p);
			return { isDir: s.isDirectory(), isFile: s.isFile(), isSymlink: s.isSymbolicLink() };
		} catch {
			return null;
		}
	},
	readText: async (p) => readFile(p, 'utf8').catch(() => null)
};

let home = '';
beforeEach(async () => {
	home = await mkdtemp(path.join(tmpdir(), 'demo-home-'));
});
afterEach(() => rm(home, { recursive: true, force: true }));

const users = async (name: string) => {
	await mkdir(path.join(home, name));
	await writeFile(path.join(home, name, 'mine.txt'), 'the user’s bytes');
};
const marked = async (name: string, marker = DEMO_MARKER_TEXT) => {
	await mkdir(path.join(home, name));
	await writeFile(path.join(home, name, '.quorex-demo'), marker);
};

describe('choosing the demo folder in the home folder', () => {
	it.each<[string, () => Promise<void>, { name: string; reuse: boolean } | null]>([
		['none there', async () => {}, { name: 'Quorex Demo', reuse: false }],
		['the user’s folder', () => users('Quorex Demo'), { name: 'Quorex Demo 2', reuse: false }],
		['a folder the demo marked', () => marked('Quorex Demo'), { name: 'Quorex Demo', reuse: true }],
		['a marker with other text', () => marked('Quorex Demo', 'mine'), { name: 'Quorex Demo 2', reuse: false }],
		['a file of that name', () => writeFile(path.join(home, 'Quorex Demo'), 'x'), { name: 'Quorex Demo 2', reuse: false }],
		[
			'a link to a marked folder',
			async () => {
				await marked('elsewhere');
				await symlink(path.join(home, 'elsewhere'), path.join(home, 'Quorex Demo'));
			},
			{ name: 'Quorex Demo 2', reuse: false }
		],
		[
			'a marker that is a link to a marker file',
			async () => {
				await writeFile(path.join(home, 'real-marker'), DEMO_MARKER_TEXT);
				await mkdir(path.join(home, 'Quorex Demo'));
				await symlink(path.join(home, 'real-marker'), path.join(home, 'Quorex Demo', '.quorex-demo'));
			},
			{ name: 'Quorex Demo 2', reuse: false }
		],
		[
			'a marker that is a folder',
			async () => {
				await mkdir(path.join(home, 'Quorex Demo', '.quorex-demo'), { recursive: true });
			},
			{ name: 'Quorex Demo 2', reuse: false }
		],
		[
			'the user’s folders up to 41',
			async () => {
				await users('Quorex Demo');
				for (let n = 2; n <= 41; n++) await users(`Quorex Demo ${n}`);
			},
			{ name: 'Quorex Demo 42', reuse: false }
		]
	])('%s', async (_what, prepare, expected) => {
		await prepare();
		const choice = await chooseDemoFolder(home, disk);
		expect(choice).toEqual(expected && { path: path.join(home, expected.name), reuse: expected.reuse });
	});

	it('finds no name when "Quorex Demo" and 2 to 99 are all the user’s', async () => {
		await users('Quorex Demo');
		for (let n = 2; n <= 99; n++) await users(`Quorex Demo ${n}`);
		expect(await chooseDemoFolder(home, disk)).toBeNull();
	});

	it.each([
		['/home/u', 'x', '/home/u/x'],
		['/home/u//', 'x', '/home/u/x'],
		['C:\\Users\\u\\', 'x', 'C:\\Users\\u\\x']
	])('joins %s and %s', (folder, leaf, joined) => {
		expect(joinDemoPath(folder, leaf)).toBe(joined);
	});
});
