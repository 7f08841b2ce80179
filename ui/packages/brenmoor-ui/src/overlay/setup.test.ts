import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import OverlaySetupProbe from '../testing/OverlaySetupProbe.svelte';
import type { OverlayServices } from './setup';
import { getModalManager } from './modal-manager.svelte';
import { getPopoverManager } from './popover-manager.svelte';
import { getToastManager } from './toast-manager.svelte';
import { getTooltipManager } from './tooltip-manager.svelte';
import { getCommandBarState } from '../menu/command-bar.svelte';
import { ComboboxManager } from '../menu/combobox.svelte';

// Fresh modules: the page-wide managers are made by the first caller, with its options.
afterEach(cleanup);

describe('setupOverlays', () => {
	it('provides the window managers and makes the popover and modal managers page-wide', () => {
		let services: OverlayServices | null = null;
		const seen: unknown[][] = [];
		render(OverlaySetupProbe, { onReady: (s: OverlayServices) => (services = s), onSeen: (s: unknown[]) => seen.push(s), maxToasts: 3 });
		const s = services!;
		// The combobox's manager is made by its first user; the next one gets the same.
		const combobox = seen[0][1];
		expect(combobox).toBeInstanceOf(ComboboxManager);
		expect(seen).toHaveLength(2);
		for (const one of seen) [s.contextMenu, combobox, s.popover, s.modal].forEach((manager, i) => expect(one[i]).toBe(manager));
		expect(getModalManager()).toBe(s.modal);
		expect(getPopoverManager()).toBe(s.popover);
		expect(s.toast).toBe(getToastManager());
		expect(s.tooltip).toBe(getTooltipManager());
		expect(s.commandBar).toBe(getCommandBarState());
		expect(s.toast.maxToasts).toBe(3);
	});
});
