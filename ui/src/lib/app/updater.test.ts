import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import { UPDATE_CHECK_DELAY_MS, UPDATE_CHECK_INTERVAL_MS, UpdateManager, readUpdateAnswer } from './updater.svelte';
import UpdateFooterBadge from './UpdateFooterBadge.svelte';

const found = { available: true, currentVersion: '0.1.0', version: '0.2.0', date: null, body: 'Notes', rawJson: {}, rid: 1 };

function manager(answer: () => Promise<unknown>) {
	const invokePlugin = vi.fn(answer);
	const openSettings = vi.fn(async () => {});
	return { updates: new UpdateManager({ invokePlugin: invokePlugin as never, openSettings }), invokePlugin, openSettings };
}

afterEach(() => {
	vi.useRealTimers();
	cleanup();
});

describe('UpdateManager', () => {
	it('checks silently 5 s after start and every 6 hours after', async () => {
		vi.useFakeTimers();
		const { updates, invokePlugin } = manager(async () => null);
		updates.init();
		updates.init();
		await vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS - 1);
		expect(invokePlugin).not.toHaveBeenCalled();
		await vi.advanceTimersByTimeAsync(1);
		expect(invokePlugin).toHaveBeenCalledExactlyOnceWith('updater', 'check', {});
		await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
		expect(invokePlugin).toHaveBeenCalledTimes(2);
		updates.destroy();
		await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
		expect(invokePlugin).toHaveBeenCalledTimes(2);
	});

	it.each([
		['an available update', async () => found, true],
		['nothing newer', async () => null, false],
		['a failed check', async () => Promise.reject('Failed to reach the update server'), false],
		['an answer of another shape', async () => ({ available: false }), false]
	])('shows the badge for %s: %s', async (_name, answer, visible) => {
		const { updates } = manager(answer);
		await updates.checkForUpdates();
		expect(updates.visible).toBe(visible);
	});

	it.each([
		['a failed call', () => Promise.reject('offline')],
		['an answer that no server was reached', async () => ({ available: false, unreachable: 'offline' })]
	])('keeps the last answer through %s and reports the failure', async (_name, failing) => {
		let fail = false;
		const { updates } = manager(async () => (fail ? failing() : found));
		expect(await updates.checkForUpdates()).toBe(true);
		expect([updates.version, updates.notes, updates.checked]).toEqual(['0.2.0', 'Notes', true]);
		fail = true;
		expect(await updates.checkForUpdates()).toBe(false);
		expect([updates.available, updates.version, updates.error, updates.errorSource]).toEqual([true, '0.2.0', 'offline', 'check']);
		fail = false;
		await updates.checkForUpdates();
		expect(updates.error).toBeNull();
	});

	it('answers the current value without asking while a check or a download runs', async () => {
		let finish!: () => void;
		const { updates, invokePlugin } = manager(async () => found);
		await updates.checkForUpdates();
		invokePlugin.mockClear();
		const install = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
		const installing = new UpdateManager({ invokePlugin: invokePlugin as never, openSettings: vi.fn(), install });
		await installing.checkForUpdates();
		invokePlugin.mockClear();
		const run = installing.downloadAndInstall();
		expect(installing.visible).toBe(false);
		expect(await installing.checkForUpdates()).toBe(true);
		expect(invokePlugin).not.toHaveBeenCalled();
		void installing.downloadAndInstall();
		expect(install).toHaveBeenCalledOnce();
		finish();
		await run;
		expect(invokePlugin).toHaveBeenCalledExactlyOnceWith('process', 'restart', {});
	});

	it.each([
		['announced size', [{ event: 'Started', data: { contentLength: 200 } }, { event: 'Progress', data: { chunkLength: 80 } }], 40],
		['unannounced size', [{ event: 'Started' }, { event: 'Progress', data: { chunkLength: 80 } }], 0]
	] as const)('reports download progress with an %s', async (_name, events, expected) => {
		let seen = -1;
		const install = vi.fn(async (_u: unknown, onEvent: (e: never) => void) => {
			for (const e of events) onEvent(e as never);
			seen = updates.progress;
			onEvent({ event: 'Finished' } as never);
		});
		const invokePlugin = vi.fn(async (plugin: string) => (plugin === 'updater' ? found : null));
		const updates = new UpdateManager({ invokePlugin: invokePlugin as never, openSettings: vi.fn(), install });
		await updates.checkForUpdates();
		await updates.downloadAndInstall();
		expect(seen).toBe(expected);
		expect(updates.progress).toBe(100);
	});

	it("follows the shell's download steps on an event of its own, then restarts", async () => {
		const handlers = new Map<string, (payload: unknown) => void>();
		const listen = vi.fn(async (event: string, handler: (payload: unknown) => void) => {
			handlers.set(event, handler);
			return () => handlers.delete(event);
		});
		const seen: number[] = [];
		const invokePlugin = vi.fn(async (_plugin: string, command: string, args?: Record<string, unknown>) => {
			if (command === 'check') return found;
			if (command === 'download_and_install') {
				const tell = handlers.get(args?.progressEvent as string)!;
				tell({ event: 'Started', data: { contentLength: 1000 } });
				for (const chunk of [250, 250, 400]) {
					tell({ event: 'Progress', data: { chunkLength: chunk } });
					seen.push(updates.progress);
				}
			}
			return null;
		});
		const updates = new UpdateManager({ invokePlugin: invokePlugin as never, listen: listen as never, openSettings: vi.fn() });
		await updates.checkForUpdates();
		await updates.downloadAndInstall();
		expect(seen).toEqual([25, 50, 90]);
		expect(updates.progress).toBe(100);
		const [, , args] = invokePlugin.mock.calls.find(([, command]) => command === 'download_and_install')!;
		expect(args).toEqual({ rid: 1, progressEvent: expect.stringMatching(/^quorex-update-download:/) });
		expect(handlers.size).toBe(0);
		expect(invokePlugin).toHaveBeenLastCalledWith('process', 'restart', {});
	});

	it("keeps the offer and the shell's refusal when installing fails", async () => {
		const refusal = 'Installing updates is not supported on this system; download the new version from the project page';
		const invokePlugin = vi.fn(async (_plugin: string, command: string) => {
			if (command === 'check') return found;
			throw refusal;
		});
		const updates = new UpdateManager({ invokePlugin: invokePlugin as never, openSettings: vi.fn() });
		await updates.checkForUpdates();
		await updates.downloadAndInstall();
		expect(invokePlugin).toHaveBeenCalledWith('updater', 'download_and_install', { rid: 1 });
		expect(invokePlugin).not.toHaveBeenCalledWith('process', 'restart', {});
		expect([updates.downloading, updates.visible, updates.error, updates.errorSource]).toEqual([false, true, refusal, 'install']);
	});

	it('reads the fields of the answer', () => {
		expect(readUpdateAnswer(found)).toEqual({ version: '0.2.0', currentVersion: '0.1.0', date: null, body: 'Notes', rid: 1 });
	});
});

describe('UpdateFooterBadge', () => {
	it('opens the settings at the updates category and stays away without an update', async () => {
		const { updates, openSettings } = manager(async () => found);
		const { container } = render(UpdateFooterBadge, { source: updates });
		expect(container.querySelector('[data-update-badge]')).toBeNull();
		await updates.checkForUpdates();
		await tick();
		const badge = container.querySelector('[data-update-badge]')!;
		expect(badge.getAttribute('title')).toBe('Update available - click for software updates');
		expect(badge.getAttribute('aria-label')).toBe('Update available. Update available - click for software updates');
		await fireEvent.click(badge);
		expect(openSettings).toHaveBeenCalledWith('updates');
	});

	it('swallows a failure to open the settings window', async () => {
		const { updates, openSettings } = manager(async () => found);
		openSettings.mockRejectedValueOnce('Failed to open settings window: gone');
		updates.open();
		await Promise.resolve();
		expect(openSettings).toHaveBeenCalledOnce();
	});
});
