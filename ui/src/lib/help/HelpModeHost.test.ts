import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import { HelpManager } from './help-manager.svelte';
import HelpModeHost from './HelpModeHost.svelte';
import { HELP_MODE_ACTIVATION_DELAY_MS } from './help-display.logic';

const measure = (el: Element) => ({
	connected: el.isConnected,
	display: 'block',
	visibility: 'visible',
	opacity: '1',
	box: { top: 10, left: 10, width: 40, height: 20, bottom: 30, right: 50 }
});

afterEach(() => {
	cleanup();
	document.body.innerHTML = '';
});

describe('help mode before its overlay is loaded', () => {
	it('hears Alt held early, loads the overlay and outlines the spots', async () => {
		const help = new HelpManager({ measure });
		document.body.innerHTML = '<button id="bar">Tabs</button>';
		help.register(document.getElementById('bar')!, { label: 'Tab group', shortDescription: 'The tabs', extendedDescription: 'The tabs' });
		render(HelpModeHost, { help, loadOverlay: false });
		expect(document.querySelector('[data-testid="help-overlay"]')).toBeNull();
		window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Alt', altKey: true }));
		await new Promise((resolve) => setTimeout(resolve, HELP_MODE_ACTIVATION_DELAY_MS + 20));
		expect(help.active).toBe(true);
		// The overlay's code loads now.
		await vi.waitFor(() => expect(document.querySelector('[data-help-outline="Tab group"]')).not.toBeNull(), { timeout: 10_000 });
		window.dispatchEvent(new KeyboardEvent('keyup', { key: 'Alt' }));
		await vi.waitFor(() => expect(document.querySelector('[data-testid="help-overlay"]')).toBeNull());
	});
});
