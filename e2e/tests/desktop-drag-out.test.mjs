// The desktop window on an X display of its own (Xvfb), driven with xdotool as a person drags: a
// file pulled out past the window's edge goes to the system's drag, the button goes up outside
// the window, and the pointer comes back. The File panel's text is never selected on the way,
// during the drag or after it, and the list is not scrolled after the pointer.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startXvfb } from '../lib/display.mjs';
import { makeHomes, quorexBin } from '../lib/quorex.mjs';

const TOOLS = ['/usr/bin/Xvfb', '/usr/bin/xdotool', '/usr/bin/ffmpeg'];
const missing = TOOLS.filter((tool) => !existsSync(tool));
const shots = process.env.QUOREX_SCREENSHOT_DIR ?? tmpdir();
// The window leaves room beside it for the pointer to go out; the File panel is its right third.
const WINDOW = { width: 1000, height: 800 };
const TEXT = { x: 690, y: 190, width: 300, height: 100 };
const NAME_HEADER = { x: 262, y: 128, width: 40, height: 16 };
const ROW = { a: { x: 400, y: 217 }, notes: { x: 400, y: 259 } };

let root;
let display;
let xvfb;
let quorex;
let stderr = '';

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

const run = (tool, args, encoding = 'utf8') =>
	new Promise((resolve) =>
		execFile(tool, args, { env: { ...process.env, DISPLAY: display }, encoding, maxBuffer: 64 << 20 }, (error, out) => resolve(error ? null : out))
	);
const xdotool = (...args) => run('xdotool', args);

/** The screen's pixels in `box`, as RGB triples. */
async function pixels(box) {
	const grab = ['-loglevel', 'error', '-f', 'x11grab', '-video_size', `${box.width}x${box.height}`, '-i', `${display}+${box.x},${box.y}`];
	const out = await run('ffmpeg', [...grab, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], 'buffer');
	assert.ok(out && out.length === box.width * box.height * 3, 'the screen could not be read');
	return out;
}

/** How many pixels of two grabs of one box differ. */
function changed(a, b) {
	let count = 0;
	for (let i = 0; i < a.length; i += 3) if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) > 40) count++;
	return count;
}

/** Pixels tinted by the selection's accent blue, dark ones (text) and light ones (the page). */
async function tally(box) {
	const data = await pixels(box);
	let selected = 0;
	let dark = 0;
	let light = 0;
	for (let i = 0; i < data.length; i += 3) {
		const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
		if (b > 170 && b - r > 50) selected++;
		if (r + g + b < 250) dark++;
		if (r + g + b > 600) light++;
	}
	return { selected, dark, light, total: data.length / 3 };
}

/** Lines of text on the page's light ground (a display not yet painted is black). */
const showsText = ({ dark, light, total }) => light > total / 2 && dark > 200;

const screenshot = (name) =>
	run('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'x11grab', '-video_size', '1280x800', '-i', display, '-frames:v', '1', path.join(shots, name)]);

/** Moves the pointer through `points` as a hand does, a few pixels a frame. */
async function glide(points) {
	for (const [x, y] of points) {
		await xdotool('mousemove', '--sync', String(x), String(y));
		await new Promise((r) => setTimeout(r, 60));
	}
}

let folder;
before(async () => {
	if (missing.length > 0 || !existsSync(quorexBin)) return;
	root = await mkdtemp(path.join(tmpdir(), 'qx-drag-'));
	folder = path.join(root, 'work');
	await mkdir(folder);
	await writeFile(path.join(folder, 'notes.txt'), 'alpha line one\nbeta line two\ngamma line three\ndelta line four\n');
	await writeFile(path.join(folder, 'a.txt'), 'short\nsecond line of a\n');
	await mkdir(path.join(folder, 'sub'));

	({ server: xvfb, display } = await startXvfb());
	await until(() => xdotool('getdisplaygeometry'), 'the X display did not answer');
	const dirs = await makeHomes(root);
	const env = { ...process.env, ...dirs, DISPLAY: display };
	delete env.WAYLAND_DISPLAY;
	quorex = spawn(quorexBin, [folder], { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
	quorex.stderr.setEncoding('utf8');
	quorex.stderr.on('data', (chunk) => (stderr = (stderr + chunk).slice(-8_000)));
});

after(async () => {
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

test('a file dragged out of the desktop window past the File panel leaves its text unselected and the list where it was', async (t) => {
	if (missing.length > 0) return t.skip(`not installed: ${missing.join(', ')}`);
	const windowId = await until(async () => (await xdotool('search', '--onlyvisible', '--name', '.'))?.trim().split('\n')[0], 'no window showed');
	await xdotool('windowmove', windowId, '0', '0', 'windowsize', windowId, String(WINDOW.width), String(WINDOW.height));

	// notes.txt chosen: the File panel shows its lines.
	// The list drawn first; then the pointer comes onto notes.txt's row, as a hand does, and clicks.
	await until(async () => {
		const rows = await tally({ x: 262, y: 165, width: 100, height: 105 });
		return rows.light > rows.total / 2 && rows.dark > 40;
	}, 'the list was never drawn', 60_000, 500);
	await until(async () => {
		await glide([[600, 600], [450, 400], [ROW.notes.x, ROW.notes.y]]);
		await xdotool('click', '1');
		return until(async () => showsText(await tally(TEXT)), 'notes.txt was not shown', 3_000).catch(() => false);
	}, 'the File panel never showed the text of notes.txt', 60_000, 1_500);
	const header = await pixels(NAME_HEADER);
	assert.equal((await tally(TEXT)).selected, 0, 'text is selected before the drag');

	// a.txt pressed and pulled across the panel's lines and out past the window's right edge.
	await xdotool('mousemove', '--sync', String(ROW.a.x), String(ROW.a.y), 'mousedown', '1');
	try {
		await glide([410, 430, 460, 520, 600, 680, 720, 760, 800, 850, 900, 950, 980, 992, 996].map((x) => [x, 230]));
		await glide([1020, 1080, 1150].map((x) => [x, 300]));
		await new Promise((r) => setTimeout(r, 300));
		await screenshot('quorex-desktop-drag-out.png');
		assert.equal((await tally(TEXT)).selected, 0, 'the File panel’s text was selected during the drag');
	} finally {
		await xdotool('mouseup', '1');
	}
	// The button went up outside; the pointer comes back over the panel's lines.
	await new Promise((r) => setTimeout(r, 800));
	await glide([950, 850, 750, 700].map((x) => [x, 240]));
	await new Promise((r) => setTimeout(r, 500));
	await screenshot('quorex-desktop-drag-back.png');
	assert.equal((await tally(TEXT)).selected, 0, 'the File panel’s text is selected after the drag');
	const moved = changed(header, await pixels(NAME_HEADER));
	assert.ok(moved < 20, `the list scrolled sideways after the pointer (${moved} pixels of the Name header changed)`);
	assert.deepEqual((await readdir(folder)).sort(), ['a.txt', 'notes.txt', 'sub']);
});
