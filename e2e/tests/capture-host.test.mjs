import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, realpathSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { authCookie, quorexBin, startQuorex } from '../lib/quorex.mjs';

const tool = path.join(path.dirname(quorexBin), 'quorex_transition_tool');

function frame(message) {
	const body = Buffer.from(JSON.stringify(message), 'utf8');
	const length = Buffer.alloc(4);
	length.writeUInt32LE(body.length);
	return Buffer.concat([length, body]);
}

/** The launcher started as a browser starts it: origin argument, pipes on all three handles. */
function startLauncher(launcher, env) {
	const child = spawn(launcher, ['chrome-extension://lkjpfcnhdgbmaieoakmpbhcgjfldneoi/'], {
		env,
		stdio: ['pipe', 'pipe', 'pipe']
	});
	let buffered = Buffer.alloc(0);
	let stderr = '';
	const waiting = [];
	const replies = [];
	child.stderr.on('data', (chunk) => (stderr += chunk));
	child.stdout.on('data', (chunk) => {
		buffered = Buffer.concat([buffered, chunk]);
		while (buffered.length >= 4 && buffered.length >= 4 + buffered.readUInt32LE(0)) {
			const length = buffered.readUInt32LE(0);
			const reply = JSON.parse(buffered.subarray(4, 4 + length).toString('utf8'));
			buffered = buffered.subarray(4 + length);
			const waiter = waiting.shift();
			if (waiter) waiter(reply);
			else replies.push(reply);
		}
	});
	const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
	return {
		ask(message) {
			child.stdin.write(frame(message));
			if (replies.length > 0) return Promise.resolve(replies.shift());
			return new Promise((resolve, reject) => {
				const timer = setTimeout(() => reject(new Error(`no reply to ${message.op}; stderr:\n${stderr}`)), 15_000);
				waiting.push((reply) => {
					clearTimeout(timer);
					resolve(reply);
				});
			});
		},
		async end() {
			child.stdin.end();
			return { code: await exited, stderr };
		}
	};
}

/** Programs started without arguments on this home: the hand-over in progress. */
function startedPrograms(home) {
	const program = realpathSync(quorexBin);
	const found = [];
	for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
		try {
			const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
			const environ = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
			if (args.length === 1 && args[0] === program && environ.includes(`QUOREX_HOME=${home}`)) found.push(pid);
		} catch {
			// gone, or not ours
		}
	}
	return found;
}

async function waitForHandOver(home) {
	for (let waited = 0; waited < 15_000; waited += 100) {
		if (startedPrograms(home).length === 0) return;
		await new Promise((resolve) => setTimeout(resolve, 100));
	}
	assert.fail('the program started by open did not hand over and end');
}

test('a browser reaches the capture host through its launcher, saves a page and hands the open to the running program', async (t) => {
	// A first start makes the profile (a Quorex Home without one is reset at start); the folder is
	// promoted in it before the program starts again.
	const first = await startQuorex([]);
	const profile = path.join(first.dirs.QUOREX_HOME, 'profile.json');
	for (const deadline = Date.now() + 15_000; !existsSync(profile); ) {
		assert.ok(Date.now() < deadline, `no profile.json; stderr:\n${first.stderr()}`);
		await new Promise((resolve) => setTimeout(resolve, 50));
	}
	await first.halt();
	const folder = path.join(first.dirs.HOME, 'Reading list');
	mkdirSync(folder, { recursive: true });
	execFileSync(tool, ['promote', folder], { env: { ...process.env, ...first.dirs } });
	const quorex = await startQuorex([], { dirs: first.dirs });
	t.after(quorex.stop);
	const { cookie } = await authCookie(quorex.url);
	const post = (name, args) =>
		fetch(`${quorex.origin}/ipc/${name}`, {
			method: 'POST',
			headers: { 'Content-Type': 'application/json', Cookie: cookie },
			body: JSON.stringify(args)
		}).then(async (res) => ({ ok: res.ok, text: await res.text() }));
	const why = () => `stderr:\n${quorex.stderr()}`;

	const registered = await post('register_capture_host_cmd', {});
	assert.deepEqual(registered, { ok: true, text: 'null' }, why());
	const launcher = path.join(quorex.dirs.QUOREX_HOME, 'bin', 'quorex-capture-host');
	assert.ok(existsSync(launcher), 'the launcher is written');

	const env = { ...process.env, ...quorex.dirs };
	delete env.DISPLAY;
	delete env.WAYLAND_DISPLAY;
	const host = startLauncher(launcher, env);

	assert.deepEqual(await host.ask({ v: 1, id: 'p', op: 'ping' }), {
		v: 1,
		id: 'p',
		ok: true,
		data: { app: 'quorex', protocol: 1 }
	});
	const listed = await host.ask({ v: 1, id: 'l', op: 'listDestinations' });
	assert.equal(listed.ok, true, JSON.stringify(listed));
	assert.equal(listed.data.length, 1);
	const destination = listed.data[0];
	assert.equal(destination.path, folder);
	assert.equal(destination.name, 'Reading list');
	assert.match(destination.folderId, /^[0-9a-f-]{36}$/);

	const written = await host.ask({
		v: 1,
		id: 'w',
		op: 'write',
		payload: { folderId: destination.folderId, title: 'A page: worth keeping?', markdown: '# Kept\n\nText' }
	});
	assert.equal(written.ok, true, JSON.stringify(written));
	assert.equal(written.data.filename, 'A page worth keeping.md');
	assert.equal(written.data.path, path.join(folder, 'A page worth keeping.md'));
	assert.equal(readFileSync(written.data.path, 'utf8'), '# Kept\n\nText');

	const payload = { folderId: destination.folderId, memberId: written.data.memberId, path: written.data.path };
	assert.deepEqual(await host.ask({ v: 1, id: 'o', op: 'open', payload }), { v: 1, id: 'o', ok: true, data: { opened: true } });
	const ended = await host.end();
	assert.equal(ended.code, 0, ended.stderr);
	await waitForHandOver(quorex.dirs.QUOREX_HOME);

	const taken = await post('take_pending_capture_open_cmd', {});
	assert.deepEqual(JSON.parse(taken.text), payload, why());
	assert.equal((await post('take_pending_capture_open_cmd', {})).text, 'null');
});
