// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { runFullDiskAccessLaunchGate, runTutorialLaunchGate, runWhatsNewLaunchGate } from './launch-gates';

const Modal = (() => {}) as never;

function fullDisk(answers: Record<string, unknown>, showReminder = true) {
	const open = vi.fn(async () => undefined);
	const invoke = vi.fn(async (name: string) => {
		const answer = answers[name];
		if (answer instanceof Error) throw answer;
		return answer as never;
	});
	return { host: { invoke, showReminder: () => showReminder, modals: { hasModals: false, open }, modal: Modal }, open, invoke };
}

describe('the full-disk access gate', () => {
	it.each([
		['not macOS', { is_macos_cmd: false }, true, false],
		['the reminder switched off', { is_macos_cmd: true, get_full_disk_access_status_cmd: { granted: false } }, false, false],
		['access granted', { is_macos_cmd: true, get_full_disk_access_status_cmd: { granted: true } }, true, false],
		['a failing status', { is_macos_cmd: true, get_full_disk_access_status_cmd: new Error('no') }, true, false],
		['macOS without access', { is_macos_cmd: true, get_full_disk_access_status_cmd: { granted: false } }, true, true]
	])('%s: opens the reminder = %s', async (_what, answers, reminder, opens) => {
		const f = fullDisk(answers, reminder);
		await runFullDiskAccessLaunchGate(f.host);
		expect(f.open).toHaveBeenCalledTimes(opens ? 1 : 0);
	});

	it('on Linux never asks for the status', async () => {
		const f = fullDisk({ is_macos_cmd: false });
		await runFullDiskAccessLaunchGate(f.host);
		expect(f.invoke.mock.calls.map((c) => c[0])).toEqual(['is_macos_cmd']);
	});
});

describe('the What\u2019s New gate', () => {
	it('swallows a failure', async () => {
		await expect(runWhatsNewLaunchGate({ maybeAutoOpenWhatsNewModal: () => Promise.reject(new Error('offline')) })).resolves.toBeUndefined();
	});
});

describe('the welcome gate', () => {
	function gate(completed: boolean, modalsOpenFor = 0) {
		let clock = 0;
		let polls = 0;
		const tutorials = { open: false, isCompleted: vi.fn(() => completed), start: vi.fn(() => true) };
		const modals = {
			get hasModals() {
				return polls < modalsOpenFor;
			}
		};
		const sleep = async (ms: number) => {
			polls++;
			clock += ms;
		};
		return { run: () => runTutorialLaunchGate({ tutorials, modals, sleep, now: () => clock }), tutorials, polls: () => polls, clock: () => clock };
	}

	it('does not start a completed welcome', async () => {
		const g = gate(true);
		await g.run();
		expect(g.tutorials.start).not.toHaveBeenCalled();
	});

	it('waits for an open dialog (What\u2019s New) to close, then starts the welcome', async () => {
		const g = gate(false, 3);
		await g.run();
		expect(g.polls()).toBe(3);
		expect(g.tutorials.start).toHaveBeenCalledWith('welcome');
	});

	it('goes on after a minute of dialogs', async () => {
		const g = gate(false, Infinity);
		await g.run();
		expect(g.clock()).toBe(60_000);
		expect(g.tutorials.start).toHaveBeenCalledWith('welcome');
	});

	it('starts nothing when a run opened meanwhile', async () => {
		const g = gate(false, 1);
		g.tutorials.open = true;
		await g.run();
		expect(g.tutorials.start).not.toHaveBeenCalled();
	});
});
