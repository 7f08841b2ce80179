// The desktop window's clipboard beside other programs, on an X display of its own (Xvfb): a copy
// in Quorex, then a file or text put there by another program (xclip), then Ctrl+V in the window
// pastes what the other program put there last, never Quorex's older copy.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startXvfb } from '../lib/display.mjs';
import { makeHomes, quorexBin } from '../lib/quorex.mjs';

const TOOLS = ['/usr/bin/Xvfb', '/usr/bin/xclip', '/usr/bin/xdotool', '/usr/bin/ffmpeg'];
const missing = TOOLS.filter((tool) => !existsSync(tool));
const shots = process.env.QUOREX_SCREENSHOT_DIR ?? tmpdir();

let root;
let display;
let xvfb;
let quorex;
let stderr = '';
const owners = [];

/** Polls `check` until it answers something truthy; fails with `what` and the program's errors. */
/** Whether the display's server still runs, for a failure's message. */
const xvfbState = () => (!xvfb ? 'no Xvfb' : xvfb.exitCode === null && xvfb.signalCode === null ? `Xvfb on ${display} running` : `Xvfb on ${display} ended (${xvfb.exitCode ?? xvfb.signalCode})`);

async function until(check, what, timeoutMs = 30_000, everyMs = 100) {
	const end = Date.now() + timeoutMs;
	for (;;) {
		const value = await check();
		if (value) return value;
		if (Date.now() > end) assert.fail(`${what}; ${xvfbState()}; stderr: ${stderr.slice(-2_000)}`);
		await new Promise((r) => setTimeout(r, everyMs));
	}
}

const x = (tool, args) =>
	new Promise((resolve) => execFile(tool, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }, (error, out) => resolve(error ? null : out)));

/** Another program takes the clipboard with `text` as `target`; xclip stays as its owner until it is taken back. */
async function otherProgramPuts(target, text) {
	const owner = spawn('xclip', ['-i', '-selection', 'clipboard', '-t', target, '-quiet'], {
		env: { ...process.env, DISPLAY: display },
		stdio: ['pipe', 'ignore', 'ignore']
	});
	owners.push(owner);
	owner.stdin.end(text);
	await until(async () => (await x('xclip', ['-o', '-selection', 'clipboard', '-t', target])) === text, `xclip did not take the clipboard with ${target}`);
}

async function screenshot(name) {
	await x('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'x11grab', '-video_size', '1280x800', '-i', display, '-frames:v', '1', path.join(shots, name)]);
}

/** Keys as a person presses them, into the window that has the focus. */
const press = (keys) => x('xdotool', ['key', '--delay', '60', ...keys]);

let folder;
let elsewhere;
before(async () => {
	if (missing.length > 0 || !existsSync(quorexBin)) return;
	// Short: the program's instance socket lives under the runtime folder made here.
	root = await mkdtemp(path.join(tmpdir(), 'qx-clip-'));
	folder = path.join(root, 'work');
	elsewhere = path.join(root, 'elsewhere');
	await mkdir(folder);
	await mkdir(elsewhere);
	await writeFile(path.join(folder, 'q.txt'), 'ours\n');
	await writeFile(path.join(elsewhere, 'theirs.txt'), 'theirs\n');
	await writeFile(path.join(elsewhere, 'later.txt'), 'later\n');

	({ server: xvfb, display } = await startXvfb());
	await until(() => x('xdotool', ['getdisplaygeometry']), 'the X display did not answer');
	const dirs = await makeHomes(root);
	const env = { ...process.env, ...dirs, DISPLAY: display };
	delete env.WAYLAND_DISPLAY;
	quorex = spawn(quorexBin, [folder], { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
	quorex.stderr.setEncoding('utf8');
	quorex.stderr.on('data', (chunk) => (stderr = (stderr + chunk).slice(-8_000)));
});

after(async () => {
	for (const owner of owners) owner.kill();
	for (const child of [quorex, xvfb]) {
		if (!child || child.exitCode !== null) continue;
		const gone = new Promise((r) => child.once('exit', r));
		try {
			process.kill(-child.pid, 'SIGTERM');
		} catch {
			// already gone
		}
		await gone;
	}
	if (root) await rm(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
});

test('Ctrl+V in the desktop window pastes what another program put on the clipboard after a copy in Quorex', async (t) => {
	if (missing.length > 0) return t.skip(`not installed: ${missing.join(', ')}`);
	const names = async () => (await readdir(folder)).sort();
	const windowId = await until(async () => (await x('xdotool', ['search', '--onlyvisible', '--name', '.']))?.trim().split('\n')[0], 'no window showed');
	execFileSync('xdotool', ['windowmove', windowId, '0', '0', 'windowsize', windowId, '1280', '800'], { env: { ...process.env, DISPLAY: display } });

	// A copy in Quorex: a click on q.txt's row and Ctrl+C, which other programs can then read.
	const ourList = `copy\nfile://${encodeURI(path.join(folder, 'q.txt'))}`;
	await until(async () => {
		// No --sync: with the pointer already there, xdotool waits about 15 s for a move that never comes.
		await x('xdotool', ['mousemove', '400', '175', 'click', '1']);
		await press(['ctrl+c']);
		return (await x('xclip', ['-o', '-selection', 'clipboard', '-t', 'x-special/gnome-copied-files'])) === ourList;
		// A second click within a double-click's time would open the file.
	}, 'the copy of q.txt never reached the clipboard', 60_000, 1_000);
	await screenshot('quorex-desktop-clipboard-copied.png');

	// Another program copies a file: Ctrl+V pastes that file, not Quorex's q.txt.
	await otherProgramPuts('x-special/gnome-copied-files', `copy\nfile://${encodeURI(path.join(elsewhere, 'theirs.txt'))}`);
	await press(['ctrl+v']);
	await until(async () => (await names()).includes('theirs.txt'), 'the other program’s file was not pasted');

	// Then it copies text: a paste into a folder makes nothing. A later URI list shows the paste ran.
	await otherProgramPuts('UTF8_STRING', 'plain words');
	await press(['ctrl+v']);
	await otherProgramPuts('text/uri-list', `file://${encodeURI(path.join(elsewhere, 'later.txt'))}\r\n`);
	await press(['ctrl+v']);
	await until(async () => (await names()).includes('later.txt'), 'the URI list’s file was not pasted');
	await screenshot('quorex-desktop-clipboard-pasted.png');
	const listed = await names();
	assert.ok(!listed.some((name) => name.startsWith('q (')), `Quorex’s older copy was pasted: ${listed.join(', ')}`);
	assert.ok(!listed.some((name) => name.startsWith('theirs (')), `text pasted the earlier file again: ${listed.join(', ')}`);
});
