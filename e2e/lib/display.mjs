// An X display of a test's own (Xvfb), on a number no other run of the tests takes by itself.
import { spawn } from 'node:child_process';

// `Xvfb -displayfd` alone takes the lowest free number and `xvfb-run -a` counts up from 99, so
// test runs side by side would keep handing the low numbers from one server to the next.
const FIRST = 200;
const COUNT = 800;
const TRIES = 30;

/**
 * Starts Xvfb on a free display number picked at random; resolves once it listens, with the
 * server (started as a process group of its own) and its display name (":N").
 */
export async function startXvfb(screen = '1280x800x24') {
	for (let attempt = 0; attempt < TRIES; attempt++) {
		const number = FIRST + Math.floor(Math.random() * COUNT);
		// -noreset: by default the server resets when its last client leaves, and a client that
		// connects during the reset (slow on a busy machine) is refused; the tests' short-lived tools
		// leave one after another, and the program's window connects right after them.
		const server = spawn('Xvfb', [`:${number}`, '-displayfd', '1', '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'], {
			stdio: ['ignore', 'pipe', 'ignore'],
			detached: true
		});
		// With a number given, -displayfd writes it once the server listens; a number another
		// server holds ends this one first.
		const listening = await new Promise((resolve) => {
			server.stdout.once('data', () => resolve(true));
			server.once('exit', () => resolve(false));
		});
		if (listening) return { server, display: `:${number}` };
	}
	throw new Error(`Xvfb could not start on any of ${TRIES} display numbers`);
}
