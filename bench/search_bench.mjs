// File search through the command channel of the real program (`quorex --serve`, binary from
// QUOREX_BIN) against the peer tools on the same tree: name searches against `fdfind`, content
// searches against `rg -m1`, each single-threaded (-j1) and at the peer's default thread count.
// Also the time from `search_cancel_cmd` to the cancelled answer, and discovery's folders per
// second. The tree is a git repository of about 100,000 files with nested ignore files,
// ignored folders, binaries and 500 MB of text, made once and kept for later runs.
// Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/search_bench.mjs
// BENCH_FILES, BENCH_TEXT_MB and BENCH_DIR change the tree. Needs git, fdfind and rg.
import { execFile, execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { authCookie, startQuorex } from '../e2e/lib/quorex.mjs';
import { makeSearchTree } from './support/search_tree.mjs';

const run = promisify(execFile);
const FILES = Number(process.env.BENCH_FILES ?? 100_000);
const TEXT_MB = Number(process.env.BENCH_TEXT_MB ?? 500);
const ROUNDS = 3;

async function seconds(work) {
	let best = Infinity;
	await work();
	for (let i = 0; i < ROUNDS; i++) {
		const started = performance.now();
		await work();
		best = Math.min(best, (performance.now() - started) / 1000);
	}
	return best;
}

const treeRoot = path.join(process.env.BENCH_DIR ?? tmpdir(), `quorex-search-bench-${FILES}-${TEXT_MB}`);
console.log(`making the tree at ${treeRoot} (kept for later runs)`);
makeSearchTree(treeRoot, FILES, TEXT_MB);

const quorex = await startQuorex();
const { cookie } = await authCookie(quorex.url);
const post = async (name, args) => {
	const res = await fetch(`${quorex.origin}/ipc/${name}`, {
		method: 'POST',
		headers: { 'Content-Type': 'application/json', Cookie: cookie },
		body: JSON.stringify(args)
	});
	const body = JSON.parse(await res.text());
	if (!res.ok) throw new Error(`${name}: ${body}`);
	return body;
};
await post('run_startup_updates_cmd', {});

let generation = 1;
const queryOf = (text, target, mode) => ({
	text,
	target,
	mode,
	caseSensitive: false,
	scope: { kind: 'path', path: treeRoot, recursive: true },
	includeHidden: false,
	includeSystem: false,
	respectGitignore: true,
	maxResults: 0
});
const search = (text, target, mode = 'simple') =>
	post('search_files_cmd', { generation: generation++, query: queryOf(text, target, mode) });
const peer = (tool, args) => run(tool, args, { maxBuffer: 1 << 30 });
const count = (out) => out.stdout.split('\n').filter(Boolean).length;

const rows = [];
const compare = async (label, ours, peers) => {
	const hits = (await ours()).totalMatches;
	const oursSeconds = await seconds(ours);
	for (const [peerLabel, tool, args] of peers) {
		const peerHits = count(await peer(tool, args));
		const peerSeconds = await seconds(() => peer(tool, args));
		rows.push(
			`${label.padEnd(26)} quorex ${oursSeconds.toFixed(3)} s (${hits} hits)  ${peerLabel.padEnd(12)} ${peerSeconds.toFixed(3)} s (${peerHits} hits)  ratio ${(oursSeconds / peerSeconds).toFixed(2)}`
		);
	}
};

await compare('name "file_1234"', () => search('file_1234', 'filename'), [
	['fdfind -j1', 'fdfind', ['-j1', '-F', 'file_1234', treeRoot]],
	['fdfind', 'fdfind', ['-F', 'file_1234', treeRoot]]
]);
await compare('name regex "_9.*txt$"', () => search('_9.*txt$', 'filename', 'regex'), [
	['fdfind -j1', 'fdfind', ['-j1', '_9.*txt$', treeRoot]],
	['fdfind', 'fdfind', ['_9.*txt$', treeRoot]]
]);
await compare('content "needle"', () => search('needle', 'content'), [
	['rg -j1 -m1', 'rg', ['-j1', '-m1', '-i', '-F', '-n', 'needle', treeRoot]],
	['rg -m1', 'rg', ['-m1', '-i', '-F', '-n', 'needle', treeRoot]]
]);

// Cancel: a content search that finds nothing, cancelled after 200 ms.
const cancelGeneration = 999_999;
const pending = post('search_files_cmd', {
	generation: cancelGeneration,
	query: queryOf('zq+x', 'content', 'regex')
});
await new Promise((resolve) => setTimeout(resolve, 200));
const cancelled = performance.now();
await post('search_cancel_cmd', { generation: cancelGeneration });
const answer = await pending;
const cancelMs = performance.now() - cancelled;

// Discovery over a home folder holding the tree.
await quorex.stop();
const home = path.join(path.dirname(treeRoot), 'quorex-search-bench-home');
mkdirSync(home, { recursive: true });
execFileSync('ln', ['-sfn', treeRoot, path.join(home, 'link-is-not-followed')]);
const homeQuorex = await startQuorex([], {
	prepare: async (dirs) => {
		execFileSync('rm', ['-rf', dirs.HOME]);
		execFileSync('cp', ['-al', treeRoot, dirs.HOME]);
	}
});
const homeCookie = (await authCookie(homeQuorex.url)).cookie;
const homePost = (name, args) =>
	fetch(`${homeQuorex.origin}/ipc/${name}`, {
		method: 'POST',
		headers: { 'Content-Type': 'application/json', Cookie: homeCookie },
		body: JSON.stringify(args)
	}).then((res) => res.text());
await homePost('run_startup_updates_cmd', {});
const folders = count(await peer('fdfind', ['-t', 'd', '.', homeQuorex.dirs.HOME])) + 1;
const discovery = await seconds(() => homePost('discover_workspaces_under_home_cmd', { scanId: 'bench' }));
await homeQuorex.stop();

console.log(rows.join('\n'));
console.log(`cancel: answered ${cancelMs.toFixed(1)} ms after search_cancel_cmd (truncated ${answer.truncated})`);
console.log(`discovery: ${folders} folders in ${discovery.toFixed(3)} s, ${(folders / discovery).toFixed(0)} folders/s`);
