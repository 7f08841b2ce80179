import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { channelCaller, quorexBin, startQuorex } from '../lib/quorex.mjs';

let quorex;
let post;
before(async () => {
	quorex = await startQuorex();
	post = await channelCaller(quorex);
	const started = await post('run_startup_updates_cmd', {});
	assert.equal(started.ok, true, started.value);
});
after(async () => {
	await quorex?.stop();
});


const query = (folder, fields) => ({
	text: '',
	target: 'filename',
	mode: 'simple',
	caseSensitive: false,
	scope: { kind: 'path', path: folder, recursive: true },
	includeHidden: false,
	includeSystem: false,
	respectGitignore: true,
	maxResults: 1000,
	...fields
});

function files(root, entries) {
	for (const [name, text] of Object.entries(entries)) {
		mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
		writeFileSync(path.join(root, name), text);
	}
}

test('a search over a git work tree answers its hits without the ignored paths', async () => {
	const repo = realpathSync(quorex.dirs.HOME) + '/repo';
	mkdirSync(repo);
	execFileSync('git', ['init', '-q', repo]);
	files(repo, {
		'.gitignore': 'build/\n*.log\n',
		'src/app.js': 'const a = 1;\nconst needle = 2;\n',
		'notes/Needle.md': '# Needle notes\n',
		'build/needle.js': 'needle\n',
		'needle.log': 'needle\n'
	});
	const byName = await post('search_files_cmd', { generation: 1, query: query(repo, { text: 'needle' }) });
	assert.equal(byName.ok, true, byName.value);
	assert.deepEqual(
		byName.value.files.map((hit) => [hit.entry.name, hit.entry.is_file, 'preview' in hit]),
		[['Needle.md', true, false]]
	);
	const byContent = await post('search_files_cmd', {
		generation: 2,
		query: query(repo, { text: 'NEEDLE', target: 'content' })
	});
	assert.equal(byContent.ok, true, byContent.value);
	assert.deepEqual(
		byContent.value.files.map((hit) => [path.relative(repo, hit.entry.path), hit.preview]),
		[
			['notes/Needle.md', { line: 1, text: '# Needle notes' }],
			['src/app.js', { line: 2, text: 'const needle = 2;' }]
		]
	);
	assert.equal(byContent.value.totalMatches, 2);
	assert.equal(byContent.value.truncated, false);
});

test('search_cancel_cmd ends a long content search, which answers truncated', async () => {
	const big = path.join(quorex.dirs.HOME, 'big');
	const line = 'a'.repeat(1023) + '\n';
	const block = line.repeat(256);
	for (let i = 0; i < 400; i++) files(big, { [`f${i}.txt`]: block });
	const started = Date.now();
	const answer = post('search_files_cmd', {
		generation: 77,
		query: query(big, { text: 'b+c', mode: 'regex', target: 'content' })
	});
	// A cancel that reaches the core before the search has started finds nothing to stop: it is
	// asked again until the search answers.
	let answered = false;
	void answer.finally(() => (answered = true));
	while (!answered) {
		await new Promise((resolve) => setTimeout(resolve, 15));
		assert.deepEqual(await post('search_cancel_cmd', { generation: 77 }), { ok: true, value: null });
	}
	const { ok, value: body } = await answer;
	assert.equal(ok, true, body);
	assert.equal(body.truncated, true);
	assert.deepEqual(body.files, []);
	assert.ok(Date.now() - started < 10_000);
});

test('discovery with HOME at a temporary folder answers the portable Workspace Folder placed there', async () => {
	const home = realpathSync(quorex.dirs.HOME);
	const notes = path.join(home, 'Notes');
	files(notes, { 'plan.txt': 'plan' });
	mkdirSync(path.join(home, 'Loose', '.quorex'), { recursive: true });
	const tool = path.join(path.dirname(quorexBin), 'quorex_transition_tool');
	const env = { ...process.env, ...quorex.dirs };
	execFileSync(tool, ['promote', notes], { env });
	execFileSync(tool, ['portable', notes], { env });
	const found = await post('discover_workspaces_under_home_cmd', { scanId: 'e2e-scan' });
	assert.deepEqual(found, { ok: true, value: [notes] });
});
