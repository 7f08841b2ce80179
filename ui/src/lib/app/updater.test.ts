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
		await updates.check();
		expect(updates.visible).toBe(visible);
	});

	it('hides the badge while downloading and keeps a found update when a later check fails', async () => {
		let fail = false;
		const { updates } = manager(async () => (fail ? Promise.reject('offline') : found));
		await updates.check();
		expect(updates.version).toBe('0.2.0');
		updates.downloading = true;
		expect(updates.visible).toBe(false);
		updates.downloading = false;
		fail = true;
		await updates.check();
		expect(updates.visible).toBe(true);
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
		await updates.check();
		await tick();
		const badge = container.querySelector('[data-update-badge]')!;
		expect(badge.getAttribute('title')).toBe('Quorex 0.2.0 is available');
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
