import { describe, expect, it, vi } from 'vitest';
import { HELP_MODE_ACTIVATION_DELAY_MS } from './help-display.logic';
import { HelpMode } from './help-mode.svelte';
import { createHelpManager } from './help-mode-setup';
import { shownMeasure } from './help-test-support';

const measure = shownMeasure;

describe('help mode before its manager is in', () => {
	it('passes on the spots still attached and only an Alt still held', async () => {
		document.body.innerHTML = '<div id="kept"></div><div id="gone"></div>';
		const [kept, gone] = ['kept', 'gone'].map((id) => document.getElementById(id)!);
		const mode = new HelpMode(async () => createHelpManager({ measure }));
		mode.register(kept, 'module-tabs');
		const detach = mode.register(gone, { label: 'Gone', shortDescription: '', extendedDescription: '' });
		detach();
		// Pressed and released before the code is in: help mode stays off.
		mode.handleModifierDown();
		mode.handleModifierUp();
		const help = await mode.load();
		vi.useFakeTimers();
		try {
			vi.advanceTimersByTime(HELP_MODE_ACTIVATION_DELAY_MS);
			expect(mode.active).toBe(false);
			mode.handleModifierDown();
			vi.advanceTimersByTime(HELP_MODE_ACTIVATION_DELAY_MS);
			expect(mode.active).toBe(true);
			expect(help.visibleSpots.map((v) => [v.spot.element.id, v.spot.content.label])).toEqual([['kept', 'Panel tabs']]);
			expect(gone.hasAttribute('data-help-spot')).toBe(false);
			mode.handleModifierUp();
		} finally {
			vi.useRealTimers();
			document.body.innerHTML = '';
		}
	});
});
