// The window's help mode hears Alt at once; its manager's code comes with the first Alt or after the first rows, the tutorial engine's after the first rows.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { holdUntilFirstRows } from '$lib/core/first-rows';
import type { Core } from '$lib/app/core.svelte';
import { HELP_MODE_ACTIVATION_DELAY_MS } from '$lib/help/help-display.logic';
import { setupOnboarding } from './onboarding-setup';
import { TutorialManager } from './tutorial-manager.svelte';
import { tutorialsOf } from './tutorials-ready';

const core = vi.hoisted(() => ({ features: {} as Record<string, unknown>, isMainShell: true, modules: null, center: null }));
vi.mock('$lib/app/core.svelte', () => ({ getCore: () => core }));

const flush = async () => {
	for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};

afterEach(() => {
	holdUntilFirstRows(Promise.resolve());
	core.features = {};
	vi.useRealTimers();
});

describe('onboarding set-up', () => {
	it('hears Alt before the first rows; the tutorial engine is made after them, once, and keeps help mode off while it runs', async () => {
		let drawn!: () => void;
		holdUntilFirstRows(new Promise<void>((resolve) => (drawn = resolve)));
		const onboarding = setupOnboarding(core as unknown as Core);
		expect(setupOnboarding(core as unknown as Core)).toBe(onboarding);

		// The first Alt loads the manager before the first rows, and turns help mode on once it is in.
		onboarding.help.handleModifierDown();
		await vi.waitFor(() => expect(onboarding.help.active).toBe(true), { timeout: 5_000 });
		onboarding.help.handleModifierUp();
		expect(onboarding.help.active).toBe(false);

		let made: TutorialManager | null = null;
		void onboarding.tutorials().then((t) => (made = t));
		await flush();
		expect(made).toBeNull();
		expect(core.features.tutorials).toBeUndefined();

		drawn();
		await flush();
		expect(made).toBeInstanceOf(TutorialManager);
		expect(core.features.tutorials).toBe(made);
		expect(await tutorialsOf(core.features)).toBe(made);
		expect(await onboarding.tutorials()).toBe(made);

		made!.open = true;
		vi.useFakeTimers();
		onboarding.help.handleModifierDown();
		vi.advanceTimersByTime(HELP_MODE_ACTIVATION_DELAY_MS);
		expect(onboarding.help.active).toBe(false);
	});

	it('the tutorials plug-in activates at once and gives the engine its catalogue once the engine is in', async () => {
		let drawn!: () => void;
		holdUntilFirstRows(new Promise<void>((resolve) => (drawn = resolve)));
		const onboarding = setupOnboarding(core as unknown as Core);
		const { tutorialsPlugin } = await import('$lib/plugins/builtin/tutorials');
		const storage = { get: vi.fn(async () => null), set: vi.fn(async () => {}) };
		// The activation (and the window's restore behind it) does not wait for the first rows.
		await tutorialsPlugin().onActivate!({ storage } as never);

		drawn();
		const manager = await onboarding.tutorials();
		await vi.waitFor(() => expect(manager.catalog.length).toBeGreaterThan(0));
		await manager.completionRead();
	});
});
