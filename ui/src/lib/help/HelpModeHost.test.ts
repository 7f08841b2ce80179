import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import HelpModeHost from './HelpModeHost.svelte';
import { HelpMode } from './help-mode.svelte';
import { createHelpManager } from './help-mode-setup';
import { HELP_MODE_ACTIVATION_DELAY_MS } from './help-display.logic';
import { shownMeasure } from './help-test-support';

const measure = shownMeasure;

afterEach(() => {
	cleanup();
	document.body.innerHTML = '';
});

describe('help mode before its manager and overlay are loaded', () => {
	it('hears Alt held early, loads the manager and the overlay and outlines the spots registered before', async () => {
		let release!: () => void;
		const released = new Promise<void>((resolve) => (release = resolve));
		const help = new HelpMode(async () => {
			await released;
			return createHelpManager({ measure });
		});
		document.body.innerHTML = '<button id="bar">Tabs</button>';
		help.register(document.getElementById('bar')!, 'center-tab-group.tabs');
		render(HelpModeHost, { help, loadOverlay: false });
		expect(document.querySelector('[data-testid="help-overlay"]')).toBeNull();
		window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Alt', altKey: true }));
		await new Promise((resolve) => setTimeout(resolve, HELP_MODE_ACTIVATION_DELAY_MS + 20));
		expect([help.current, help.active]).toEqual([undefined, false]);
		// The manager's code comes in while Alt is still held.
		release();
		await vi.waitFor(() => expect(help.active).toBe(true), { timeout: 2_000 });
		// The overlay's code loads now.
		await vi.waitFor(() => expect(document.querySelector('[data-help-outline="Tab group"]')).not.toBeNull(), { timeout: 10_000 });
		window.dispatchEvent(new KeyboardEvent('keyup', { key: 'Alt' }));
		await vi.waitFor(() => expect(document.querySelector('[data-testid="help-overlay"]')).toBeNull());
	});
});
