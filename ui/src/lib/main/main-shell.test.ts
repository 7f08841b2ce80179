import { describe, expect, it, vi } from 'vitest';
import { MainShellState, type MainShellCore } from './main-shell.svelte';

/** A core whose commands answer from `answers` and whose events fire through `fire`. */
function fakeCore(answers: Record<string, (() => unknown)[]>) {
	const handlers = new Map<string, (payload: unknown) => void>();
	const unlisten = vi.fn();
	const invoke = vi.fn(async (name: string) => {
		const next = answers[name]?.shift();
		if (!next) throw `unexpected ${name}`;
		return next();
	});
	const core = {
		invoke,
		listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
			handlers.set(event, handler);
			return unlisten;
		})
	} as unknown as MainShellCore;
	return { core, invoke, unlisten, fire: (event: string) => handlers.get(event)?.(null) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('MainShellState', () => {
	it('shows the greeting, or the error when greet fails', async () => {
		const ok = fakeCore({ greet: [() => 'Hello, Quorex!'], take_pending_os_open_cmd: [() => []] });
		const shell = new MainShellState(ok.core);
		shell.start();
		await settle();
		expect(shell.greeting).toBe('Hello, Quorex!');
		expect(shell.greetingError).toBeNull();
		expect(ok.invoke).toHaveBeenCalledWith('greet', { name: 'Quorex' });

		const failing = fakeCore({
			greet: [
				() => {
					throw 'Core is busy';
				}
			],
			take_pending_os_open_cmd: [() => []]
		});
		const broken = new MainShellState(failing.core);
		broken.start();
		await settle();
		expect(broken.greeting).toBeNull();
		expect(broken.greetingError).toBe('Core is busy');
	});

	it('takes pending opens on start and again on each os-open event', async () => {
		const fake = fakeCore({
			greet: [() => 'hi'],
			take_pending_os_open_cmd: [() => ['/tmp/x', '/tmp/y'], () => ['/tmp/z'], () => []]
		});
		const shell = new MainShellState(fake.core);
		const stop = shell.start();
		await settle();
		expect(shell.pendingOpens).toEqual(['/tmp/x', '/tmp/y']);

		fake.fire('os-open');
		await settle();
		expect(shell.pendingOpens).toEqual(['/tmp/x', '/tmp/y', '/tmp/z']);
		fake.fire('os-open');
		await settle();
		expect(shell.pendingOpens).toEqual(['/tmp/x', '/tmp/y', '/tmp/z']);

		stop();
		expect(fake.unlisten).toHaveBeenCalledOnce();
		fake.fire('os-open');
		await settle();
		expect(fake.invoke.mock.calls.filter(([n]) => n === 'take_pending_os_open_cmd')).toHaveLength(3);
	});

	it('still takes pending opens when events are unavailable', async () => {
		const fake = fakeCore({ greet: [() => 'hi'], take_pending_os_open_cmd: [() => ['/a']] });
		(fake.core.listen as ReturnType<typeof vi.fn>).mockRejectedValueOnce('socket refused');
		const shell = new MainShellState(fake.core);
		shell.start();
		await settle();
		expect(shell.pendingOpens).toEqual(['/a']);
		expect(shell.opensError).toBe('socket refused');
	});
});
