import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));

export const quorexBin = path.resolve(
	path.join(here, '..'),
	process.env.QUOREX_BIN ?? '../build/release/quorex'
);

const STARTUP_MS = 20_000;
const STOP_MS = 5_000;

/**
 * Fresh home folders under `root`, keyed by the variable that points the program at each. The
 * welcome tutorial is recorded as completed, so a run starts on the window rather than on the
 * first-run tour, unless `welcome` is true.
 */
export async function makeHomes(root, { welcome = false } = {}) {
	const dirs = {};
	for (const name of ['HOME', 'QUOREX_HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR']) {
		dirs[name] = await mkdtemp(path.join(root, `${name.toLowerCase()}-`));
	}
	if (!welcome) await seedCompletedWelcome(dirs.QUOREX_HOME);
	return dirs;
}

/**
 * Records the welcome tutorial as completed in the plug-in storage of a home folder, beside a
 * current profile (a home with files but no current profile is reset at start-up).
 */
export async function seedCompletedWelcome(home) {
	await writeFile(path.join(home, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
	const state = path.join(home, 'state');
	await mkdir(state, { recursive: true });
	await writeFile(path.join(state, 'plugin-data.json'), JSON.stringify({ 'quorex.tutorials:completion': { welcome: 1 } }));
}

/**
 * Starts `quorex --serve ...args` in fresh home folders (HOME too, so a shell reads no one's start-up
 * files) and resolves once it prints its URL.
 * `prepare` may seed the folders (keyed by variable name) before the program starts; what it
 * adds to them joins the program's environment. `dirs` starts it again on the folders of an earlier
 * run (which still owns and removes them). `bin` runs another binary than QUOREX_BIN's (a benchmark's
 * older build). Fresh folders start with the welcome tutorial completed unless `welcome` is true.
 * @param {string[]} args
 * @param {{ prepare?: (dirs: Record<string, string>) => Promise<void>, dirs?: Record<string, string>, bin?: string, welcome?: boolean }} [options]
 */
export async function startQuorex(args = [], { prepare, dirs: reused, bin = quorexBin, welcome = false } = {}) {
	if (!existsSync(bin)) throw new Error(`No quorex binary at ${bin} (set QUOREX_BIN)`);

	const root = reused ? null : await mkdtemp(path.join(tmpdir(), 'quorex-e2e-'));
	const dirs = reused ? { ...reused } : await makeHomes(root, { welcome });
	if (prepare) await prepare(dirs);
	// The settings window asks for updates: a started program asks this process's loopback
	// answer, unless the environment or `prepare` names another address.
	const env = { QUOREX_UPDATE_ENDPOINT: await noUpdateEndpoint(), ...process.env, ...dirs };
	delete env.DISPLAY;
	delete env.WAYLAND_DISPLAY;

	const child = spawn(bin, ['--serve', ...args], {
		env,
		detached: true,
		stdio: ['ignore', 'pipe', 'pipe']
	});
	let stderr = '';
	child.stderr.setEncoding('utf8');
	child.stderr.on('data', (chunk) => {
		stderr = (stderr + chunk).slice(-8_000);
	});
	const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

	// Ends the program and keeps its folders.
	const halt = async () => {
		if (child.exitCode === null && child.signalCode === null) {
			try {
				process.kill(-child.pid, 'SIGTERM');
			} catch {
				// already gone
			}
			const timer = setTimeout(() => {
				try {
					process.kill(-child.pid, 'SIGKILL');
				} catch {
					// already gone
				}
			}, STOP_MS);
			await exited;
			clearTimeout(timer);
		}
	};
	const stop = async () => {
		await halt();
		// A file still being closed by an ending child can make a folder briefly non-empty.
		if (root) await rm(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
	};

	const further = furtherLines();
	let firstLine;
	try {
		firstLine = await readFirstLine(child, exited, () => stderr, further.push);
	} catch (err) {
		await stop();
		throw err;
	}

	const url = new URL(firstLine.trim());
	return {
		url: url.href,
		origin: url.origin,
		port: Number(url.port),
		pid: child.pid,
		dirs,
		stderr: () => stderr,
		/** The address of the next window the program opens (each is printed on a line of its own). */
		nextAddress: (timeoutMs = STARTUP_MS) => further.next(timeoutMs, () => stderr),
		halt,
		stop
	};
}

/** The lines printed after the first, handed out one per call in the order they came. */
function furtherLines() {
	const lines = [];
	const waiting = [];
	return {
		push(line) {
			const waiter = waiting.shift();
			if (waiter) waiter(line);
			else lines.push(line);
		},
		next(timeoutMs, stderr) {
			if (lines.length > 0) return Promise.resolve(lines.shift().trim());
			return new Promise((resolve, reject) => {
				const timer = setTimeout(() => {
					waiting.splice(waiting.indexOf(take), 1);
					reject(new Error(`quorex printed no further address within ${timeoutMs} ms; stderr:\n${stderr()}`));
				}, timeoutMs);
				const take = (line) => {
					clearTimeout(timer);
					resolve(line.trim());
				};
				waiting.push(take);
			});
		}
	};
}

function readFirstLine(child, exited, stderr, onFurtherLine) {
	return new Promise((resolve, reject) => {
		const lines = createInterface({ input: child.stdout });
		const timer = setTimeout(() => {
			lines.close();
			reject(new Error(`quorex printed no URL within ${STARTUP_MS} ms; stderr:\n${stderr()}`));
		}, STARTUP_MS);
		lines.once('line', (line) => {
			clearTimeout(timer);
			// Keep draining stdout so the core never blocks on a full pipe.
			lines.removeAllListeners('line');
			lines.on('line', onFurtherLine);
			resolve(line);
		});
		exited.then(({ code, signal }) => {
			clearTimeout(timer);
			reject(new Error(`quorex exited (code ${code}, signal ${signal}) before printing a URL; stderr:\n${stderr()}`));
		});
	});
}

let noUpdateServer = null;

/**
 * The update address of every program started here: a loopback server that answers each check
 * "nothing newer" (204), so no check leaves the machine and the browser intercepts no request.
 */
function noUpdateEndpoint() {
	noUpdateServer ??= new Promise((resolve, reject) => {
		const server = http.createServer((_request, response) => response.writeHead(204).end());
		server.once('error', reject);
		server.listen(0, '127.0.0.1', () => {
			server.unref();
			resolve(`http://127.0.0.1:${server.address().port}/{{target}}/{{arch}}?current_version={{current_version}}`);
		});
	});
	return noUpdateServer;
}

/** Headless Chromium for the tests. */
export async function launchBrowser() {
	return chromium.launch({
		executablePath: process.env.CHROMIUM_BIN ?? '/usr/bin/chromium',
		args: [
			'--headless',
			'--no-sandbox',
			'--disable-gpu',
			'--disable-quic',
			'--no-first-run',
			'--disable-background-networking',
			'--disable-component-update',
			'--disable-sync'
		]
	});
}

/** Follows the auth URL by hand and returns the cookies it sets, as a Cookie header value. */
export async function authCookie(authUrl) {
	const res = await fetch(authUrl, { redirect: 'manual' });
	const cookies = res.headers.getSetCookie().map((c) => c.split(';')[0].trim());
	if (cookies.length === 0) throw new Error(`${authUrl} answered ${res.status} without setting a cookie`);
	return {
		status: res.status,
		location: res.headers.get('location'),
		setCookie: res.headers.getSetCookie(),
		cookie: cookies.join('; ')
	};
}

/**
 * A caller of the program's command channel with the session cookie of its auth URL: each call
 * answers {ok, value}, value being the parsed reply or error message.
 */
export async function channelCaller(quorex) {
	const call = await rawCaller(quorex);
	return async (name, args) => {
		const { ok, text } = await call(name, args);
		return { ok, value: text === '' ? null : JSON.parse(text) };
	};
}

/** As `channelCaller`, answering each call's status and the reply's text as it came. */
export async function rawCaller(quorex) {
	const { cookie } = await authCookie(quorex.url);
	return async (name, args) => {
		const res = await fetch(`${quorex.origin}/ipc/${name}`, {
			method: 'POST',
			headers: { 'Content-Type': 'application/json', Cookie: cookie },
			body: JSON.stringify(args)
		});
		return { ok: res.ok, status: res.status, text: await res.text() };
	};
}

/**
 * A caller of the program's commands for tests that look at no window: as `callCore` from a page, it
 * answers the reply (null for none) and throws the error's text.
 */
export async function coreCaller(quorex) {
	const call = await channelCaller(quorex);
	return async (name, args = {}) => {
		const { ok, value } = await call(name, args);
		if (!ok) throw new Error(JSON.stringify(value));
		return value;
	};
}

/** A POST through node:http, which lets the test choose every header, Host included. */
export function rawPost(port, pathName, { headers = {}, body = '' } = {}) {
	return new Promise((resolve, reject) => {
		const req = http.request(
			{
				host: '127.0.0.1',
				port,
				path: pathName,
				method: 'POST',
				headers: { 'Content-Length': Buffer.byteLength(body), ...headers }
			},
			(res) => {
				let text = '';
				res.setEncoding('utf8');
				res.on('data', (chunk) => (text += chunk));
				res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: text }));
			}
		);
		req.on('error', reject);
		req.end(body);
	});
}

/** Serves one HTML page from 127.0.0.1 on a free port. */
export async function serveHtml(html) {
	const server = http.createServer((req, res) => {
		res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
		res.end(html);
	});
	await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
	const { port } = server.address();
	return {
		origin: `http://127.0.0.1:${port}`,
		close: () => new Promise((resolve) => server.close(resolve))
	};
}

/** A loopback port nothing listens on: taken from the system, then let go. */
export function closedPort() {
	return new Promise((resolve, reject) => {
		const server = net.createServer();
		server.once('error', reject);
		server.listen(0, '127.0.0.1', () => {
			const { port } = server.address();
			server.close(() => resolve(port));
		});
	});
}
