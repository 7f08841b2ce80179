import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { coreCaller, startQuorex } from '../lib/quorex.mjs';


async function put(file, content) {
	await mkdir(path.dirname(file), { recursive: true });
	await writeFile(file, content);
}

function git(cwd, ...args) {
	execFileSync('git', ['-c', 'user.name=T', '-c', 'user.email=t@example.com', '-c', 'init.defaultBranch=main', ...args], {
		cwd,
		stdio: 'ignore'
	});
}

// An appinfo.vdf with inline keys holding one app.
function appinfo(id, fields) {
	const u32 = (v) => {
		const b = Buffer.alloc(4);
		b.writeUInt32LE(v);
		return b;
	};
	const text = (k, v) => Buffer.concat([Buffer.from([1]), Buffer.from(k + '\0' + v + '\0')]);
	const object = (k, body) => Buffer.concat([Buffer.from([0]), Buffer.from(k + '\0'), body, Buffer.from([8])]);
	const body = object('common', Buffer.concat(Object.entries(fields).map(([k, v]) => text(k, v))));
	const entry = Buffer.concat([Buffer.alloc(60), body, Buffer.from([8])]);
	return Buffer.concat([u32(0x07564428), u32(1), u32(id), u32(entry.length), entry, u32(0)]);
}

test('git, package, language and Steam facts of folders come over the channel', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-facts-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const repo = path.join(folder, 'repo');
	const pkg = JSON.stringify({ name: 'demo', version: '1.0.0', scripts: { test: 'x', build: 'y' }, devDependencies: { a: '1' } });
	await put(path.join(repo, 'package.json'), pkg);
	await put(path.join(repo, 'src', 'main.ts'), 'x'.repeat(300));
	await put(path.join(repo, 'src', 'util.js'), 'x'.repeat(150));
	await put(path.join(repo, '.gitignore'), 'dist/\n');
	await put(path.join(repo, 'dist', 'bundle.js'), 'x'.repeat(5000));
	git(repo, 'init', '-q');
	git(repo, 'add', '.');
	git(repo, 'commit', '-q', '-m', 'first');
	git(repo, 'remote', 'add', 'origin', 'https://user:secret@example.com/demo.git');
	await put(path.join(repo, 'src', 'util.js'), 'y'.repeat(150));
	await put(path.join(repo, 'notes.md'), 'x'.repeat(120));

	const game = path.join(folder, 'Library', 'steamapps', 'common', 'Demo Game');
	await put(path.join(game, 'steam_appid.txt'), '440\n');
	await put(path.join(folder, 'Library', 'steamapps', 'appmanifest_440.acf'), '"AppState"\n{\n\t"appid"\t"440"\n\t"name"\t"Manifest"\n\t"installdir"\t"Demo Game"\n\t"SizeOnDisk"\t"2048"\n}\n');

	const quorex = await startQuorex([], {
		prepare: async (dirs) => {
			const steam = path.join(dirs.HOME, '.local', 'share', 'Steam');
			await put(path.join(steam, 'appcache', 'appinfo.vdf'), appinfo(440, { name: 'Demo Game', type: 'Game', oslist: 'linux' }));
			await put(path.join(steam, 'appcache', 'librarycache', '440_library_600x900.jpg'), 'jpg');
			await put(
				path.join(steam, 'userdata', '5', 'config', 'localconfig.vdf'),
				'"UserLocalConfigStore" { "Software" { "Valve" { "Steam" { "apps" { "440" { "LastPlayed" "1700000000" "Playtime" "90" } } } } } }'
			);
		}
	});
	t.after(quorex.stop);
	const call = await coreCaller(quorex);

	assert.deepEqual(await call('get_git_info_cmd', { path: repo }), {
		is_git_repo: true,
		branch: 'main',
		remote_url: 'https://example.com/demo.git',
		status: { modified: 1, untracked: 1, staged: 0 }
	});
	assert.deepEqual(await call('get_git_info_cmd', { path: folder }), { is_git_repo: false, branch: null, remote_url: null, status: null });
	assert.deepEqual(await call('get_package_info_cmd', { path: repo }), {
		name: 'demo',
		version: '1.0.0',
		description: null,
		scripts: ['build', 'test'],
		dependencies_count: 0,
		dev_dependencies_count: 1
	});
	assert.equal(await call('get_package_info_cmd', { path: folder }), null);

	const languages = await call('get_repo_languages_cmd', { path: repo });
	assert.deepEqual(
		languages.languages.map((l) => [l.name, l.bytes, l.color]),
		[
			['TypeScript', 300, '#3178c6'],
			['JavaScript', 150, '#f1e05a'],
			['Markdown', 120, '#083fa1'],
			['JSON', pkg.length, '#292929']
		].sort((a, b) => b[1] - a[1])
	);
	assert.equal(languages.total_bytes, 570 + pkg.length);
	assert.equal(languages.languages[0].percentage, (300 / (570 + pkg.length)) * 100);
	await assert.rejects(call('get_repo_languages_cmd', { path: path.join(repo, 'package.json') }), /Path does not exist or is not a directory/);

	const steam = await call('get_steam_game_preview_cmd', { installPath: game });
	assert.equal(steam.appId, 440);
	assert.equal(steam.name, 'Demo Game');
	assert.equal(steam.installdir, 'Demo Game');
	assert.equal(steam.sizeOnDisk, 2048);
	assert.equal(steam.gameType, 'Game');
	assert.equal(steam.oslist, 'linux');
	assert.equal(steam.lastPlayed, 1700000000);
	assert.equal(steam.playtimeSeconds, 5400);
	assert.match(steam.coverPath, /librarycache\/440_library_600x900\.jpg$/);
	assert.equal(steam.errorHint, null);
	await assert.rejects(call('get_steam_game_preview_cmd', { installPath: repo }), /Not a direct steamapps\/common game folder/);
});
